#pragma once
// FontAtlas: the UI's fonts in Dear ImGui's font atlas of the current ImGui
// context, baked at two pixel sizes (small text and large text) and drawn
// scaled to any size in between.
//
// The font is a TrueType file (the CJK font WenQuanYi Micro Hei by default),
// read once into memory. When it cannot be read or is not a TrueType font
// (or the atlas cannot bake it), one warning line is logged and ImGui's
// built-in font is baked instead (Latin only: other characters draw as '?'),
// so text is always drawn.
//
// Glyphs are baked on demand: the atlas starts with Latin, general
// punctuation and CJK punctuation; Require() notes every character of a text
// that was never asked for, and Rebuild() bakes them (the GL texture is made
// again). A rebuild is only allowed between ImGui frames (the atlas is locked
// inside one); NeedsRebuild() tells whether one is waiting.
// GL context current (Rebuild uploads), main thread only.

#include <bitset>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace platform {

class FontAtlas {
public:
    /// The CJK font the project installs (fonts-wqy-microhei).
    static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

    /// Reads the font file (or falls back to the built-in font with one warning line) and bakes the atlas.
    void Load(const std::filesystem::path& fontFile);
    /// True when the TrueType file was read (false: the built-in font is in use).
    bool HasTrueType() const { return !fontData_.empty(); }

    /// Notes the characters of `utf8` the atlas has never been asked for.
    void Require(std::string_view utf8);
    bool NeedsRebuild() const { return dirty_; }
    /// Bakes the atlas again with every character asked for so far and uploads
    /// it. False (nothing changed) when the atlas is locked by an ImGui frame.
    bool Rebuild();

    /// The baked font that suits text of `pixels` height.
    ImFont* FontFor(float pixels) const;

private:
    std::vector<unsigned char> fontData_;
    std::bitset<65536> asked_;
    std::vector<unsigned short> ranges_; // ImWchar pairs, zero-terminated; must outlive the atlas
    ImFont* small_ = nullptr;
    ImFont* large_ = nullptr;
    bool dirty_ = false;
};

} // namespace platform
