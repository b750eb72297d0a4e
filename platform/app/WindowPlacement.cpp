/*
 * Works out where a window's client area should go, using plain integer rectangles and no calls to
 * a window system. A window is either fitted as large as its shape allows or, given an earlier
 * rectangle, matched to the display it overlaps most and moved or shrunk to fit there. Both ways
 * first take the window frame off the usable area, so that the title bar and borders stay on the
 * display as well. Format and Parse turn a rectangle into a line of text and back.
 */
#include "platform/app/WindowPlacement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace platform {
namespace {

/// The room for the client area inside `usable` once the frame is taken off.
void Room(const WindowRect& usable, const WindowFrame& frame, int& width, int& height) {
    // A frame larger than the area leaves a room of 0, never a negative one.
    width = std::max(usable.width - frame.left - frame.right, 0);
    height = std::max(usable.height - frame.top - frame.bottom, 0);
}

/// The largest size of shape `shapeW` x `shapeH` within `maxW` x `maxH` (at least the minimum).
void LargestOfShape(int shapeW, int shapeH, int maxW, int maxH, int& width, int& height) {
    // Both sides are used as divisors below, so neither may be 0.
    shapeW = std::max(shapeW, 1);
    shapeH = std::max(shapeH, 1);
    // Whole points: the height the width allows and the one the room allows, the smaller of the two.
    const std::int64_t byWidth = static_cast<std::int64_t>(maxW) * shapeH / shapeW;
    // For a 1600 x 900 shape in a room of 1200 x 1000, the width allows a height of 675; that is
    // below 1000, so the result is 1200 x 675.
    height = static_cast<int>(std::min<std::int64_t>(maxH, byWidth));
    width = static_cast<int>(static_cast<std::int64_t>(height) * shapeW / shapeH);
    if (width < WindowPlacement::kMinimumSize || height < WindowPlacement::kMinimumSize) {
        // Too small a room: the smallest window of the shape, overhanging.
        const double scale = std::max(static_cast<double>(WindowPlacement::kMinimumSize) / shapeW,
                                      static_cast<double>(WindowPlacement::kMinimumSize) / shapeH);
        // The larger scale brings the shorter side up to the minimum and the other side follows
        // the shape; adding 0.5 rounds to the nearest point.
        width = std::max(WindowPlacement::kMinimumSize, static_cast<int>(shapeW * scale + 0.5));
        height = std::max(WindowPlacement::kMinimumSize, static_cast<int>(shapeH * scale + 0.5));
    }
}

// Area shared by two rectangles, 0 when they only touch or lie apart. The sums are made in 64 bits
// because the edges and the area can exceed an int.
std::int64_t Overlap(const WindowRect& a, const WindowRect& b) {
    const std::int64_t w = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width) -
                           std::max<std::int64_t>(a.x, b.x);
    const std::int64_t h =
        std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height) -
        std::max<std::int64_t>(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

WindowRect WindowPlacement::FitShape(const WindowRect& usable, int shapeWidth, int shapeHeight,
                                     const WindowFrame& frame) {
    int roomW = 0, roomH = 0;
    Room(usable, frame, roomW, roomH);
    WindowRect r;
    LargestOfShape(shapeWidth, shapeHeight, roomW, roomH, r.width, r.height);
    // The spare room is split evenly: with no side borders, a 1600 wide window on a 1920 wide area
    // starts 160 from its left edge.
    r.x = usable.x + frame.left + (roomW - r.width) / 2;
    r.y = usable.y + frame.top + (roomH - r.height) / 2;
    return r;
}

WindowRect WindowPlacement::KeepInside(const WindowRect& placed, const WindowRect& usable,
                                       const WindowFrame& frame) {
    int roomW = 0, roomH = 0;
    Room(usable, frame, roomW, roomH);
    WindowRect r = placed;
    r.width = std::max(r.width, kMinimumSize);
    r.height = std::max(r.height, kMinimumSize);
    // One side too large shrinks both, so the shape is kept rather than cut.
    if (r.width > roomW || r.height > roomH)
        LargestOfShape(r.width, r.height, roomW, roomH, r.width, r.height);
    const int left = usable.x + frame.left, top = usable.y + frame.top;
    // Moved in; a window larger than the room (the minimum size) keeps its top-left corner in.
    r.x = std::max(left, std::min(r.x, left + roomW - r.width));
    // With a usable top of 0, a title bar of 30 and a room 1000 high, a 600 high window stored at
    // y = 900 moves up to 430. The outer max has the last word, so the top edge wins when the
    // window is too tall.
    r.y = std::max(top, std::min(r.y, top + roomH - r.height));
    return r;
}

// Index of the area with the largest overlap, or -1 for an empty list. The first one wins a tie,
// and a rectangle that overlaps none of them goes to area 0.
int WindowPlacement::AreaOf(const WindowRect& placed, const std::vector<WindowRect>& areas) {
    if (areas.empty()) return -1;
    int best = 0;
    std::int64_t bestOverlap = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        const std::int64_t o = Overlap(placed, areas[i]);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::string WindowPlacement::Format(const WindowRect& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

// Accepts exactly what Format writes: four decimal integers with one space between them. Negative
// positions are fine, but "10  20 800 600" with a double space is refused.
std::optional<WindowRect> WindowPlacement::Parse(std::string_view text) {
    int values[4] = {};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != ' ') return std::nullopt;
            ++p;
        }
        // from_chars skips no leading spaces and reports a number too large for an int as an
        // error, so both cases end here.
        const auto [next, ec] = std::from_chars(p, end, values[i]);
        if (ec != std::errc() || next == p) return std::nullopt;
        p = next;
    }
    // Text left over after the fourth number makes the whole line invalid.
    if (p != end) return std::nullopt;
    const WindowRect r{values[0], values[1], values[2], values[3]};
    if (r.width < 1 || r.height < 1) return std::nullopt;
    return r;
}

} // namespace platform
