#pragma once
// Packaged text resources: files under assets/resources, looked up by their
// path without extension, e.g. "Configs/SDKConfig" finds
// assets/resources/Configs/SDKConfig.json.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Resources {
public:
    /// The text of the resource, or empty when no file of that name exists.
    /// When several files share the name, the one whose extension sorts first wins.
    static std::optional<std::string> LoadText(std::string_view pathWithoutExtension);
};

/// Reads a whole file; empty when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

} // namespace platform
