/*
 * Draws a world's UI items as one Dear ImGui draw list, and opens and closes a separate ImGui
 * frame that lands in the same framebuffer. Draw takes the items from UISystem, darkens a pressed
 * button and passes them to DrawItems, which completes the font atlas before it turns images and
 * text into vertices. DrawItems also records the size and framebuffer of its target, and
 * BeginGuiFrame and EndGuiFrame rely on them later. Item rectangles count y from the bottom of the
 * screen, while everything in the draw list counts it from the top. Outside a successful Init and
 * Shutdown nothing is drawn.
 */
#include "platform/render/UiRenderer.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/GlProgram.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/UISystem.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace platform {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPressedTint = 0.75f; // a pressed button's picture, times its colour

// The item's alpha scales only w: a colour with w 0.8 in an item of alpha 0.5 is packed with alpha
// 0.4.
ImU32 ToColor(const Vec4& c, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f),
                                                 std::clamp(c.z, 0.0f, 1.0f),
                                                 std::clamp(c.w * alpha, 0.0f, 1.0f)));
}

// ImGui carries textures as an opaque id; the OpenGL backend reads it back as the GL texture name.
ImTextureID TexId(unsigned int texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

/// A rectangle in ImGui's frame (top-left origin, y down) with its texture coordinates.
struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

/// Cuts `q` to the box [cx0, cx1] x [cy0, cy1], moving its texture coordinates along. False when nothing is
/// left.
bool ClipQuad(Quad& q, float cx0, float cy0, float cx1, float cy1) {
    // Trims one axis. Span and texture range are taken before either end moves, so both cuts use
    // the original ratio: 0..100 with texture 0..1, cut to 20..80, gives texture 0.2..0.8.
    auto cut = [](float& a0, float& a1, float& t0, float& t1, float lo, float hi) {
        if (a1 <= lo || a0 >= hi || a1 <= a0) return false;
        const float span = a1 - a0, ts = t1 - t0;
        if (a0 < lo) {
            t0 += ts * (lo - a0) / span;
            a0 = lo;
        }
        if (a1 > hi) {
            t1 -= ts * (a1 - hi) / span;
            a1 = hi;
        }
        return a1 > a0;
    };
    float u0 = q.u0, u1 = q.u1, v0 = q.v0, v1 = q.v1;
    // The position is cut in place, so when the y cut fails q already has its x trimmed; after a
    // false result q must be dropped.
    if (!cut(q.x0, q.x1, u0, u1, cx0, cx1)) return false;
    if (!cut(q.y0, q.y1, v0, v1, cy0, cy1)) return false;
    q.u0 = u0;
    q.u1 = u1;
    q.v0 = v0;
    q.v1 = v1;
    return true;
}

/// The pieces a sprite is drawn in: one quad, or nine when it has a border.
std::vector<Quad> Pieces(const SpriteTexture* tex, float x0, float y0, float x1, float y1) {
    if (!tex || !tex->Sliced() || tex->width <= 0 || tex->height <= 0) return {{x0, y0, x1, y1, 0, 0, 1, 1}};
    const float w = x1 - x0, h = y1 - y0;
    const float pw = static_cast<float>(tex->width), ph = static_cast<float>(tex->height);
    // Corners scale with the picture's fit, so a button keeps its round ends.
    const float k = std::min(w / pw, h / ph);
    // Borders are stored left, bottom, right, top. A 100 x 50 picture drawn at 300 x 100 has k =
    // min(3, 2) = 2, so a left border of 20 picture pixels becomes 40 on screen.
    float l = tex->border[0] * k, b = tex->border[1] * k, r = tex->border[2] * k, t = tex->border[3] * k;
    // As k is at most w / pw, this needs left and right borders that together exceed the picture's
    // own width. Both shrink by the same factor: 60 + 60 in a width of 100 become 50 + 50, which
    // leaves the middle column no width.
    if (l + r > w) {
        const float s = w / (l + r);
        l *= s;
        r *= s;
    }
    if (t + b > h) {
        const float s = h / (t + b);
        t *= s;
        b *= s;
    }
    const float xs[4] = {x0, x0 + l, x1 - r, x1};
    // Rows run from the top down, so the top border (index 3) comes before the bottom one (index
    // 1); v is 0 at the picture's top row.
    const float ys[4] = {y0, y0 + t, y1 - b, y1};
    const float us[4] = {0, tex->border[0] / pw, 1 - tex->border[2] / pw, 1};
    const float vs[4] = {0, tex->border[3] / ph, 1 - tex->border[1] / ph, 1};
    std::vector<Quad> out;
    // A side without a border gives a column or row of no size, which is skipped, so fewer than
    // nine pieces may come out.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]});
    return out;
}

// The ranges also take in kana, CJK punctuation and the full-width and half-width forms, so a line
// may break beside those as well.
bool IsCjk(unsigned int c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x303F);
}

