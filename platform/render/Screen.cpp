/*
 * Keeps one process-wide size, 1280 x 720 until set; the clamp to 1 keeps both sides fit to divide
 * by.
 */
#include "platform/render/Screen.h"

#include <algorithm>

namespace platform {
namespace {
int g_width = 1280;
int g_height = 720;
} // namespace

int Screen::Width() {
    return g_width;
}
int Screen::Height() {
    return g_height;
}

void Screen::SetSize(int width, int height) {
    g_width = std::max(width, 1);
    g_height = std::max(height, 1);
}

} // namespace platform
