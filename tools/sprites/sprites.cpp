// giants-sprites: draws the game's UI pictures as RGBA PNG files.
//
//   giants-sprites OUTDIR        writes every picture into OUTDIR (created if needed)
//   giants-sprites --list        prints the picture names
//
// Every picture is computed here from signed distance shapes (rounded boxes,
// discs, rings, segments, polygons) with one pixel of anti-aliasing; nothing
// is random, so a build always makes the same bytes. Pictures that are drawn
// stretched (buttons, plates, bars) also get a nine-slice border written to
// OUTDIR/borders.txt ("NAME LEFT BOTTOM RIGHT TOP" in picture pixels), so their
// corners keep their shape at any size.

#include "tools/ToolArgs.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws each picture of a table into memory and writes it as a PNG, then writes one text file of
// borders. A shape here is a function from a point to a distance; the builders make such functions
// and the combinators wrap them, and nothing is evaluated until Picture::Fill samples the shape at
// the pixel centres. Fill lays its colour over what is already there, so the draw functions paint
// from back to front and the order of their calls matters. Coordinates are design units with y
// running down. Sprites() ties a name, a pixel size and a design width to a draw function, and
// main runs the entries in turn, each on a fresh Picture, stopping at the first failed write.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Blends all four channels, alpha included: t = 0 gives x, t = 1 gives y. t is not limited here,
// so the gradients clamp it before calling.
Rgba Mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

struct V2 {
    float x = 0, y = 0;
};
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(V2 a, float s) {
    return {a.x * s, a.y * s};
}
float Dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
float Len(V2 a) {
    return std::sqrt(Dot(a, a));
}

/// A signed distance in design units: negative inside.
using Sdf = std::function<float(V2)>;

// `half` is the full half size with the rounding included, and `radius` only cuts the corners. For
// centre 64, half 62 and radius 22 on both axes, the point (128, 64) gives d = (24, -40), so the
// result is 24 + 0 - 22 = 2: two units past the edge at x = 126.
Sdf RoundBox(V2 centre, V2 half, float radius) {
    return [=](V2 p) {
        const V2 d{std::fabs(p.x - centre.x) - half.x + radius, std::fabs(p.y - centre.y) - half.y + radius};
        const V2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
        // The first term counts only outside the box shrunk by `radius`, the second only inside
        // it, so the distance stays continuous across that inner edge and goes on falling towards
        // the centre.
        return Len(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
    };
}

/// A rounded box turned by `degrees` about its centre.
Sdf TurnedBox(V2 centre, V2 half, float radius, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const Sdf box = RoundBox({0, 0}, half, radius);
    return [=](V2 p) {
        const V2 q = p - centre;
        // Turns the point back by the angle instead of turning the box. Since y runs down,
        // positive degrees turn the box clockwise in the picture.
        return box({q.x * c + q.y * s, -q.x * s + q.y * c});
    };
}

Sdf Disc(V2 centre, float radius) {
    return [=](V2 p) { return Len(p - centre) - radius; };
}

Sdf Ring(V2 centre, float radius, float halfWidth) {
    // Folds the distance at the circle, so the band reaches halfWidth to both sides of it: radius
    // 30 with halfWidth 3 covers 27 to 33 units from the centre.
    return [=](V2 p) { return std::fabs(Len(p - centre) - radius) - halfWidth; };
}

Sdf Segment(V2 a, V2 b, float halfWidth) {
    return [=](V2 p) {
        const V2 pa = p - a, ba = b - a;
        // h is how far along a-b the nearest point lies. Clamping it gives round ends that reach
        // halfWidth past a and b: (64, 6) to (64, 24) with 3 covers y 3 to 27. The two ends must
        // differ, because their squared distance is the divisor.
        const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
        return Len(pa - ba * h) - halfWidth;
    };
}

/// A closed polygon (any winding).
Sdf Polygon(std::vector<V2> v) {
    return [v](V2 p) {
        // d holds the squared distance to the nearest edge until the single square root at the
        // end. The list needs at least one point, and neighbouring points must differ because the
        // edge's squared length is a divisor below.
        float d = Dot(p - v[0], p - v[0]);
        float sign = 1.0f;
        // j trails i by one and starts at the last point, so the closing edge is included without
        // repeating the first point in the list.
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            const V2 e = v[j] - v[i], w = p - v[i];
            const float h = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
            const V2 b = w - e * h;
            d = std::min(d, Dot(b, b));
            // Even-odd test: the sign flips for each edge that crosses the point's row on one side
            // of it. Using >= for one end and < for the other counts a shared corner once. For the
            // triangle (64, 12), (116, 58), (12, 58) and the point (64, 40), only the edge between
            // the first two corners flips, so the sign ends at -1: inside.
            const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
        }
        return sign * std::sqrt(d);
    };
}

