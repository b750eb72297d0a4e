/*
 * Turns a window size into pixel places for a grid of buttons and a row of edit fields laid out
 * around the HUD, and fits labels onto those buttons. For does the sizing once and stores the
 * results; Button and HudZones then derive rectangles from the stored values, so a resized window
 * needs a new layout. FitLabel keeps no state: it gets candidate line breaks from Splits, which
 * decodes the UTF-8 text one character at a time, and compares them with the caller's measuring
 * function.
 */
#include "sdk/test/ConsoleLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

// The HUD's screen file, in units of its 1080 x 1920 canvas (see the header).
constexpr float kHudTopUnits = 180.0f;
constexpr float kCrosshairHalfUnits = 75.0f;
constexpr float kCrosshairFromTop = 0.42f; // the HUD file anchors the crosshair 0.58 up from the bottom
constexpr float kLowerRightWidthUnits = 580.0f;
constexpr float kLowerRightHeightUnits = 480.0f;

/// The code point starting at `at` and its length in bytes (a bad byte counts as one character).
std::uint32_t Decode(std::string_view text, size_t at, size_t& length) {
    const auto c = static_cast<unsigned char>(text[at]);
    length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Tested before any continuation byte is read, so a sequence cut off by the end of the text
    // never reads past it. A stray continuation byte is also returned alone, and since length is
    // at least 1 the caller's loop keeps advancing.
    if (at + length > text.size() || (c >= 0x80 && c < 0xC0)) {
        length = 1;
        return c;
    }
    // The lead byte gives its low bits and each later byte adds six: E4 B8 AD starts as 4, becomes
    // 0x138, then 0x4E2D.
    std::uint32_t cp = length == 1 ? c : length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
    for (size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
    return cp;
}

bool IsCjk(std::uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x303F);
}

bool IsLower(std::uint32_t c) {
    return c >= 'a' && c <= 'z';
}

bool IsUpper(std::uint32_t c) {
    return c >= 'A' && c <= 'Z';
}

/// One way to break a label in two: the lines' texts.
struct Split {
    std::string first, second;
};

/// Every place the label may be broken in two.
std::vector<Split> Splits(std::string_view label) {
    std::vector<Split> out;
    std::uint32_t previous = 0;
    for (size_t at = 0, length = 0; at < label.size(); at += length) {
        const std::uint32_t c = Decode(label, at, length);
        if (at > 0) {
            if (c == ' ') {
                // The space itself is dropped, so "Add Gold" gives "Add" and "Gold". The test of
                // the previous character below prevents a second break just after the space.
                out.push_back({std::string(label.substr(0, at)), std::string(label.substr(at + 1))});
            } else if (previous != ' ' &&
                       ((IsLower(previous) && IsUpper(c)) || IsCjk(previous) || IsCjk(c))) {
                out.push_back({std::string(label.substr(0, at)), std::string(label.substr(at))});
            }
        }
        previous = c;
    }
    // A trailing space leaves an empty second line, which is no real break.
    std::erase_if(out, [](const Split& s) { return s.first.empty() || s.second.empty(); });
    return out;
}

} // namespace

ConsoleLayout ConsoleLayout::For(int width, int height, float coef) {
    ConsoleLayout l;
    l.width_ = std::max(width, 1);
    l.height_ = std::max(height, 1);
    const float w = static_cast<float>(l.width_), h = static_cast<float>(l.height_);
    // The smaller ratio keeps the whole canvas in the window: 1920 x 1080 gives min(1.78, 0.5625)
    // = 0.5625.
    const float s = std::min(w / 1080.0f, h / 1920.0f);
    // Width of the 9:16 area that fits the window, so a wide window doesn't inflate text and
    // margins: 1920 x 1080 gives 607.5, and text of about 17 pixels before clamping.
    const float portrait = std::min(w, h * 9.0f / 16.0f);
    l.text_ = std::clamp(0.028f * portrait, kMinTextPixels, 28.0f);
    l.margin_ = coef * portrait;
    l.gap_ = 0.4f * l.margin_;
    l.buttonHeight_ = 2.5f * l.text_;
    l.top_ = kHudTopUnits * s + l.gap_;
    const float gridBottom = l.top_ + kRows * l.buttonHeight_ + (kRows - 1) * l.gap_;
    const ConsoleRect cross{w * 0.5f - kCrosshairHalfUnits * s,
                            h * kCrosshairFromTop - kCrosshairHalfUnits * s, 2.0f * kCrosshairHalfUnits * s,
                            2.0f * kCrosshairHalfUnits * s};
    const float columns = kLastGridColumn + 2; // 0-4 and the switches
    float buttonWidth = std::min((w - 2.0f * l.margin_ - (columns - 1) * l.gap_) / columns, 8.0f * l.text_);
    // The grid reaches down to the crosshair's height, so its left-hand columns must share the
    // space beside it.
    if (gridBottom > cross.top) {
        // Columns 0-4 end left of the crosshair, a gap away.
        const float room = cross.left - l.gap_ - l.margin_ - kLastGridColumn * l.gap_;
        buttonWidth = std::min(buttonWidth, room / (kLastGridColumn + 1));
    }
    // In a very narrow window the margins and gaps can exceed the width; the buttons then get zero
    // width, not a negative one.
    l.buttonWidth_ = std::max(buttonWidth, 0.0f);

    const float fieldsWidth = 2.0f * kWindowPadding + kFields * kFieldWidth + (kFields - 1) * kFieldSpacing;
    const float fieldsHeight = 2.0f * kWindowPadding + l.text_ + 2.0f * kFieldPaddingY;
    l.fields_ = {l.margin_, gridBottom + l.gap_, fieldsWidth, fieldsHeight};
    if (l.fields_.Overlaps(cross)) l.fields_.top = cross.Bottom() + l.gap_;
    l.labelMaxWidth_ = std::max(w - kLowerRightWidthUnits * s - 2.0f * l.margin_, 0.0f);
    return l;
}

