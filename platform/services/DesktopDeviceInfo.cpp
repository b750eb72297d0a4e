/*
 * Works out a device name and a stable identifier on first request and keeps both. Load takes the
 * first machine id file with non-blank text, falls back to the host name, and hashes the result
 * together with the user name.
 */
#include "platform/services/DesktopDeviceInfo.h"

#include "platform/core/Log.h"
#include "platform/core/Resources.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Trim(std::string s) {
    const char* ws = " \t\r\n";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(ws);
    return s.substr(first, last - first + 1);
}

// Falls back from the password database to USER, then to the numeric user id, so the result is
// never empty.
std::string UserName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return std::to_string(::getuid());
}

std::string HostName() {
    // The last byte is left out of the call and stays zero, so a truncated name is still
    // terminated.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) == 0 && buffer[0]) return buffer;
    return {};
}

} // namespace

// Each byte is xored in and then multiplied, so order matters. Changing any step changes every
// identifier.
std::string DesktopDeviceInfo::IdentifierFrom(std::string_view machineId, std::string_view userName) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::string_view part) {
        for (unsigned char c : part) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    };
    mix(machineId);
    mix(std::string_view("\0", 1)); // keeps ("ab","c") apart from ("a","bc")
    mix(userName);
    // 16 hex digits for 64 bits, plus the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

DesktopDeviceInfo::DesktopDeviceInfo(std::vector<std::string> machineIdFiles)
    : machineIdFiles_(std::move(machineIdFiles)) {}

std::string DesktopDeviceInfo::UserNameForId() {
    return UserName();
}

void DesktopDeviceInfo::Load() {
    if (loaded_) return;
    loaded_ = true;
    name_ = HostName();
    std::string machineId;
    for (const auto& path : machineIdFiles_) {
        if (auto text = ReadFile(path)) machineId = Trim(*text);
        if (!machineId.empty()) break;
    }
    if (machineId.empty()) {
        // Still stable for this host and user, though not across a rename.
        std::string files;
        for (const auto& path : machineIdFiles_)
            files += (files.empty() ? "" : ", ") + path;
        Log::Info("no machine id found (" + files + "): the device id is derived from the host name");
        machineId = "host:" + name_;
    }
    id_ = IdentifierFrom(machineId, UserName());
    // Comes after the hash, so the placeholder name never enters the identifier.
    if (name_.empty()) name_ = "desktop";
}

std::string DesktopDeviceInfo::UniqueIdentifier() {
    Load();
    return id_;
}

std::string DesktopDeviceInfo::DeviceName() {
    Load();
    return name_;
}

} // namespace platform