Sdf Union(std::vector<Sdf> parts) {
    return [parts = std::move(parts)](V2 p) {
        // An empty list keeps this large value and so covers nothing.
        float d = 1e9f;
        for (const Sdf& s : parts)
            d = std::min(d, s(p));
        return d;
    };
}

// Keeps what is in a but not in b, since negating b swaps its inside and outside. The edge is
// exact, but farther away the value may be smaller than the true distance, which matters when the
// result is passed to Grow.
Sdf Subtract(Sdf a, Sdf b) {
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}

// Moves the edge outwards by `by` units, or inwards when it is negative. The draw functions use it
// for outlines and for the inner edges of gun parts.
Sdf Grow(Sdf a, float by) {
    return [=](V2 p) { return a(p) - by; };
}

/// An RGBA picture drawn in design units: a design of `designW` x `designH`
/// units fills the picture whatever its pixel size.
class Picture {
public:
    // The one scale comes from the width and serves both axes, so the design height follows from
    // the picture: 512 x 256 pixels with designW 256 gives 2 pixels per unit and a design 128
    // units high. Pixels start fully transparent.
    Picture(int w, int h, float designW)
        : w_(w), h_(h), scale_(w / designW), px_(static_cast<size_t>(w * h)) {}

    /// Paints `colour(p)` over the picture where `shape` covers it.
    void Fill(const Sdf& shape, const std::function<Rgba(V2)>& colour) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Samples at the middle of the pixel, hence the half, and converts back to design
                // units.
                const V2 p{(x + 0.5f) / scale_, (y + 0.5f) / scale_};
                // The distance is scaled to pixels so that the soft edge is one pixel wide at any
                // picture size. On the edge itself the cover is 0.5; at 2 pixels per unit, a point
                // 0.1 units outside gets 0.5 - 0.2 = 0.3.
                const float cover = std::clamp(0.5f - shape(p) * scale_, 0.0f, 1.0f);
                if (cover <= 0.0f) continue;
                Rgba c = colour(p);
                c.a *= cover;
                Over(px_[static_cast<size_t>(y * w_ + x)], c);
            }
    }
    void Fill(const Sdf& shape, Rgba colour) {
        Fill(shape, [colour](V2) { return colour; });
    }

    bool Write(const std::filesystem::path& path) const {
        std::vector<std::uint8_t> bytes(px_.size() * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            const Rgba& c = px_[i];
            const float a = std::clamp(c.a, 0.0f, 1.0f);
            auto q = [](float v) {
                // Rounds to the nearest step rather than cutting off, so 0.5 becomes 127.5 and
                // then 128. The clamp keeps the value within a byte.
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            bytes[i * 4 + 0] = q(c.r);
            bytes[i * 4 + 1] = q(c.g);
            bytes[i * 4 + 2] = q(c.b);
            bytes[i * 4 + 3] = q(a);
        }
        // The last argument is the length of a row in bytes; rows follow each other without
        // padding, top row first. The library returns 0 on failure, which becomes false here.
        return stbi_write_png(path.string().c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
    }

private:
    // Straight (not premultiplied) alpha compositing of `src` over `dst`.
    static void Over(Rgba& dst, const Rgba& src) {
        const float a = src.a + dst.a * (1.0f - src.a);
        // Both layers are fully transparent, so there is no colour to keep and the division below
        // would be by zero.
        if (a <= 0.0f) {
            dst = {};
            return;
        }
        // Weighs each colour by the alpha it adds, then divides by the total. Half-covered white
        // over an empty pixel gives (1 * 0.5 + 0) / 0.5 = 1, so soft edges stay white instead of
        // darkening towards the empty background's black.
        auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1.0f - src.a)) / a; };
        // The new pixel is complete before it is assigned, which matters because `ch` still reads
        // the old dst.a.
        dst = {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
    }

    int w_, h_;
    float scale_;
    std::vector<Rgba> px_;
};