// Points into the text given to WrapLines, so it is valid only as long as that text is.
struct Line {
    const char* begin;
    const char* end;
    float width;
};

/// Splits `text` into lines no wider than `maxWidth` (unless one word is): at newlines,
/// after spaces, and before or after any Chinese character.
std::vector<Line> WrapLines(const ImFont& font, float size, const char* text, const char* end,
                            float maxWidth) {
    // Advances are stored at the font's own size: with FontSize 24 and a size of 36, an advance of
    // 10 counts as 15.
    const float scale = size / font.FontSize;
    std::vector<Line> lines;
    const char* lineBegin = text;
    const char* breakAt = nullptr; // end of the line if broken at the last opportunity
    float breakWidth = 0.0f;
    // Differs from breakAt only after a space, which is then left out of both lines; beside a
    // Chinese character the two are equal.
    const char* resumeAt = nullptr; // where the next line starts then
    float width = 0.0f;
    const char* p = text;
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        const char* next = p + n;
        // The newline belongs to neither line. Two in a row give an empty line, which still takes
        // up its height in Text.
        if (c == '\n') {
            lines.push_back({lineBegin, p, width});
            lineBegin = next;
            width = 0.0f;
            breakAt = resumeAt = nullptr;
            p = next;
            continue;
        }
        if (c == '\r') {
            p = next;
            continue;
        }
        const float adv = font.GetCharAdvance(static_cast<ImWchar>(c < 0x10000 ? c : 0xFFFD)) * scale;
        // Set before the width test, so that a character that does not fit can itself move to the
        // next line.
        if (IsCjk(c) && p > lineBegin) {
            breakAt = p;
            breakWidth = width;
            resumeAt = p;
        }
        // With a width of 100 and 10 per character, "hello wonderful" overflows at the first "e"
        // of the second word: "hello" is pushed with width 50, "wond" is measured again as 40, and
        // the "e" makes it 50. A space never forces a break; it may hang over the edge.
        if (width + adv > maxWidth && p > lineBegin && c != ' ') {
            if (breakAt && breakAt > lineBegin) {
                lines.push_back({lineBegin, breakAt, breakWidth});
                lineBegin = resumeAt;
                // Measure what was carried over to the new line.
                width = 0.0f;
                for (const char* q = lineBegin; q < p;) {
                    unsigned int cc = 0;
                    const int m = ImTextCharFromUtf8(&cc, q, end);
                    if (m <= 0) break;
                    width += font.GetCharAdvance(static_cast<ImWchar>(cc < 0x10000 ? cc : 0xFFFD)) * scale;
                    q += m;
                }
            } else {
                // No usable break point, so the word itself is cut before this character. The p >
                // lineBegin test above keeps at least one character on each line, so even a box
                // narrower than one glyph makes progress.
                lines.push_back({lineBegin, p, width});
                lineBegin = p;
                width = 0.0f;
            }
            // The old break point lies in the line just pushed. The carried text has no later one,
            // because breakAt was the last found.
            breakAt = resumeAt = nullptr;
        }
        width += adv;
        if (c == ' ') {
            breakAt = p;
            breakWidth = width - adv;
            resumeAt = next;
        } else if (IsCjk(c)) {
            breakAt = next;
            breakWidth = width;
            resumeAt = next;
        }
        p = next;
    }
    // Pushed even when empty, so the result has at least one line, and text ending in a newline
    // ends with a blank one.
    lines.push_back({lineBegin, end, width});
    return lines;
}

} // namespace

