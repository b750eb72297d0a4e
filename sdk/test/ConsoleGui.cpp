/*
 * Turns each control request of the console into one Dear ImGui call sequence and reports in the
 * same pass whether it was used. Buttons, the edit row and the message line get separate windows,
 * so only their own areas are covered. ScriptedPress gives buttons a second source of presses
 * beside the pointer. Edit fields depend on the order BeginRow, TextField, EndRow, with rowOpen_
 * carrying the state between them.
 */
#include "sdk/test/ConsoleGui.h"

#include "platform/app/ScriptControls.h"

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <vector>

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

bool ImGuiConsoleGui::Button(float left, float top, float width, float height, const std::string& label,
                             const std::string& controlName) {
    const bool scripted = ScriptedPress(label, controlName);
    // One small window per button: a window over the whole screen would take
    // the pointer from the game everywhere, not only over the buttons.
    ImGui::SetNextWindowPos(ImVec2(left, top));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    // Without padding or border the button fills its window exactly. Both pushes are undone by
    // PopStyleVar(2), so the counts must match.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    bool clicked = false;
    // The part after "##" is hidden but belongs to the ImGui id, so two buttons with equal labels
    // stay distinct. End is due even when Begin returns false.
    if (ImGui::Begin(("##console-" + controlName).c_str(), nullptr, flags))
        clicked = ImGui::Button((label + "##" + controlName).c_str(), ImVec2(width, height));
    ImGui::End();
    ImGui::PopStyleVar(2);
    return clicked || scripted;
}

void ImGuiConsoleGui::BeginRow() {
    const ImGuiIO& io = ImGui::GetIO();
    // The pivot (0, 0.5) puts the middle of the window's left edge at half the screen height,
    // whatever size the row grows to.
    ImGui::SetNextWindowPos(ImVec2(0.0f, io.DisplaySize.y * 0.5f), ImGuiCond_Always, ImVec2(0.0f, 0.5f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    // False when ImGui skips the window; TextField then returns its text untouched, but EndRow
    // must still be called.
    rowOpen_ = ImGui::Begin("##console-fields", nullptr, flags);
}

void ImGuiConsoleGui::EndRow() {
    ImGui::End();
    rowOpen_ = false;
}

std::string ImGuiConsoleGui::TextField(const std::string& text, float width, const std::string& id) {
    if (!rowOpen_) return text;
    // ImGui edits a fixed buffer; leave room for typing.
    std::vector<char> buffer(text.begin(), text.end());
    // The 256 zero bytes keep the text terminated and leave space for 255 more bytes of typing in
    // one pass.
    buffer.resize(text.size() + 256, '\0');
    ImGui::SameLine();
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(("##" + id).c_str(), buffer.data(), buffer.size());
    return std::string(buffer.data());
}

void ImGuiConsoleGui::Label(const std::string& text) {
    const ImGuiIO& io = ImGui::GetIO();
    // The pivot (0, 1) anchors the bottom-left corner, so longer text grows upwards and stays 8
    // pixels off the edge.
    ImGui::SetNextWindowPos(ImVec2(8.0f, io.DisplaySize.y - 8.0f), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("##console-log", nullptr, flags)) ImGui::TextUnformatted(text.c_str());
    ImGui::End();
}
