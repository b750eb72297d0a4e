/*
 * Loads UI pictures on demand and caches them as GL textures in one process-wide state. A lookup
 * tries the loaded textures, then the failed names, and goes to disk for a name found in neither.
 * Shutdown empties both sets, and a change of the override folder goes through it, since cached
 * results depend on the folders searched.
 */
#include "platform/render/SpriteLibrary.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <epoxy/gl.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace platform {
namespace {

struct State {
    std::map<std::string, SpriteTexture, std::less<>> textures;
    std::set<std::string, std::less<>> failed;
    std::filesystem::path spritesDir;
};

// Built on the first call, so static initialisation order does not matter. Its destructor frees no
// GL textures; Shutdown does that while the context is current.
State& Lib() {
    static State state;
    return state;
}

// A plain file name: no folders, no parent references, nothing hidden in it.
bool SafeName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return name != "." && name != "..";
}

// A missing file or name gives zeros, so the picture is stretched whole. The file is read again
// for each picture loaded.
SpriteBorder BorderOf(const std::filesystem::path& dir, std::string_view name) {
    std::ifstream in(dir / "borders.txt", std::ios::binary);
    if (!in) return {0, 0, 0, 0};
    std::ostringstream text;
    text << in.rdbuf();
    const auto borders = SpriteImage::ParseBorders(text.str());
    const auto it = borders.find(name);
    return it == borders.end() ? SpriteBorder{0, 0, 0, 0} : it->second;
}

unsigned int Upload(const SpriteImage& image) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Rows are packed without padding. This is context state and stays at 1 afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Bilinear within the nearest mip level: a software rasteriser pays much less for it than for
    // blending two levels, and UI pictures drawn at a steady size look the same.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

} // namespace

std::vector<std::filesystem::path> SpriteLibrary::SearchDirs() {
    std::vector<std::filesystem::path> dirs;
    if (!Lib().spritesDir.empty()) dirs.push_back(Lib().spritesDir);
    dirs.push_back(Paths::AssetsDir() / "sprites");
    dirs.push_back(GIANTS_BUILD_SPRITES);
    return dirs;
}

const SpriteTexture* SpriteLibrary::Get(std::string_view name) {
    State& lib = Lib();
    if (auto it = lib.textures.find(name); it != lib.textures.end()) return &it->second;
    if (lib.failed.contains(name)) return nullptr;
    const std::string key(name);
    lib.failed.insert(key); // until it loads: a failure below warns once
    if (!SafeName(name)) {
        Log::Info("warning: sprite \"" + key + "\" is not a picture name; drawn as a plain rectangle");
        return nullptr;
    }
    std::string looked;
    for (const auto& dir : SearchDirs()) {
        const auto file = dir / (key + ".png");
        // With an error_code an unreadable path counts as not a file instead of throwing, so the
        // search goes on.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            looked += (looked.empty() ? "" : ", ") + dir.string();
            continue;
        }
        SpriteImage image;
        std::string error;
        // A file that exists but does not decode ends the search: later folders are not tried, and
        // the name stays in the failed set.
        if (!SpriteImage::Load(file, image, error)) {
            Log::Info("warning: sprite \"" + key + "\": " + error + "; drawn as a plain rectangle");
            return nullptr;
        }
        SpriteTexture tex;
        tex.texture = Upload(image);
        tex.width = image.width;
        tex.height = image.height;
        // Borders come from the folder the picture was found in, so an override folder needs its
        // own borders.txt.
        tex.border = BorderOf(dir, key);
        lib.failed.erase(key);
        // Map nodes do not move on insertion, so the pointer holds until Shutdown or
        // SetSpritesDir.
        return &lib.textures.emplace(key, tex).first->second;
    }
    Log::Info("warning: sprite \"" + key + "\" not found (looked for " + key + ".png in " + looked +
              "); drawn as a plain rectangle");
    return nullptr;
}

void SpriteLibrary::SetSpritesDir(const std::filesystem::path& dir) {
    Shutdown();
    Lib().spritesDir = dir;
}

void SpriteLibrary::Shutdown() {
    State& lib = Lib();
    for (auto& [name, tex] : lib.textures) {
        const GLuint t = tex.texture;
        if (t) glDeleteTextures(1, &t);
    }
    lib.textures.clear();
    lib.failed.clear();
}

} // namespace platform