// Holds its own shared data for the draw list, so UI items can be drawn without an ImGui frame
// being open.
struct UiRenderer::Impl {
    bool ready = false;
    // True only when Init created the ImGui context; a context that was already there is left
    // alive by Shutdown.
    bool contextMade = false;
    FontAtlas fonts;
    ImDrawListSharedData shared;
    std::unique_ptr<ImDrawList> list;
    ImVec2 lastSize{1, 1};
    unsigned int target = 0; // the framebuffer of the last UI pass (0: the window's)

    // Copies what the list needs from the font atlas. It has to run after every successful
    // Rebuild, since the white pixel's place and the font pointers can change with the atlas.
    void SyncShared() {
        ImGuiIO& io = ImGui::GetIO();
        shared.TexUvWhitePixel = io.Fonts->TexUvWhitePixel;
        shared.TexUvLines = io.Fonts->TexUvLines;
        shared.Font = fonts.FontFor(24.0f);
        shared.FontSize = shared.Font ? shared.Font->FontSize : 13.0f;
        shared.CurveTessellationTol = 1.25f;
        shared.SetCircleTessellationMaxError(0.3f);
        shared.InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill;
        // With vertex offsets a list can outgrow what 16-bit indices reach, but only if the
        // backend supports them.
        if (io.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset)
            shared.InitialFlags |= ImDrawListFlags_AllowVtxOffset;
    }

    ImTextureID FontTexture() const { return ImGui::GetIO().Fonts->TexID; }

    void Image(const UIDrawItem& it, float screenH);
    void Radial(const UIDrawItem& it, const SpriteTexture* tex, ImU32 col, float x0, float y0, float x1,
                float y1);
    void Text(const UIDrawItem& it, float screenH);
};

void UiRenderer::Impl::Image(const UIDrawItem& it, float screenH) {
    const ImU32 col = ToColor(it.color, it.alpha);
    // Tested after packing, so an alpha too faint for 8 bits counts as invisible too.
    if ((col >> IM_COL32_A_SHIFT) == 0) return;
    const float x0 = it.rect.min.x, x1 = x0 + it.rect.size.x;
    // Flips y: on a screen 720 high, a rectangle with min.y 100 and height 50 runs from 570 to
    // 620.
    const float y0 = screenH - (it.rect.min.y + it.rect.size.y), y1 = screenH - it.rect.min.y;
    // Written as negations so that a NaN size is rejected along with empty and negative ones.
    if (!(x1 > x0) || !(y1 > y0)) return;
    const SpriteTexture* tex = it.sprite.empty() ? nullptr : SpriteLibrary::Get(it.sprite);
    float cx0 = x0, cy0 = y0, cx1 = x1, cy1 = y1;
    // A name before :: is looked up among types and namespaces only, so Image here is the UI
    // class, not the method of the same name.
    if (it.imageType == Image::Type::Filled) {
        // std::clamp hands a NaN back unchanged, so it is turned into 0 first and the image is not
        // drawn.
        const float f = std::clamp(std::isnan(it.fill) ? 0.0f : it.fill, 0.0f, 1.0f);
        if (f <= 0.0f) return;
        // Filling crops the picture and does not squeeze it. From x 100 to 300 with f 0.25, the
        // horizontal fill keeps 100..150, or 250..300 when fillOrigin is 1.
        switch (it.fillMethod) {
        case Image::FillMethod::Horizontal:
            if (it.fillOrigin == 1)
                cx0 = x1 - f * (x1 - x0);
            else
                cx1 = x0 + f * (x1 - x0);
            break;
        case Image::FillMethod::Vertical:
            if (it.fillOrigin == 1)
                cy1 = y0 + f * (y1 - y0); // from the top down
            else
                cy0 = y1 - f * (y1 - y0); // from the bottom up
            break;
        case Image::FillMethod::Radial360:
            // A full circle is the whole rectangle, so it falls through to the ordinary drawing,
            // which also honours a nine-slice border.
            if (f < 1.0f) {
                Radial(it, tex, col, x0, y0, x1, y1);
                return;
            }
            break;
        }
    }
    if (!tex) {
        list->AddRectFilled({cx0, cy0}, {cx1, cy1}, col);
        return;
    }
    for (Quad q : Pieces(tex, x0, y0, x1, y1))
        if (ClipQuad(q, cx0, cy0, cx1, cy1))
            list->AddImage(TexId(tex->texture), {q.x0, q.y0}, {q.x1, q.y1}, {q.u0, q.v0}, {q.u1, q.v1}, col);
}

