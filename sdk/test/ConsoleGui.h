#pragma once
// ConsoleGui: the few immediate-mode drawing calls the debug console makes.
//
// Every call draws one control in the current GUI pass and answers at once
// whether it was used in this pass. Two backends: ImGuiConsoleGui draws with
// Dear ImGui (when an ImGui frame is under way, i.e. a window exists), and
// NullConsoleGui draws nothing. Both also answer scripted presses through
// platform::ScriptControls, so scripted runs drive the console headless and
// windowed alike. Rectangles are in screen pixels from the top-left corner,
// y down, as immediate-mode GUIs lay out.

#include <string>
#include <string_view>

class ConsoleGui {
public:
    virtual ~ConsoleGui() = default;
    /// A button over the rectangle; true in the pass in which it was clicked
    /// (by the pointer, or a scripted press of `label` or `controlName`).
    virtual bool Button(float left, float top, float width, float height, const std::string& label,
                        const std::string& controlName) = 0;
    /// Starts a row of automatically laid-out controls.
    virtual void BeginRow() = 0;
    virtual void EndRow() = 0;
    /// An edit field of `width` pixels in the current row showing `text`; returns the text as edited.
    virtual std::string TextField(const std::string& text, float width, const std::string& id) = 0;
    /// A line of text at the bottom of the screen (the console's message label).
    virtual void Label(const std::string& text) = 0;

protected:
    /// Records that the control is drawn and tells whether a scripted press is waiting for it.
    static bool ScriptedPress(const std::string& label, const std::string& controlName);
};

/// Draws nothing; buttons answer scripted presses only.
class NullConsoleGui final : public ConsoleGui {
public:
    bool Button(float, float, float, float, const std::string& label,
                const std::string& controlName) override {
        return ScriptedPress(label, controlName);
    }
    void BeginRow() override {}
    void EndRow() override {}
    std::string TextField(const std::string& text, float, const std::string&) override { return text; }
    void Label(const std::string&) override {}
};

/// Draws with Dear ImGui into the frame under way.
class ImGuiConsoleGui final : public ConsoleGui {
public:
    /// True when an ImGui frame is under way (a context exists and a frame has begun).
    static bool FrameUnderWay();

    bool Button(float left, float top, float width, float height, const std::string& label,
                const std::string& controlName) override;
    void BeginRow() override;
    void EndRow() override;
    std::string TextField(const std::string& text, float width, const std::string& id) override;
    void Label(const std::string& text) override;

private:
    bool rowOpen_ = false;
};
