#pragma once
// Text: a label on a UI element (UTF-8; the renderer's font has the Chinese glyphs).

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <string>

namespace platform {

class Text : public Component {
    GIANTS_COMPONENT(Text)
public:
    enum class Alignment { Left, Center, Right };

    Text() = default;
    explicit Text(std::string text) : text(std::move(text)) {}

    std::string text;
    float fontSize = 40.0f; ///< canvas units
    Vec4 color{1.0f};
    Alignment alignment = Alignment::Center;
    /// Takes the pointer like an Image does. Off by default, so labels never
    /// block the controls they lie over.
    bool raycastTarget = false;
};

} // namespace platform
