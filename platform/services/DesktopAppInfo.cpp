/*
 * Returns the package name and version code fixed at build time.
 */
#include "platform/services/DesktopAppInfo.h"

namespace platform {

std::string DesktopAppInfo::PackageName() {
    return GIANTS_PACKAGE_NAME;
}

int DesktopAppInfo::VersionCode() {
    return GIANTS_VERSION_CODE;
}

} // namespace platform
