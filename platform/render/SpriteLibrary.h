#pragma once
// SpriteLibrary: the UI pictures as GL textures, by name. A picture NAME is
// the file NAME.png, looked up in order in
//   1. the folder set with SetSpritesDir (tests, tools),
//   2. ASSETS/sprites,
//   3. the sprites the build drew (tools/sprites writes build/<preset>/assets/sprites).
// The folder's borders.txt gives nine-slice borders. A texture is made on the
// first Get of its name and kept until Shutdown. A name that is not found (or
// not a picture, or not a plain file name) logs one warning line, once per
// name, and reads as null: the caller draws a plain rectangle.
// GL context current, main thread only.

#include "platform/render/SpriteImage.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

/// A picture on the GPU.
struct SpriteTexture {
    unsigned int texture = 0; ///< GL texture name
    int width = 0;            ///< picture pixels
    int height = 0;
    SpriteBorder border{0, 0, 0, 0}; ///< nine-slice border (all zero: stretched whole)
    bool Sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

class SpriteLibrary {
public:
    /// The texture of `name`, made on first use; null (one warning line per name) when there is none.
    static const SpriteTexture* Get(std::string_view name);
    /// The folders searched, in order.
    static std::vector<std::filesystem::path> SearchDirs();
    /// Searched first (empty: none). Forgets what was loaded or failed.
    static void SetSpritesDir(const std::filesystem::path& dir);
    /// Frees every texture (context current) and forgets failed names.
    static void Shutdown();
};

} // namespace platform
