#pragma once
// One thing a renderer draws for the UI, in screen pixels, back to front.

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

#include <string>

namespace platform {

struct UIDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    ObjectId object;
    std::string path; ///< the element's ObjectPath ("Canvas/HUD/HealthBar", "Canvas/List/Entry(Clone)#2")
    UIRect rect;      ///< pixels, origin bottom-left
    Vec4 color{1.0f};
    /// Opacity from clips: the product of the "alpha" curves of the clip players on the
    /// element and its ancestors (1 without any); the renderer multiplies color.a by it.
    float alpha = 1.0f;
    // Image
    std::string sprite;
    Image::Type imageType = Image::Type::Simple;
    Image::FillMethod fillMethod = Image::FillMethod::Horizontal;
    int fillOrigin = 0;
    float fill = 1.0f; ///< clamped to 0..1
    // Text
    std::string text;
    float fontSize = 0.0f; ///< pixels
    Text::Alignment alignment = Text::Alignment::Center;
};

} // namespace platform
