#pragma once
// ConsoleGui: the few immediate-mode drawing calls the debug console makes.
//
// Every call draws one control in the current GUI pass and answers at once
// whether it was used in this pass. Two backends: ImGuiConsoleGui draws with
// Dear ImGui (when an ImGui frame is under way, i.e. a window exists), and
// NullConsoleGui draws nothing. Both also answer scripted presses through
// platform::ScriptControls, so scripted runs drive the console headless and
// windowed alike. Rectangles are in screen pixels from the top-left corner,
// y down, as immediate-mode GUIs lay out (ConsoleLayout.h).

#include "sdk/test/ConsoleLayout.h"

#include <functional>
#include <string>
#include <string_view>

class ConsoleGui {
public:
    virtual ~ConsoleGui() = default;
    /// A button over `rect` with its label fitted to it (FitLabel) at up to
    /// `textPixels`; true in the pass in which it was clicked (by the pointer,
    /// or a scripted press of `label` or `controlName`).
    virtual bool Button(const ConsoleRect& rect, float textPixels, const std::string& label,
                        const std::string& controlName) = 0;
    /// Starts the row of edit fields in `rect`, their text at `textPixels`.
    virtual void BeginRow(const ConsoleRect& rect, float textPixels) = 0;
    virtual void EndRow() = 0;
    /// An edit field of `width` pixels in the current row showing `text`; returns the text as edited.
    virtual std::string TextField(const std::string& text, float width, const std::string& id) = 0;
    /// The console's message line, its bottom-left corner at (`left`, `bottom`),
    /// wrapped at `maxWidth`, at `textPixels`.
    virtual void Label(const std::string& text, float left, float bottom, float maxWidth,
                       float textPixels) = 0;

protected:
    /// Records that the control is drawn and tells whether a scripted press is waiting for it.
    static bool ScriptedPress(const std::string& label, const std::string& controlName);
};

/// Draws nothing; buttons answer scripted presses only.
class NullConsoleGui final : public ConsoleGui {
public:
    bool Button(const ConsoleRect&, float, const std::string& label,
                const std::string& controlName) override {
        return ScriptedPress(label, controlName);
    }
    void BeginRow(const ConsoleRect&, float) override {}
    void EndRow() override {}
    std::string TextField(const std::string& text, float, const std::string&) override { return text; }
    void Label(const std::string&, float, float, float, float) override {}
};

/// Draws with Dear ImGui into the frame under way, in its first font (the UI's CJK font).
class ImGuiConsoleGui final : public ConsoleGui {
public:
    /// `requireGlyphs` is told every text drawn, so that the font atlas bakes
    /// its characters (a text first drawn in this pass shows from the next).
    explicit ImGuiConsoleGui(std::function<void(std::string_view)> requireGlyphs = {})
        : requireGlyphs_(std::move(requireGlyphs)) {}

    /// True when an ImGui frame is under way (a context exists and a frame has begun).
    static bool FrameUnderWay();
    /// The width of `text` at `pixels` in the font the console draws with (an ImGui context must exist).
    static float MeasureText(std::string_view text, float pixels);

    bool Button(const ConsoleRect& rect, float textPixels, const std::string& label,
                const std::string& controlName) override;
    void BeginRow(const ConsoleRect& rect, float textPixels) override;
    void EndRow() override;
    std::string TextField(const std::string& text, float width, const std::string& id) override;
    void Label(const std::string& text, float left, float bottom, float maxWidth, float textPixels) override;

private:
    void Require(std::string_view text) const {
        if (requireGlyphs_) requireGlyphs_(text);
    }

    std::function<void(std::string_view)> requireGlyphs_;
    bool rowOpen_ = false;
    int fieldsInRow_ = 0;
};