constexpr Rgba kOutline{0.08f, 0.08f, 0.1f, 0.95f};
constexpr Rgba kWhite{1, 1, 1, 1};

// --- Guns ----------------------------------------------------------------
// Designed on 256 x 128 units, muzzle to the right.

struct GunPart {
    Sdf shape;
    Rgba base; ///< colour of the part in the detail picture
};

// The parts are in painting order: in the detail picture a later one covers an earlier one where
// they overlap. The flat pictures use only the joined shapes and ignore the colours. Any kind
// other than 0 and 1 gives the cannon.
std::vector<GunPart> GunParts(int kind) {
    const Rgba steel{0.55f, 0.58f, 0.63f, 1}, dark{0.22f, 0.23f, 0.26f, 1}, wood{0.55f, 0.33f, 0.17f, 1},
        olive{0.33f, 0.4f, 0.24f, 1}, orange{0.9f, 0.5f, 0.12f, 1};
    switch (kind) {
    case 0: // pistol: a short slide over a slanted grip
        // The box taken out of the trigger guard covers y 36 to 68, so of a ring reaching from y
        // 51 to 89 only the lower bow is left.
        return {
            {RoundBox({128, 48}, {62, 14}, 5), steel},                                  // slide
            {RoundBox({186, 46}, {8, 6}, 2), dark},                                     // muzzle
            {TurnedBox({92, 84}, {15, 30}, 6, -14), dark},                              // grip
            {Subtract(Ring({128, 70}, 15, 4), RoundBox({128, 52}, {30, 16}, 0)), dark}, // trigger guard
            {RoundBox({74, 31}, {5, 4}, 1), dark},                                      // rear sight
        };
    case 1: // rifle: a long barrel, body, magazine and shoulder stock
        return {
            {RoundBox({206, 52}, {46, 4}, 2), steel},                                        // barrel
            {RoundBox({140, 54}, {36, 13}, 4), dark},                                        // body
            {RoundBox({168, 70}, {16, 6}, 3), wood},                                         // handguard
            {TurnedBox({138, 82}, {8, 18}, 3, 12), dark},                                    // magazine
            {TurnedBox({112, 76}, {7, 14}, 3, -12), dark},                                   // grip
            {Polygon({{104, 44}, {104, 66}, {30, 82}, {18, 80}, {18, 50}, {30, 46}}), wood}, // stock
            {RoundBox({140, 37}, {22, 4}, 2), dark},                                         // scope rail
            {RoundBox({250, 50}, {3, 8}, 1), dark},                                          // front sight
        };
    default: // heavy cannon: a thick barrel with a muzzle ring, a drum and two handles
        return {
            {RoundBox({160, 60}, {76, 22}, 10), olive},                                 // barrel
            {RoundBox({232, 60}, {10, 28}, 5), dark},                                   // muzzle ring
            {Disc({100, 64}, 34), olive},                                               // drum
            {Ring({100, 64}, 34, 3), dark},                                             // drum rim
            {Subtract(Ring({150, 32}, 20, 5), RoundBox({150, 50}, {30, 18}, 0)), dark}, // carry handle
            {TurnedBox({86, 104}, {10, 18}, 4, -10), dark},                             // rear grip
            {TurnedBox({152, 94}, {8, 14}, 4, 8), dark},                                // front grip
            {Disc({100, 64}, 10), orange},                                              // warning light
        };
    }
}

// Joins the parts into one shape, so an outline made from it runs round the whole gun and not
// round each part.
Sdf GunSilhouette(int kind) {
    std::vector<Sdf> shapes;
    for (auto& p : GunParts(kind))
        shapes.push_back(p.shape);
    return Union(std::move(shapes));
}

void DrawGunFlat(Picture& pic, int kind, Rgba fill) {
    const Sdf s = GunSilhouette(kind);
    // The larger dark shape goes first; the fill then covers all but a rim 3 units wide.
    pic.Fill(Grow(s, 3.0f), kOutline);
    pic.Fill(s, [fill](V2 p) {
        // A faint top light keeps the flat picture from looking cut out.
        const float t = std::clamp((p.y - 30.0f) / 80.0f, 0.0f, 1.0f);
        // Full colour down to y = 30, fading to 80% from y = 110 on; at y = 70 it is 90%.
        return Mix(fill, Rgba{fill.r * 0.8f, fill.g * 0.8f, fill.b * 0.8f, 1}, t);
    });
}

