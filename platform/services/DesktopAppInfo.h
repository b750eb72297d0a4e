#pragma once
// The desktop application's identity. The package name and the version code
// are build settings: the CMake cache variables GIANTS_PACKAGE_NAME (default
// "com.giants.defend") and GIANTS_VERSION_CODE (default 1).

#include "platform/services/PhoneServices.h"

namespace platform {

class DesktopAppInfo final : public AppInfo {
public:
    /// GIANTS_PACKAGE_NAME of the build.
    std::string PackageName() override;
    /// GIANTS_VERSION_CODE of the build.
    int VersionCode() override;
    /// Always true: the desktop build is the development host.
    bool IsDevelopmentHost() override { return true; }
    bool IsIPhone() override { return false; }
};

} // namespace platform
