#include "platform/render/FontAtlas.h"

#include "platform/core/Log.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <iterator>

namespace platform {
namespace {

constexpr float kSmallPixels = 24.0f;
constexpr float kLargePixels = 64.0f;

// Baked before any text asks: Latin, general punctuation, CJK punctuation, full-width forms.
constexpr unsigned short kBaseRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0x3000, 0x303F, 0xFF00, 0xFFEF, 0};

} // namespace

void FontAtlas::Load(const std::filesystem::path& fontFile) {
    fontData_.clear();
    std::ifstream in(fontFile, std::ios::binary);
    if (in) fontData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (fontData_.empty())
        Log::Info("warning: font " + fontFile.string() +
                  " cannot be read (install fonts-wqy-microhei); texts use the built-in font, without "
                  "Chinese glyphs");
    asked_.reset();
    for (int i = 0; kBaseRanges[i]; i += 2)
        for (unsigned c = kBaseRanges[i]; c <= kBaseRanges[i + 1]; ++c)
            asked_.set(c);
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
        if (c < 0x20 || c >= 0x10000 || asked_.test(c)) continue;
        asked_.set(c);
        dirty_ = true;
    }
}

bool FontAtlas::Rebuild() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.Fonts->Locked) return false;
    ranges_.clear();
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

    io.Fonts->Clear();
    auto add = [&](float pixels, int oversample) -> ImFont* {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false; // the bytes stay in fontData_ across rebuilds
        cfg.OversampleH = oversample;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = false;
        if (fontData_.empty()) {
            cfg.SizePixels = pixels * 0.5f;
            return io.Fonts->AddFontDefault(&cfg);
        }
        return io.Fonts->AddFontFromMemoryTTF(fontData_.data(), static_cast<int>(fontData_.size()), pixels,
                                              &cfg, reinterpret_cast<const ImWchar*>(ranges_.data()));
    };
    small_ = add(kSmallPixels, 2);
    large_ = add(kLargePixels, 1);
    io.Fonts->Build();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    dirty_ = false;
    return true;
}

ImFont* FontAtlas::FontFor(float pixels) const {
    return pixels <= kSmallPixels * 1.25f ? small_ : large_;
}

} // namespace platform
