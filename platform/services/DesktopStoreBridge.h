#pragma once
// The desktop's store bridge. There is no store app on the desktop, so a
// store link "market://details?id=PKG" opens the store's web page for PKG in
// the browser: the web prefix (build setting GIANTS_STORE_WEB_PREFIX) followed
// by PKG. Web addresses (http, https) open as they are. Anything else (an app
// deep link, a file, a malformed store link) is not handed to the system: one
// log line says why. Opening runs the URL opener ("xdg-open") through
// ProcessLauncher, so no call blocks. No package is ever installed here.

#include "platform/services/PhoneServices.h"

#include <string>
#include <vector>

namespace platform {

class DesktopStoreBridge final : public StoreBridge {
public:
    /// `webPrefix`: store product page address that the package name is appended to;
    /// `opener`: the program that opens a web address.
    explicit DesktopStoreBridge(std::string webPrefix = DefaultWebPrefix(), std::string opener = "xdg-open");

    void OpenStoreLink(const std::string& uri) override;
    /// The desktop has no store apps: same as OpenStoreLink.
    void OpenStoreLinkInApp(const std::string& uri, const std::string& marketPackage) override;
    /// Always empty.
    std::vector<std::string> InstalledPackages() override { return {}; }
    void OpenAddress(const std::string& url) override;

    /// The web page a store link opens, or empty when `uri` is not a store
    /// link with a valid package name. A web address is returned unchanged.
    std::string WebAddressFor(const std::string& uri) const;
    /// GIANTS_STORE_WEB_PREFIX of the build.
    static std::string DefaultWebPrefix();
    /// True for an http or https address without control characters or spaces.
    static bool IsWebAddress(const std::string& url);

private:
    std::string webPrefix_;
    std::string opener_;
};

} // namespace platform