void DrawGunDetail(Picture& pic, int kind) {
    const auto parts = GunParts(kind);
    pic.Fill(Grow(GunSilhouette(kind), 2.5f), kOutline);
    for (const GunPart& part : parts) {
        const Rgba base = part.base;
        pic.Fill(part.shape, [base](V2 p) {
            // Light falls from 1.25 at y = 20 to 0.7 at y = 120, so parts above about y = 65 come
            // out brighter than their base colour. This is why each channel is capped at 1.
            const float light = 1.25f - std::clamp((p.y - 20.0f) / 100.0f, 0.0f, 1.0f) * 0.55f;
            return Rgba{std::min(1.0f, base.r * light), std::min(1.0f, base.g * light),
                        std::min(1.0f, base.b * light), 1};
        });
        // A thin darker edge inside each part separates them.
        pic.Fill(Subtract(part.shape, Grow(part.shape, -1.2f)), Rgba{0, 0, 0, 0.35f});
    }
    // A glint along the top of the silhouette.
    const Sdf s = GunSilhouette(kind);
    // Covers points that are inside the gun while the point 4 units higher is outside, which is a
    // strip below each top edge. On the pistol's slide, whose top is y = 34, y = 36 looks up to 32
    // and is lit; y = 40 looks up to 36, still inside, and is not.
    pic.Fill(
        [s](V2 p) {
            const float inside = s(p);
            const float above = s({p.x, p.y - 4.0f});
            return std::max(inside, -above);
        },
        Rgba{1, 1, 1, 0.35f});
}

// --- Plates, buttons, bars -------------------------------------------------

void DrawButton(Picture& pic, Rgba top, Rgba bottom) {
    // The margin of 4 units plus the corner radius of 40 makes 44, the border given to the buttons
    // in Sprites(). Changing either number means changing that border too.
    const Sdf outer = RoundBox({128, 48}, {124, 44}, 40);
    pic.Fill(outer, Rgba{bottom.r * 0.45f, bottom.g * 0.45f, bottom.b * 0.45f, 1});
    // The face covers y 7 to 85 inside a body covering y 4 to 92, so the dark rim is 3 units at
    // the top and 7 at the bottom, which gives the button its depth.
    pic.Fill(RoundBox({128, 46}, {119, 39}, 36),
             [=](V2 p) { return Mix(top, bottom, std::clamp((p.y - 8) / 78, 0.0f, 1.0f)); });
    pic.Fill(RoundBox({128, 26}, {104, 12}, 12), Rgba{1, 1, 1, 0.22f}); // gloss
}

void DrawPanel(Picture& pic) {
    pic.Fill(RoundBox({64, 64}, {62, 62}, 22), Rgba{0.85f, 0.88f, 0.95f, 0.55f});
    // Lies 3 units inside the light plate with a radius 3 smaller, so the rim has an even width
    // round the corners. Both layers are translucent: together their alpha is 0.78 + 0.55 * 0.22,
    // about 0.9.
    pic.Fill(RoundBox({64, 64}, {59, 59}, 19), Rgba{0.06f, 0.07f, 0.1f, 0.78f});
}

void DrawBarFrame(Picture& pic) {
    pic.Fill(RoundBox({128, 16}, {126, 14}, 13), Rgba{0.05f, 0.05f, 0.07f, 0.9f});
    pic.Fill(RoundBox({128, 16}, {122, 10}, 9), Rgba{0.2f, 0.2f, 0.24f, 0.7f});
}

void DrawBarFill(Picture& pic) {
    // The same box as the inner area of DrawBarFrame, so the two pictures line up when laid over
    // each other; change them together.
    pic.Fill(RoundBox({128, 16}, {122, 10}, 9), [](V2 p) {
        const float t = std::clamp((p.y - 6) / 20, 0.0f, 1.0f);
        return Mix(Rgba{1, 1, 1, 1}, Rgba{0.78f, 0.78f, 0.78f, 1}, t);
    });
    pic.Fill(RoundBox({128, 11}, {116, 3}, 3), Rgba{1, 1, 1, 0.5f});
}

// --- Crosshair, joystick -----------------------------------------------------

