/*
 * Clamps the fill for drawing, testing NaN first because both comparisons would pass it.
 */
#include "platform/ui/Image.h"

#include <cmath>

namespace platform {

float Image::DrawFillAmount() const {
    if (std::isnan(fillAmount_)) return 0.0f;
    return fillAmount_ < 0.0f ? 0.0f : fillAmount_ > 1.0f ? 1.0f : fillAmount_;
}

} // namespace platform
