#pragma once
// Image: a picture, a colour and a fill amount on a UI element.
//
// The fill amount is kept exactly as set (code may store a negative health
// fraction and read it back); drawing clamps it to 0..1 (DrawFillAmount). A
// Filled image shows that fraction of its rectangle from its fill origin.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <string>

namespace platform {

class Image : public Component {
    GIANTS_COMPONENT(Image)
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    Image() = default;
    explicit Image(std::string sprite) : sprite(std::move(sprite)) {}

    std::string sprite; ///< picture name (a renderer looks it up), empty: a plain rectangle
    Vec4 color{1.0f};   ///< RGBA, 0..1
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0; ///< 0: from the left / bottom / top, 1: from the other side
    /// Takes the pointer: a press here goes to this element's control or its
    /// ancestors', and nothing beneath is pressed. Turn off for overlays that
    /// must let presses through (a fade, a crosshair).
    bool raycastTarget = true;

    /// The fill amount as last set (not clamped).
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = amount; }
    /// The fraction drawn: the fill amount clamped to 0..1 (NaN draws as 0).
    float DrawFillAmount() const;

private:
    float fillAmount_ = 1.0f;
};

} // namespace platform
