/*
 * Turns store links and web addresses into one http or https address and passes it to the opener
 * program as a single argument. Both store-link calls go through WebAddressFor, which builds the
 * address from a checked package name, while OpenAddress asks IsWebAddress alone, so a market link
 * given to it is logged and dropped. Refused input never reaches ProcessLauncher.
 */
#include "platform/services/DesktopStoreBridge.h"

#include "platform/core/Log.h"
#include "platform/services/ProcessLauncher.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Accepts dot-separated segments that each start with a letter and go on with letters, digits or
// underscores: "com.example.maps" and "maps" pass, "com..maps" and "com.1app" do not. This keeps
// '/', '?' and '&' out of the address built from the name.
bool IsPackageName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    bool segmentStart = true;
    for (char c : name) {
        if (c == '.') {
            if (segmentStart) return false; // empty segment
            segmentStart = true;
            continue;
        }
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        const bool digitOrUnderscore = std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_';
        if (!letter && !digitOrUnderscore) return false;
        if (segmentStart && !letter) return false;
        segmentStart = false;
    }
    // segmentStart is still true after a trailing dot, so "com." is refused.
    return !segmentStart;
}

// For log lines: control characters would break the line apart.
std::string Printable(const std::string& s) {
    std::string out = s.substr(0, 512);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

} // namespace

DesktopStoreBridge::DesktopStoreBridge(std::string webPrefix, std::string opener)
    : webPrefix_(std::move(webPrefix)), opener_(std::move(opener)) {}

std::string DesktopStoreBridge::DefaultWebPrefix() {
    return GIANTS_STORE_WEB_PREFIX;
}

bool DesktopStoreBridge::IsWebAddress(const std::string& url) {
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    const size_t schemeEnd = url.find("://") + 3;
    if (url.size() == schemeEnd) return false;
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

std::string DesktopStoreBridge::WebAddressFor(const std::string& uri) const {
    if (IsWebAddress(uri)) return uri;
    static constexpr std::string_view kStore = "market://details?";
    if (!StartsWithNoCase(uri, kStore)) return {};
    // The query may carry other parameters beside id ("id=PKG&referrer=...").
    std::string_view query(uri);
    query.remove_prefix(kStore.size());
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view param = query.substr(0, amp);
        if (param.substr(0, 3) == "id=") {
            const std::string_view pkg = param.substr(3);
            // The first id parameter decides: when its name is bad, a later id is not tried.
            if (!IsPackageName(pkg)) return {};
            const std::string address = webPrefix_ + std::string(pkg);
            // The prefix is configurable, so the joined address is checked as a whole; an empty
            // prefix yields an empty result.
            return IsWebAddress(address) ? address : std::string();
        }
        if (amp == std::string_view::npos) break;
        // For "referrer=x&id=com.a" amp is 10, so 11 characters go and "id=com.a" is next.
        query.remove_prefix(amp + 1);
    }
    return {};
}

void DesktopStoreBridge::OpenStoreLink(const std::string& uri) {
    const std::string address = WebAddressFor(uri);
    if (address.empty()) {
        Log::Error(
            "store link not opened: \"" + Printable(uri) +
            "\" is not a store link (market://details?id=PACKAGE) or web address the desktop can open");
        return;
    }
    ProcessLauncher::Launch(opener_, {address}, "install the xdg-utils package to open web pages");
}

void DesktopStoreBridge::OpenStoreLinkInApp(const std::string& uri, const std::string& marketPackage) {
    (void)marketPackage;
    OpenStoreLink(uri);
}

void DesktopStoreBridge::OpenAddress(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Error("address not opened: \"" + Printable(url) +
                   "\" is not a web address (http or https) the desktop can open");
        return;
    }
    ProcessLauncher::Launch(opener_, {url}, "install the xdg-utils package to open web pages");
}

} // namespace platform