void DrawCrosshair(Picture& pic) {
    const Rgba shade{0, 0, 0, 0.6f};
    const Sdf ring = Ring({64, 64}, 30, 3);
    const Sdf ticks = Union({Segment({64, 6}, {64, 24}, 3), Segment({64, 104}, {64, 122}, 3),
                             Segment({6, 64}, {24, 64}, 3), Segment({104, 64}, {122, 64}, 3)});
    const Sdf dot = Disc({64, 64}, 4);
    const Sdf all = Union({ring, ticks, dot});
    // The shade is painted once from the joined shape, because separate translucent fills would
    // darken where they overlap. The top tick ends at y 27 and the ring starts at y 31, so with 2
    // units of growth their shades just meet.
    pic.Fill(Grow(all, 2), shade);
    pic.Fill(all, kWhite);
}

void DrawJoystickBase(Picture& pic) {
    pic.Fill(Disc({128, 128}, 124), Rgba{0.1f, 0.12f, 0.16f, 0.35f});
    pic.Fill(Ring({128, 128}, 118, 5), Rgba{1, 1, 1, 0.7f});
    const Rgba arrow{1, 1, 1, 0.6f};
    pic.Fill(Polygon({{128, 20}, {114, 40}, {142, 40}}), arrow);
    pic.Fill(Polygon({{128, 236}, {114, 216}, {142, 216}}), arrow);
    pic.Fill(Polygon({{20, 128}, {40, 114}, {40, 142}}), arrow);
    pic.Fill(Polygon({{236, 128}, {216, 114}, {216, 142}}), arrow);
}

void DrawJoystickHandle(Picture& pic) {
    // The shadow reaches down to y = 126 and the knob over it only to 120, so it shows mainly
    // along the lower edge.
    pic.Fill(Disc({64, 66}, 60), Rgba{0, 0, 0, 0.35f});
    pic.Fill(Disc({64, 62}, 58), [](V2 p) {
        const float t = std::clamp((p.y - 4) / 116, 0.0f, 1.0f);
        return Mix(Rgba{1, 1, 1, 0.95f}, Rgba{0.7f, 0.74f, 0.8f, 0.95f}, t);
    });
    pic.Fill(Ring({64, 62}, 50, 2), Rgba{0.4f, 0.45f, 0.55f, 0.5f});
}

// --- Icons (128 x 128 units) -------------------------------------------------

void Outlined(Picture& pic, const Sdf& s, const std::function<Rgba(V2)>& colour) {
    // Each call brings its own outline, so a second outlined shape draws its rim over the first
    // one. Shapes that should share one outline are joined with Union before the call.
    pic.Fill(Grow(s, 4), kOutline);
    pic.Fill(s, colour);
}
void Outlined(Picture& pic, const Sdf& s, Rgba colour) {
    Outlined(pic, s, [colour](V2) { return colour; });
}

void DrawCoin(Picture& pic) {
    Outlined(pic, Disc({64, 64}, 54), [](V2 p) {
        return Mix(Rgba{1.0f, 0.88f, 0.35f, 1}, Rgba{0.85f, 0.58f, 0.1f, 1},
                   std::clamp((p.y - 10) / 108, 0.0f, 1.0f));
    });
    pic.Fill(Ring({64, 64}, 42, 3), Rgba{0.7f, 0.45f, 0.05f, 0.9f});
    // A star in the middle.
    std::vector<V2> star;
    // Ten corners, 36 degrees apart, alternate between radius 28 and 12 to make five points. The
    // start at -90 degrees is straight up because y runs down, so the first corner is (64, 38).
    for (int i = 0; i < 10; ++i) {
        const float a = -3.14159265f / 2 + i * 3.14159265f / 5;
        const float r = i % 2 ? 12.0f : 28.0f;
        star.push_back({64 + r * std::cos(a), 66 + r * std::sin(a)});
    }
    pic.Fill(Polygon(star), Rgba{1.0f, 0.95f, 0.6f, 1});
}

void DrawGiant(Picture& pic) {
    // One union, so that no outline shows where limbs meet the torso. The arms mirror each other
    // about x = 64, with opposite angles.
    const Sdf body = Union({
        Disc({64, 30}, 20),                                                 // head
        RoundBox({64, 78}, {30, 26}, 12),                                   // torso
        TurnedBox({26, 74}, {9, 26}, 8, 18),                                // left arm
        TurnedBox({102, 74}, {9, 26}, 8, -18),                              // right arm
        RoundBox({48, 112}, {10, 14}, 5), RoundBox({80, 112}, {10, 14}, 5), // legs
    });
    Outlined(pic, body, Rgba{0.45f, 0.6f, 0.3f, 1});
    pic.Fill(Union({Disc({56, 28}, 3.5f), Disc({72, 28}, 3.5f)}), Rgba{0.9f, 0.1f, 0.05f, 1}); // eyes
    pic.Fill(Segment({54, 40}, {74, 40}, 2), Rgba{0.15f, 0.1f, 0.05f, 1});                     // mouth
}

