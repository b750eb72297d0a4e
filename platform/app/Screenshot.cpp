/*
 * Checks that a pixel buffer fits its stated size, creates the folder if needed and encodes the
 * PNG through stb_image_write.
 */
#include "platform/app/Screenshot.h"

#include <stb/stb_image_write.h>

namespace platform {

bool Screenshot::WritePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int width,
                          int height, std::string& error) {
    // Widened before multiplying, so large sizes do not overflow int. A 2 x 2 picture needs
    // exactly 16 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "screenshot " + file.string() + ": no picture of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels to write";
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "screenshot " + file.string() + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace platform