// Draws the filled sector as a triangle fan from the centre to the rectangle's outline. Image
// calls it only for fills strictly between 0 and 1.
void UiRenderer::Impl::Radial(const UIDrawItem& it, const SpriteTexture* tex, ImU32 col, float x0, float y0,
                              float x1, float y1) {
    const float f = std::clamp(it.fill, 0.0f, 1.0f);
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
    const float start = it.fillOrigin == 1 ? kPi : 0.0f; // 0: from the top, clockwise on screen
    const float sweep = f * 2.0f * kPi;
    std::vector<float> angles;
    // One step per 5.6 degrees or less, and at least two: a fill of 0.25 gives 16 steps.
    const int steps = std::max(2, static_cast<int>(std::ceil(f * 64.0f)));
    for (int i = 0; i <= steps; ++i)
        angles.push_back(start + sweep * static_cast<float>(i) / static_cast<float>(steps));
    // The rectangle's corners, so the fan follows its outline exactly.
    const float cornerAngles[4] = {std::atan2(hw, hh), kPi - std::atan2(hw, hh), kPi + std::atan2(hw, hh),
                                   2 * kPi - std::atan2(hw, hh)};
    // A sweep that starts at the bottom (pi) can run up to 3 pi, so each corner is also tried one
    // turn later. Without the corners the fan would cut them off.
    for (float a : cornerAngles)
        for (float base : {a, a + 2 * kPi})
            if (base > start && base < start + sweep) angles.push_back(base);
    // Neighbouring entries form the fan's triangles, so the corners must be sorted in among the
    // steps.
    std::sort(angles.begin(), angles.end());

    const ImVec2 white = shared.TexUvWhitePixel;
    auto uvAt = [&](float px, float py) {
        if (!tex) return white;
        // The whole picture is stretched over the rectangle here; a nine-slice border is not
        // applied.
        return ImVec2((px - x0) / (x1 - x0), (py - y0) / (y1 - y0));
    };
    if (tex) list->PushTextureID(TexId(tex->texture));
    const int n = static_cast<int>(angles.size());
    // The reserved counts must match what is written below. A square at fill 0.25 has 17 step
    // angles and one corner: 18 angles, hence 17 triangles (51 indices) and 19 vertices with the
    // centre.
    list->PrimReserve((n - 1) * 3, n + 1);
    // Read after PrimReserve, which may begin a new vertex offset and restart the index at 0.
    const ImDrawIdx base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    list->PrimWriteVtx({cx, cy}, uvAt(cx, cy), col);
    for (float a : angles) {
        // Angle 0 points up and grows clockwise, as y runs down. The nearer of the vertical and
        // horizontal edges along the ray sets t; a ray parallel to an edge pair gets FLT_MAX there
        // instead of a division by almost zero.
        const float dx = std::sin(a), dy = -std::cos(a);
        const float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : FLT_MAX,
                                 std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : FLT_MAX);
        const float px = cx + dx * t, py = cy + dy * t;
        list->PrimWriteVtx({px, py}, uvAt(px, py), col);
    }
    for (int i = 0; i < n - 1; ++i) {
        list->PrimWriteIdx(base);
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
    if (tex) list->PopTextureID();
}

