#pragma once
// Screenshot: writes RGBA8 pixels (top row first) as a PNG file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class Screenshot {
public:
    /// Writes `rgba` (width x height x 4 bytes, top row first) to `file`. False
    /// with `error` set when the size does not match or the file cannot be written.
    [[nodiscard]] static bool WritePng(const std::filesystem::path& file,
                                       const std::vector<std::uint8_t>& rgba, int width, int height,
                                       std::string& error);
};

} // namespace platform