void DrawHouse(Picture& pic) {
    Outlined(pic, RoundBox({64, 86}, {38, 30}, 3), Rgba{0.96f, 0.9f, 0.75f, 1});
    // Painted after the walls, so the roof and its outline cover their top edge.
    Outlined(pic, Polygon({{64, 12}, {116, 58}, {12, 58}}), Rgba{0.85f, 0.25f, 0.18f, 1});
    pic.Fill(RoundBox({64, 98}, {10, 18}, 2), Rgba{0.45f, 0.28f, 0.15f, 1}); // door
    pic.Fill(RoundBox({44, 78}, {7, 7}, 1), Rgba{0.35f, 0.6f, 0.85f, 1});    // windows
    pic.Fill(RoundBox({84, 78}, {7, 7}, 1), Rgba{0.35f, 0.6f, 0.85f, 1});
}

void DrawMove(Picture& pic) {
    // The bars' round ends reach y 15 and 113, and likewise in x, where the arrowheads hide them.
    const Sdf cross =
        Union({Segment({64, 22}, {64, 106}, 7), Segment({22, 64}, {106, 64}, 7),
               Polygon({{64, 6}, {44, 30}, {84, 30}}), Polygon({{64, 122}, {44, 98}, {84, 98}}),
               Polygon({{6, 64}, {30, 44}, {30, 84}}), Polygon({{122, 64}, {98, 44}, {98, 84}})});
    Outlined(pic, cross, kWhite);
}

void DrawLens(Picture& pic) {
    // The handle starts about 37 units from the lens centre, within the ring's band of 26 to 42.
    // Its round end of 10 units stays just short of the inner edge and does not poke into the
    // glass.
    const Sdf glass = Union({Ring({54, 54}, 34, 8), Segment({80, 80}, {114, 114}, 10)});
    Outlined(pic, glass, kWhite);
    pic.Fill(Disc({54, 54}, 26), Rgba{0.6f, 0.85f, 1.0f, 0.45f});
    pic.Fill(Union({Segment({54, 38}, {54, 70}, 2), Segment({38, 54}, {70, 54}, 2)}),
             Rgba{1, 0.2f, 0.15f, 0.9f});
}

void DrawLock(Picture& pic) {
    // The box removes everything from y 56 to 96, leaving an arch. The body starts at y 52 and is
    // painted afterwards, which hides the cut ends.
    Outlined(pic, Subtract(Ring({64, 50}, 26, 8), RoundBox({64, 76}, {40, 20}, 0)),
             Rgba{0.75f, 0.78f, 0.82f, 1});
    Outlined(pic, RoundBox({64, 84}, {42, 32}, 8), [](V2 p) {
        return Mix(Rgba{1.0f, 0.82f, 0.3f, 1}, Rgba{0.8f, 0.55f, 0.1f, 1},
                   std::clamp((p.y - 52) / 64, 0.0f, 1.0f));
    });
    pic.Fill(Union({Disc({64, 78}, 8), RoundBox({64, 92}, {4, 10}, 2)}), Rgba{0.2f, 0.12f, 0.05f, 1});
}

void DrawPause(Picture& pic) {
    Outlined(pic, Union({RoundBox({44, 64}, {12, 42}, 4), RoundBox({84, 64}, {12, 42}, 4)}), kWhite);
}

/// An arrow pointing `degrees` counter-clockwise from the right (as on the
/// screen, y up), white so that an image's colour tints it.
void DrawArrow(Picture& pic, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    // Picture rows run downwards: the screen's up is the design's -y.
    const V2 u{std::cos(a), -std::sin(a)}, v{-u.y, u.x};
    const V2 c{64, 64};
    const auto at = [&](float along, float across) {
        return V2{c.x + u.x * along + v.x * across, c.y + u.y * along + v.y * across};
    };
    // The tip is the farthest corner from the centre, at 54 units. With the 4 unit outline that
    // makes 58, under the 64 to the picture's edge, so the arrow fits at any angle.
    const Sdf head =
        Polygon({at(54, 0), at(2, 44), at(2, 16), at(-46, 16), at(-46, -16), at(2, -16), at(2, -44)});
    Outlined(pic, head, kWhite);
}