void UiRenderer::Impl::Text(const UIDrawItem& it, float screenH) {
    if (it.text.empty() || !(it.fontSize > 0.0f)) return;
    const ImU32 col = ToColor(it.color, it.alpha);
    if ((col >> IM_COL32_A_SHIFT) == 0) return;
    ImFont* font = fonts.FontFor(it.fontSize);
    if (!font) return;
    const float size = it.fontSize;
    const float x0 = it.rect.min.x, w = it.rect.size.x;
    const float y0 = screenH - (it.rect.min.y + it.rect.size.y), h = it.rect.size.y;
    const char* begin = it.text.data();
    const char* end = begin + it.text.size();
    // A box without width does not wrap; its text breaks only at newlines.
    const auto lines = WrapLines(*font, size, begin, end, w > 0.0f ? w : FLT_MAX);
    const float lineH = size * 1.1f;
    // Centres the block vertically, then each line in its own 1.1 spacing. Two lines of size 20 in
    // a height of 100 start at 28 + 1 = 29 below the top; a block too tall sticks out equally
    // above and below.
    float y = y0 + (h - lineH * static_cast<float>(lines.size())) * 0.5f + (lineH - size) * 0.5f;
    // Light text gets a dark outline so it reads over the scene; dark text is left as it is.
    const float lum = 0.3f * it.color.x + 0.59f * it.color.y + 0.11f * it.color.z;
    // The weights follow perceived brightness: pure yellow (0.89) gets an outline, pure red (0.3)
    // does not.
    const bool outline = lum > 0.5f;
    const ImU32 outlineCol = ToColor(Vec4(0.05f, 0.05f, 0.08f, 0.85f * it.color.w), it.alpha);
    // One pixel up to size 20, then growing with the text: 2 at size 40.
    const float o = std::max(1.0f, size / 20.0f);
    for (const Line& line : lines) {
        const float lw = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line.begin, line.end).x;
        float x = x0;
        if (it.alignment == Text::Alignment::Center)
            x = x0 + (w - lw) * 0.5f;
        else if (it.alignment == Text::Alignment::Right)
            x = x0 + w - lw;
        // Eight shifted copies go into the list first, so the text itself lies on top of them.
        if (outline) {
            const ImVec2 offsets[] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-o, -o}, {o, o}, {-o, o}, {o, -o}};
            for (const ImVec2& d : offsets)
                list->AddText(font, size, {x + d.x, y + d.y}, outlineCol, line.begin, line.end);
        }
        list->AddText(font, size, {x, y}, col, line.begin, line.end);
        y += lineH;
    }
}

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}

// Shutdown frees GL objects, so unless it has already run, the GL context must still be current
// here.
UiRenderer::~UiRenderer() {
    Shutdown();
}