ConsoleRect ConsoleLayout::Button(int row, int column) const {
    // The switch column is placed from the right edge, so spare width opens up between it and the
    // grid.
    const float left = column == kSwitchColumn ? static_cast<float>(width_) - margin_ - buttonWidth_
                                               : margin_ + (gap_ + buttonWidth_) * static_cast<float>(column);
    const float top = top_ + (gap_ + buttonHeight_) * static_cast<float>(row);
    return {left, top, buttonWidth_, buttonHeight_};
}

std::vector<ConsoleRect> ConsoleLayout::HudZones() const {
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    // Must stay the same scale as in For, or these zones would no longer match the ones the layout
    // was built around.
    const float s = std::min(w / 1080.0f, h / 1920.0f);
    return {
        {0.0f, 0.0f, w, kHudTopUnits * s},
        {w * 0.5f - kCrosshairHalfUnits * s, h * kCrosshairFromTop - kCrosshairHalfUnits * s,
         2.0f * kCrosshairHalfUnits * s, 2.0f * kCrosshairHalfUnits * s},
        {w - kLowerRightWidthUnits * s, h - kLowerRightHeightUnits * s, kLowerRightWidthUnits * s,
         kLowerRightHeightUnits * s},
    };
}

FittedLabel FitLabel(std::string_view label, float width, float height, float pixels,
                     const TextMeasure& measure) {
    const float innerW = std::max(width - 2.0f * ConsoleLayout::kButtonPadding, 0.0f);
    const float innerH = std::max(height - 2.0f * ConsoleLayout::kButtonPadding, 0.0f);
    const float one = measure(label, pixels);
    if (one <= innerW && pixels <= innerH) return {{std::string(label)}, pixels};

    // The break that makes the wider line narrowest.
    const Split* best = nullptr;
    // Points into splits, which must therefore stay alive and unchanged until the return.
    float bestWidth = 0.0f;
    const std::vector<Split> splits = Splits(label);
    for (const Split& s : splits) {
        const float wider = std::max(measure(s.first, pixels), measure(s.second, pixels));
        if (!best || wider < bestWidth) {
            best = &s;
            bestWidth = wider;
        }
    }
    const bool twoFitHigh = 2.0f * pixels <= innerH;
    if (best && twoFitHigh && bestWidth <= innerW) return {{best->first, best->second}, pixels};

    // Smaller text: whichever of one line or the best two gives the larger size.
    auto sized = [&](float widthAtPixels, int lines) {
        float p = pixels;
        // Assumes width grows in proportion to size: 200 wide at 20 pixels in a room of 100 gives
        // 10 pixels.
        if (widthAtPixels > innerW && widthAtPixels > 0.0f) p = pixels * innerW / widthAtPixels;
        return std::min(p, innerH / static_cast<float>(lines));
    };
    const float onePixels = sized(one, 1);
    const float twoPixels = best ? sized(bestWidth, 2) : 0.0f;
    // A tie keeps one line. Without a break twoPixels is 0 and cannot win, so best is not
    // dereferenced when null.
    FittedLabel out = twoPixels > onePixels ? FittedLabel{{best->first, best->second}, twoPixels}
                                            : FittedLabel{{std::string(label)}, onePixels};
    // The minimum size takes precedence over the fit, so a label on a tiny button may extend
    // beyond it.
    out.pixels = std::max(out.pixels, ConsoleLayout::kMinTextPixels);
    return out;
}
