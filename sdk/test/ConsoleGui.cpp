#include "sdk/test/ConsoleGui.h"

#include "platform/app/ScriptControls.h"

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <vector>

namespace {

constexpr ImGuiWindowFlags kFixedWindow = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing;

/// The font the console draws with: the atlas's first (the UI's small CJK font), or none.
ImFont* ConsoleFont() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    ImGuiIO& io = ImGui::GetIO();
    if (io.FontDefault) return io.FontDefault;
    return io.Fonts->Fonts.Size > 0 ? io.Fonts->Fonts[0] : nullptr;
}

/// Draws the window's text at `pixels` whatever size the font was baked at.
void ScaleWindowText(float pixels) {
    if (ImFont* font = ConsoleFont(); font && font->FontSize > 0.0f)
        ImGui::SetWindowFontScale(pixels / font->FontSize);
}

} // namespace

bool ConsoleGui::ScriptedPress(const std::string& label, const std::string& controlName) {
    using platform::ScriptControls;
    // Both names are announced on each call, pressed or not.
    ScriptControls::Drawn(label);
    ScriptControls::Drawn(controlName);
    // Both names are taken, so a press queued under either acts once.
    const bool byLabel = ScriptControls::TakePress(label);
    // Kept in a local of its own: joining the two calls directly with || would skip this one after
    // a hit on the label and leave its press queued.
    const bool byName = ScriptControls::TakePress(controlName);
    return byLabel || byName;
}

bool ImGuiConsoleGui::FrameUnderWay() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    // WithinFrameScope comes from ImGui's internal header and holds between NewFrame and EndFrame.
    // The null test must come first, since there is no context without a window.
    return context != nullptr && context->WithinFrameScope;
}

float ImGuiConsoleGui::MeasureText(std::string_view text, float pixels) {
    ImFont* font = ConsoleFont();
    if (!font || !font->IsLoaded()) return 0.5f * pixels * static_cast<float>(text.size());
    return font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

bool ImGuiConsoleGui::Button(const ConsoleRect& rect, float textPixels, const std::string& label,
                             const std::string& controlName) {
    const bool scripted = ScriptedPress(label, controlName);
    Require(label);
    // One small window per button: a window over the whole screen would take
    // the pointer from the game everywhere, not only over the buttons.
    ImGui::SetNextWindowPos(ImVec2(rect.left, rect.top));
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // A dark plate under light text: the label reads over any part of the game.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.12f, 0.16f, 0.22f, 0.85f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.22f, 0.32f, 0.46f, 0.92f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.30f, 0.45f, 0.66f, 1.0f));
    const ImGuiWindowFlags flags = kFixedWindow | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav;
    bool clicked = false;
    if (ImGui::Begin(("##console-" + controlName).c_str(), nullptr, flags)) {
        clicked = ImGui::Button(("##" + controlName).c_str(), ImVec2(rect.width, rect.height));
        // The label, line by line, centred on the button and fitted to it.
        ImFont* font = ConsoleFont();
        const FittedLabel fit = FitLabel(label, rect.width, rect.height, textPixels, MeasureText);
        if (font) {
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
            float y = rect.top + (rect.height - fit.pixels * static_cast<float>(fit.lines.size())) * 0.5f;
            for (const std::string& line : fit.lines) {
                const float width = MeasureText(line, fit.pixels);
                const float x = rect.left + (rect.width - width) * 0.5f;
                draw->AddText(font, fit.pixels, ImVec2(x, y), colour, line.data(), line.data() + line.size());
                y += fit.pixels;
            }
        }
    }
    ImGui::End();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
    return clicked || scripted;
}

void ImGuiConsoleGui::BeginRow(const ConsoleRect& rect, float textPixels) {
    ImGui::SetNextWindowPos(ImVec2(rect.left, rect.top));
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        ImVec2(ConsoleLayout::kWindowPadding, ConsoleLayout::kWindowPadding));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ConsoleLayout::kFieldSpacing, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, ConsoleLayout::kFieldPaddingY));
    rowOpen_ = ImGui::Begin("##console-fields", nullptr, kFixedWindow | ImGuiWindowFlags_NoScrollbar);
    if (rowOpen_) ScaleWindowText(textPixels);
    fieldsInRow_ = 0;
}

void ImGuiConsoleGui::EndRow() {
    ImGui::End();
    ImGui::PopStyleVar(3);
    rowOpen_ = false;
}

std::string ImGuiConsoleGui::TextField(const std::string& text, float width, const std::string& id) {
    if (!rowOpen_) return text;
    Require(text);
    // ImGui edits a fixed buffer; leave room for typing.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 256, '\0');
    if (fieldsInRow_++ > 0) ImGui::SameLine();
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(("##" + id).c_str(), buffer.data(), buffer.size());
    return std::string(buffer.data());
}

void ImGuiConsoleGui::Label(const std::string& text, float left, float bottom, float maxWidth,
                            float textPixels) {
    Require(text);
    ImGui::SetNextWindowPos(ImVec2(left, bottom), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        ImVec2(ConsoleLayout::kWindowPadding, ConsoleLayout::kWindowPadding));
    const ImGuiWindowFlags flags =
        kFixedWindow | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##console-log", nullptr, flags)) {
        ScaleWindowText(textPixels);
        // Wrapped before the HUD's corner; never narrower than a few characters.
        ImGui::PushTextWrapPos(std::max(maxWidth, 4.0f * textPixels) - ConsoleLayout::kWindowPadding);
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
    ImGui::PopStyleVar();
}