// Needs a current GL context. A second call while ready returns true and ignores its arguments.
bool UiRenderer::Init(const std::filesystem::path& fontFile, std::string& error) {
    if (impl_->ready) return true;
    IMGUI_CHECKVERSION();
    if (!ImGui::GetCurrentContext()) {
        ImGui::CreateContext();
        impl_->contextMade = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // no imgui.ini in the working folder
    io.LogFilename = nullptr;
    if (!ImGui_ImplOpenGL3_Init(GlProgram::kNative == GlProgram::Dialect::Es300 ? "#version 300 es"
                                                                                : "#version 330 core")) {
        error = "the Dear ImGui OpenGL 3 backend cannot start";
        if (impl_->contextMade) ImGui::DestroyContext();
        impl_->contextMade = false;
        return false;
    }
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    impl_->fonts.Load(fontFile);
    impl_->SyncShared();
    // The list keeps a pointer to `shared`, which therefore has to be filled first and to outlive
    // the list.
    impl_->list = std::make_unique<ImDrawList>(&impl_->shared);
    impl_->ready = true;
    return true;
}

bool UiRenderer::Ready() const {
    return impl_->ready;
}

bool UiRenderer::HasTrueTypeFont() const {
    return impl_->fonts.HasTrueType();
}

void UiRenderer::Shutdown() {
    if (!impl_->ready) return;
    // Closes a frame left open without rendering it, before the backend and perhaps the context
    // go.
    if (inGuiFrame_) {
        ImGui::EndFrame();
        inGuiFrame_ = false;
    }
    impl_->list.reset();
    // The library is static, so this drops the sprite textures for its other users too.
    SpriteLibrary::Shutdown();
    ImGui_ImplOpenGL3_Shutdown();
    if (impl_->contextMade) ImGui::DestroyContext();
    impl_->contextMade = false;
    impl_->ready = false;
}

// Ignored before Init. New glyphs become usable once the next DrawItems or BeginGuiFrame has
// rebuilt the atlas.
void UiRenderer::RequireGlyphs(std::string_view utf8) {
    if (impl_->ready) impl_->fonts.Require(utf8);
}

void UiRenderer::Draw(World& world, int pixelWidth, int pixelHeight) {
    std::vector<UIDrawItem> items;
    UISystem* ui = world.GetSystem<UISystem>();
    if (ui) items = ui->DrawList();
    // The button under a held pointer is drawn darker: the feedback of a press.
    const InputSystem* input = world.GetSystem<InputSystem>();
    if (ui && input && input->PointerHeld()) {
        const Component* target = ui->HitTest(input->PointerPosition());
        if (target && dynamic_cast<const Button*>(target)) {
            const ObjectId pressed = target->Object().Id();
            // Changes only this call's copy of the items, and only images on the button's own
            // object; its texts and child objects keep their colour. A red of 0.8 becomes 0.6,
            // alpha stays.
            for (UIDrawItem& it : items)
                if (it.kind == UIDrawItem::Kind::Image && it.object == pressed)
                    it.color = Vec4(it.color.x * kPressedTint, it.color.y * kPressedTint,
                                    it.color.z * kPressedTint, it.color.w);
        }
    }
    // Called even with no items, because it also records the size and target for the GUI frame.
    DrawItems(items, pixelWidth, pixelHeight);
}

void UiRenderer::DrawItems(const std::vector<UIDrawItem>& items, int pixelWidth, int pixelHeight) {
    if (!impl_->ready || pixelWidth <= 0 || pixelHeight <= 0) return;
    Impl& m = *impl_;
    const float w = static_cast<float>(pixelWidth), h = static_cast<float>(pixelHeight);
    m.lastSize = {w, h};
    // The GUI pass goes into the same target (an offscreen one for screenshots).
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    m.target = static_cast<unsigned int>(target);
    // Every text is announced and the atlas rebuilt before the first vertex is written: a rebuild
    // halfway would leave earlier glyphs with coordinates of the old atlas.
    for (const UIDrawItem& it : items)
        if (it.kind == UIDrawItem::Kind::Text) m.fonts.Require(it.text);
    if (m.fonts.NeedsRebuild() && m.fonts.Rebuild()) m.SyncShared();

    ImDrawList& list = *m.list;
    list._ResetForNewFrame();
    list.PushClipRect({0, 0}, {w, h});
    // The base texture for text and plain rectangles, which sample its white pixel. It is pushed
    // after the rebuild, which may have replaced it.
    list.PushTextureID(m.FontTexture());
    for (const UIDrawItem& it : items) {
        if (it.kind == UIDrawItem::Kind::Image)
            m.Image(it, h);
        else
            m.Text(it, h);
    }
    list.PopTextureID();
    list.PopClipRect();
    if (list.VtxBuffer.Size == 0) return;

    ImDrawList* lists[] = {&list};
    // Filled in by hand, as ImGui::Render has no part in this pass. List coordinates are already
    // target pixels, hence origin 0 and scale 1.
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = {0, 0};
    data.DisplaySize = {w, h};
    data.FramebufferScale = {1, 1};
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

void UiRenderer::BeginGuiFrame() {
    if (!impl_->ready || inGuiFrame_) return;
    Impl& m = *impl_;
    // Has to come before NewFrame, because ImGui locks the atlas while a frame is open.
    if (m.fonts.NeedsRebuild() && m.fonts.Rebuild()) m.SyncShared();
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    if (platformNewFrame_) {
        platformNewFrame_();
    } else {
        // Without a platform hook the frame takes the last UI pass's size and a fixed step; ImGui
        // requires a positive one.
        io.DisplaySize = m.lastSize;
        io.DeltaTime = 1.0f / 60.0f;
    }
    if (m.target != 0) {
        // Offscreen, the GUI is laid out on the target, whatever size the window has.
        io.DisplaySize = m.lastSize;
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    }
    // A platform may report a zero size, for instance for a minimised window; the last UI size
    // stands in.
    if (io.DisplaySize.x <= 0.0f || io.DisplaySize.y <= 0.0f) io.DisplaySize = m.lastSize;
    ImGui::NewFrame();
    inGuiFrame_ = true;
}

void UiRenderer::EndGuiFrame() {
    if (!impl_->ready || !inGuiFrame_) return;
    ImGui::Render();
    // Cleared before the early return below, since Render has ended the frame even if it produced
    // nothing.
    inGuiFrame_ = false;
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || data->TotalVtxCount == 0) return;
    // Another framebuffer may have been bound since DrawItems, so its target is bound again; it
    // stays bound afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->target);
    ImGui_ImplOpenGL3_RenderDrawData(data);
}

} // namespace platform
