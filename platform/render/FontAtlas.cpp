/*
 * Keeps the set of characters asked for and bakes them into ImGui's atlas at two sizes. Load reads
 * and checks the font file, seeds the set with the base ranges and bakes at once. After that,
 * Require adds characters and marks the atlas dirty, and Rebuild turns the set into glyph ranges,
 * builds both fonts and replaces the GL texture. Empty font bytes are the shared signal for the
 * built-in font.
 */
#include "platform/render/FontAtlas.h"

#include "platform/core/Log.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>

namespace platform {
namespace {

constexpr float kSmallPixels = 24.0f;
constexpr float kLargePixels = 64.0f;

// Baked before any text asks: Latin, general punctuation, CJK punctuation, full-width forms.
constexpr unsigned short kBaseRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0x3000, 0x303F, 0xFF00, 0xFFEF, 0};

/// Whether the bytes start a TrueType font or collection the atlas can read (its first face).
/// The table directory is checked first: the TrueType reader trusts the offsets it finds.
bool IsTrueType(const std::vector<unsigned char>& data) {
    // Font files are big-endian. Neither reader checks bounds, so the size tests below must come
    // before the reads they cover.
    auto u16 = [&](size_t at) { return static_cast<size_t>(data[at] << 8 | data[at + 1]); };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    // Finding the first face of a collection reads bytes 12 to 15, hence the minimum of 16.
    if (data.size() < 16) return false;
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || static_cast<size_t>(offset) + 12 > data.size()) return false;
    const size_t face = static_cast<size_t>(offset);
    const size_t tables = u16(face + 4);
    if (tables == 0 || face + 12 + tables * 16 > data.size()) return false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = face + 12 + i * 16;
        const size_t at = u32(record + 8), length = u32(record + 12);
        // Comparing with the space left after the start avoids a sum that could wrap around.
        if (at > data.size() || length > data.size() - at) return false;
    }
    stbtt_fontinfo info;
    return stbtt_InitFont(&info, data.data(), offset) != 0;
}

} // namespace

void FontAtlas::Load(const std::filesystem::path& fontFile) {
    fontData_.clear();
    std::ifstream in(fontFile, std::ios::binary);
    if (in) fontData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (fontData_.empty()) {
        Log::Info("warning: font " + fontFile.string() +
                  " cannot be read (install fonts-wqy-microhei); texts use the built-in font, without "
                  "Chinese glyphs");
    } else if (!IsTrueType(fontData_)) {
        // Dropping the bytes makes HasTrueType false and sends Rebuild to the built-in font.
        fontData_.clear();
        Log::Info("warning: font " + fontFile.string() +
                  " is not a TrueType font; texts use the built-in font, without Chinese glyphs");
    }
    asked_.reset();
    for (int i = 0; kBaseRanges[i]; i += 2)
        for (unsigned c = kBaseRanges[i]; c <= kBaseRanges[i + 1]; ++c)
            asked_.set(c);
    // Set before the bake so that, if the atlas is locked, NeedsRebuild still reports the work as
    // waiting.
    dirty_ = true;
    Rebuild();
}

void FontAtlas::Require(std::string_view utf8) {
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        p += n;
        // The upper limit must be tested before the bitset, which has 65536 bits and throws beyond
        // them.
        if (c < 0x20 || c >= 0x10000 || asked_.test(c)) continue;
        asked_.set(c);
        dirty_ = true;
    }
}

bool FontAtlas::Rebuild() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.Fonts->Locked) return false;
    ranges_.clear();
    // Neighbouring characters merge into inclusive pairs: 65, 66, 67 and 70 become 65, 67, 70, 70,
    // and then the closing zero.
    for (unsigned c = 0; c < 65536; ++c) {
        if (!asked_.test(c)) continue;
        unsigned last = c;
        while (last + 1 < 65536 && asked_.test(last + 1))
            ++last;
        ranges_.push_back(static_cast<unsigned short>(c));
        ranges_.push_back(static_cast<unsigned short>(last));
        c = last;
    }
    ranges_.push_back(0);

    // This destroys the previous fonts, so pointers obtained from FontFor before a rebuild must
    // not be kept.
    io.Fonts->Clear();
    auto add = [&](float pixels, int oversample) -> ImFont* {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false; // the bytes stay in fontData_ across rebuilds
        cfg.OversampleH = oversample;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = false;
        if (fontData_.empty()) {
            // The built-in font is baked at half the size: 12 and 32 pixels instead of 24 and 64.
            cfg.SizePixels = pixels * 0.5f;
            return io.Fonts->AddFontDefault(&cfg);
        }
        return io.Fonts->AddFontFromMemoryTTF(fontData_.data(), static_cast<int>(fontData_.size()), pixels,
                                              &cfg, reinterpret_cast<const ImWchar*>(ranges_.data()));
    };
    small_ = add(kSmallPixels, 2);
    large_ = add(kLargePixels, 1);
    if (!io.Fonts->Build() && !fontData_.empty()) {
        Log::Info(
            "warning: the UI font cannot be baked; texts use the built-in font, without Chinese glyphs");
        // With the bytes gone, the second call takes the built-in branch and cannot come back
        // here, so the recursion goes one level deep.
        fontData_.clear();
        return Rebuild();
    }
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    dirty_ = false;
    return true;
}

ImFont* FontAtlas::FontFor(float pixels) const {
    // The switch is at 30 pixels: text of 30 enlarges the small font, text of 31 shrinks the large
    // one.
    return pixels <= kSmallPixels * 1.25f ? small_ : large_;
}

} // namespace platform
