#pragma once
// ConsoleLayout: where the debug console draws on a screen of a given size,
// and how a button's label is broken and sized to fit it.
//
// Rectangles are screen pixels from the top-left corner, y down, as
// immediate-mode GUIs lay out. The layout follows the screen (the console
// lays itself out again whenever the screen's size changes) and keeps clear
// of the HUD, whose places it knows as the HUD's screen file lays them out
// on its 1080 x 1920 canvas (scale s = min(W / 1080, H / 1920)):
//   - the top row (health bar, giant counter): 180 units below the top edge;
//   - the crosshair: a 150-unit square around (0.5 W, 0.38 H);
//   - the lower-right block (mode controls, gun picture, shots): 580 units
//     from the right edge, 480 units up from the bottom.
// With P = min(W, 9/16 H), the width of the portrait area:
//   text       clamp(0.028 P, 14, 28) pixels
//   margin     coef x P (coef 0.04: 43.2 at 1080 x 1920), gaps 0.4 x margin
//   buttons    2.5 x text high; as wide as six columns across the screen allow,
//              at most 8 x text, and, when the grid reaches the crosshair's
//              height, narrow enough that columns 0-4 end left of it
//   grid       columns 0-4 from the left margin, column 9 against the right
//              margin (columns 5-8 are unused), rows 0-4 from just below the
//              HUD's top row
//   fields     the row of four 80-pixel edit fields, under the grid at the
//              left margin, or under the crosshair when it would meet it
//   label      the message line at the bottom-left corner, wrapped before the
//              lower-right block
// A screen too small for all of it keeps the same rules; nothing is left out.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// A rectangle in screen pixels, top-left origin, y down.
struct ConsoleRect {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float Right() const { return left + width; }
    float Bottom() const { return top + height; }
    /// True when the two share more than a border.
    bool Overlaps(const ConsoleRect& o) const {
        return left < o.Right() && o.left < Right() && top < o.Bottom() && o.top < Bottom();
    }
};

class ConsoleLayout {
public:
    /// The grid's columns: 0 to 4, and the switches' column 9.
    static constexpr int kLastGridColumn = 4;
    static constexpr int kSwitchColumn = 9;
    static constexpr int kRows = 5;
    /// The edit fields: four of this width (the console's banner texts).
    static constexpr int kFields = 4;
    static constexpr float kFieldWidth = 80.0f;
    /// Inside a button: the label keeps this far from every edge.
    static constexpr float kButtonPadding = 4.0f;
    /// The fields' and the label's window: padding, spacing between fields, a field's own padding.
    static constexpr float kWindowPadding = 6.0f;
    static constexpr float kFieldSpacing = 6.0f;
    static constexpr float kFieldPaddingY = 3.0f;
    /// The smallest text a label is shrunk to (the screens' own minimum).
    static constexpr float kMinTextPixels = 14.0f;

    /// The layout for a screen of `width` x `height` pixels, with margins of `coef` x the portrait width.
    static ConsoleLayout For(int width, int height, float coef = 0.04f);

    /// The button of grid row `row`, column `column` (0-4 or 9).
    ConsoleRect Button(int row, int column) const;
    /// The window of the row of edit fields.
    ConsoleRect Fields() const { return fields_; }
    /// Where the message label's bottom-left corner sits, and how wide it may grow.
    float LabelLeft() const { return margin_; }
    float LabelBottom() const { return static_cast<float>(height_) - margin_; }
    float LabelMaxWidth() const { return labelMaxWidth_; }

    float TextPixels() const { return text_; }
    float Margin() const { return margin_; }
    float Gap() const { return gap_; }
    float ButtonWidth() const { return buttonWidth_; }
    float ButtonHeight() const { return buttonHeight_; }
    /// The top of row 0.
    float Top() const { return top_; }
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }

    /// The HUD's places this layout keeps clear of (see the header).
    std::vector<ConsoleRect> HudZones() const;

private:
    int width_ = 0;
    int height_ = 0;
    float text_ = kMinTextPixels;
    float margin_ = 0.0f;
    float gap_ = 0.0f;
    float buttonWidth_ = 0.0f;
    float buttonHeight_ = 0.0f;
    float top_ = 0.0f;
    float labelMaxWidth_ = 0.0f;
    ConsoleRect fields_;
};

/// A label as drawn on its button: one or two lines at `pixels`.
struct FittedLabel {
    std::vector<std::string> lines;
    float pixels = 0.0f;
};

/// The width in pixels of `text` drawn at `pixels` (the font's own measure).
using TextMeasure = std::function<float(std::string_view text, float pixels)>;

/// Fits `label` into `width` x `height` at `pixels`: on one line when it fits;
/// else broken in two where a word ends (a space, which is dropped; a lower-
/// to upper-case change; between Chinese characters or where they meet Latin
/// ones), at the break that makes the wider line narrowest; if that is still
/// too wide, the text is made smaller until it fits, down to kMinTextPixels
/// (below that it is left to the button's clipping).
FittedLabel FitLabel(std::string_view label, float width, float height, float pixels,
                     const TextMeasure& measure);