/// A gun stand: a pedestal with a gun floating over it.
void DrawStand(Picture& pic) {
    Outlined(pic, RoundBox({64, 100}, {34, 14}, 4), Rgba{0.78f, 0.72f, 0.62f, 1});
    const Sdf gun = Union({RoundBox({66, 50}, {40, 9}, 3), TurnedBox({46, 68}, {8, 14}, 3, -14),
                           RoundBox({104, 48}, {8, 4}, 1)});
    Outlined(pic, gun, Rgba{1.0f, 0.84f, 0.18f, 1});
}

/// A warning sign: an exclamation mark in a triangle.
void DrawWarning(Picture& pic) {
    Outlined(pic, Polygon({{64, 10}, {120, 114}, {8, 114}}), Rgba{0.95f, 0.25f, 0.18f, 1});
    pic.Fill(Union({RoundBox({64, 62}, {7, 26}, 5), Disc({64, 98}, 8)}), kWhite);
}

void DrawFadeBlack(Picture& pic) {
    // A constant distance of -1 counts as inside everywhere, so every pixel is fully covered,
    // corners included.
    pic.Fill([](V2) { return -1.0f; }, Rgba{0, 0, 0, 1});
}

struct Sprite {
    // Serves as the file name, the --list line and the first word in borders.txt, so it must be
    // unique and free of spaces.
    const char* name;
    int w, h;
    // Must match the units the draw function was written in; the pixel size may change
    // independently of it.
    float designW;
    std::function<void(Picture&)> draw;
    // All zeros means the picture gets no line in borders.txt.
    std::array<int, 4> border{0, 0, 0, 0}; ///< nine-slice: left bottom right top, picture pixels
};

const Rgba kYellow{1.0f, 0.84f, 0.18f, 1}, kPlain{0.97f, 0.97f, 0.97f, 1};

// Indexed by degrees / 45, so the order must follow the angles.
const char* const kArrowNames[8] = {"arrow_0",   "arrow_45",  "arrow_90",  "arrow_135",
                                    "arrow_180", "arrow_225", "arrow_270", "arrow_315"};

std::vector<Sprite> Sprites() {
    std::vector<Sprite> s;
    static const char* const gunNames[3][3] = {{"gun0_yellow", "gun0_white", "gun0_big"},
                                               {"gun1_yellow", "gun1_white", "gun1_big"},
                                               {"gun2_yellow", "gun2_white", "gun2_big"}};
    for (int k = 0; k < 3; ++k) {
        s.push_back({gunNames[k][0], 256, 128, 256, [k](Picture& p) { DrawGunFlat(p, k, kYellow); }});
        s.push_back({gunNames[k][1], 256, 128, 256, [k](Picture& p) { DrawGunFlat(p, k, kPlain); }});
        // Twice the pixels over the same 256 unit design, so the shared part coordinates fit
        // without change.
        s.push_back({gunNames[k][2], 512, 256, 256, [k](Picture& p) { DrawGunDetail(p, k); }});
    }
    const std::array<int, 4> buttonBorder{44, 44, 44, 44};
    s.push_back({"btn_green", 256, 96, 256,
                 [](Picture& p) {
                     DrawButton(p, {0.45f, 0.85f, 0.35f, 1}, {0.18f, 0.6f, 0.2f, 1});
                 },
                 buttonBorder});
    s.push_back({"btn_grey", 256, 96, 256,
                 [](Picture& p) {
                     DrawButton(p, {0.72f, 0.74f, 0.78f, 1}, {0.45f, 0.47f, 0.52f, 1});
                 },
                 buttonBorder});
    s.push_back({"btn_blue", 256, 96, 256,
                 [](Picture& p) {
                     DrawButton(p, {0.35f, 0.65f, 1.0f, 1}, {0.12f, 0.35f, 0.8f, 1});
                 },
                 buttonBorder});
    s.push_back({"btn_red", 256, 96, 256,
                 [](Picture& p) {
                     DrawButton(p, {1.0f, 0.45f, 0.38f, 1}, {0.75f, 0.15f, 0.12f, 1});
                 },
                 buttonBorder});
    s.push_back({"panel_dark", 128, 128, 128, DrawPanel, {28, 28, 28, 28}});
    // Borders of 16 above and below use up all 32 rows, leaving a middle part only across the
    // width.
    s.push_back({"bar_frame", 256, 32, 256, DrawBarFrame, {16, 16, 16, 16}});
    s.push_back({"bar_fill", 256, 32, 256, DrawBarFill, {14, 14, 14, 14}});
    s.push_back({"crosshair", 128, 128, 128, DrawCrosshair});
    s.push_back({"joystick_base", 256, 256, 256, DrawJoystickBase});
    s.push_back({"joystick_handle", 128, 128, 128, DrawJoystickHandle});
    s.push_back({"icon_coin", 128, 128, 128, DrawCoin});
    s.push_back({"icon_giant", 128, 128, 128, DrawGiant});
    s.push_back({"icon_house", 128, 128, 128, DrawHouse});
    s.push_back({"icon_move", 128, 128, 128, DrawMove});
    s.push_back({"icon_lens", 128, 128, 128, DrawLens});
    s.push_back({"icon_lock", 128, 128, 128, DrawLock});
    s.push_back({"icon_pause", 128, 128, 128, DrawPause});
    s.push_back({"fade_black", 16, 16, 16, DrawFadeBlack});
    // Eight steps, 0 to 315, one for each entry of kArrowNames. The angle is captured by value
    // because the drawing happens long after the loop has ended.
    for (int degrees = 0; degrees < 360; degrees += 45)
        s.push_back({kArrowNames[degrees / 45], 128, 128, 128,
                     [degrees](Picture& p) { DrawArrow(p, static_cast<float>(degrees)); }});
    s.push_back({"icon_stand", 128, 128, 128, DrawStand});
    s.push_back({"icon_warning", 128, 128, 128, DrawWarning});
    return s;
}

} // namespace

