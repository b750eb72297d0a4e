#pragma once
// The desktop's device identity: a stable id derived from the machine id and
// the user name, and the host name as the device name. Read once, on first
// use; main thread.

#include "platform/services/PhoneServices.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DesktopDeviceInfo final : public DeviceInfo {
public:
    /// Reads the machine id from the first of `machineIdFiles` that holds one.
    explicit DesktopDeviceInfo(std::vector<std::string> machineIdFiles = {"/etc/machine-id",
                                                                          "/var/lib/dbus/machine-id"});
    /// 16 lower-case hex digits: a hash of /etc/machine-id (or /var/lib/dbus/machine-id) and the user name.
    std::string UniqueIdentifier() override;
    /// The host name ("desktop" when it cannot be read).
    std::string DeviceName() override;

    /// The identifier made from a machine id and a user name (64-bit FNV-1a, hex).
    static std::string IdentifierFrom(std::string_view machineId, std::string_view userName);
    /// The user name that goes into the identifier.
    static std::string UserNameForId();

private:
    void Load();
    std::vector<std::string> machineIdFiles_;
    bool loaded_ = false;
    std::string id_;
    std::string name_;
};

} // namespace platform
