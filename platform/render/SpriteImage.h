#pragma once
// SpriteImage: a UI picture decoded into memory (RGBA8, top row first), and
// the nine-slice borders the picture tool writes beside the pictures.
// CPU only: the GL side is SpriteLibrary.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Nine-slice border of a picture in its own pixels: left, bottom, right, top.
using SpriteBorder = std::array<float, 4>;

struct SpriteImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; ///< width x height x 4 bytes, top row first

    /// Decodes a PNG (or any format stb_image reads). False with `error` set
    /// ("cannot read FILE: reason") when the file is missing or not a picture.
    [[nodiscard]] static bool Load(const std::filesystem::path& file, SpriteImage& out, std::string& error);

    /// Reads borders.txt lines "NAME LEFT BOTTOM RIGHT TOP"; malformed lines are skipped.
    static std::map<std::string, SpriteBorder, std::less<>> ParseBorders(std::string_view text);
};

} // namespace platform