// Exit status is 0 on success, 1 when a folder or file cannot be written and 2 for a usage error.
int main(int argc, char** argv) {
    const std::vector<Sprite> sprites = Sprites();
    const tools::ToolArgs args = tools::ReadToolArgs(argc, argv, "giants-sprites");
    switch (args.action) {
    case tools::ToolArgs::Action::UsageError:
        // ReadToolArgs has already printed the reason.
        return 2;
    case tools::ToolArgs::Action::Help:
        std::fputs("usage: giants-sprites OUTDIR | --list | --help\n\n"
                   "Draws the game's UI pictures into OUTDIR (made if missing): NAME.png for each\n"
                   "picture and borders.txt with the nine-slice borders. --list prints the\n"
                   "pictures' names and writes nothing. A folder whose name starts with \"-\" is\n"
                   "written ./-NAME.\n",
                   stdout);
        return 0;
    case tools::ToolArgs::Action::List:
        for (const Sprite& s : sprites)
            std::printf("%s\n", s.name);
        return 0;
    case tools::ToolArgs::Action::Write:
        break;
    }
    const std::filesystem::path dir = args.outDir;
    std::error_code ec;
    // With an error code this reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "giants-sprites: cannot create %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::string borders;
    for (const Sprite& s : sprites) {
        Picture pic(s.w, s.h, s.designW);
        s.draw(pic);
        const auto path = dir / (std::string(s.name) + ".png");
        // A failure ends the run at once; pictures written before it stay in the folder.
        if (!pic.Write(path)) {
            std::fprintf(stderr, "giants-sprites: cannot write %s\n", path.string().c_str());
            return 1;
        }
        // Adds, for example, "btn_green 44 44 44 44".
        if (s.border != std::array<int, 4>{0, 0, 0, 0})
            borders += std::string(s.name) + " " + std::to_string(s.border[0]) + " " +
                       std::to_string(s.border[1]) + " " + std::to_string(s.border[2]) + " " +
                       std::to_string(s.border[3]) + "\n";
    }
    // Comes after the last picture, so a run that fails on a picture leaves any earlier
    // borders.txt untouched. Binary mode keeps the line ends the same on every platform.
    std::FILE* f = std::fopen((dir / "borders.txt").string().c_str(), "wb");
    // A short write counts as failure as well; the file is open in that case and is closed before
    // the message.
    if (!f || std::fwrite(borders.data(), 1, borders.size(), f) != borders.size()) {
        if (f) std::fclose(f);
        std::fprintf(stderr, "giants-sprites: cannot write %s\n", (dir / "borders.txt").string().c_str());
        return 1;
    }
    std::fclose(f);
    return 0;
}
