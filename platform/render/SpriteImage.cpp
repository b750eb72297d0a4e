/*
 * Decodes picture files into tightly packed RGBA8 memory and parses the text table of nine-slice
 * borders; the two functions share no state.
 */
#include "platform/render/SpriteImage.h"

#include <stb/stb_image.h>

#include <sstream>

namespace platform {

bool SpriteImage::Load(const std::filesystem::path& file, SpriteImage& out, std::string& error) {
    out = {};
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, so the byte count computed below
    // fits grey and RGB pictures too.
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = "cannot read " + file.string() + ": " + (why ? why : "unknown reason");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

std::map<std::string, SpriteBorder, std::less<>> SpriteImage::ParseBorders(std::string_view text) {
    std::map<std::string, SpriteBorder, std::less<>> borders;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        SpriteBorder b{};
        // Blank and short lines fail here; a repeated name keeps its last valid line.
        if (!(fields >> name >> b[0] >> b[1] >> b[2] >> b[3])) continue;
        bool ok = true;
        // NaN fails these comparisons, so it is rejected like a negative.
        for (float v : b)
            ok = ok && v >= 0.0f && v < 1e5f;
        if (ok) borders[name] = b;
    }
    return borders;
}

} // namespace platform
