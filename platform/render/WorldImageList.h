#pragma once
// WorldImageList: the images a camera draws in the world, not on a canvas.
//
// An Image on an object with no Canvas above it (a giant's health bar) is a
// world-space quad: 1 x 1 units scaled by the object's world scale, centred on
// the object, lying in its XY plane and so facing along its forward axis (the
// game turns the holder to look at the camera). It is filled horizontally by
// DrawFillAmount(), whatever its type and fill method, from the viewer's left
// (fill origin 0) or right (1); in Image.color times its sprite (SpriteLibrary,
// stretched over the quad; an empty or unknown one leaves the plain colour).
// Holders (the images' parents) are drawn far to near; the images of one
// holder in sibling order, a later one on top. Images on a layer the camera
// does not see, fully transparent or with nothing to fill are left out.
// Pointers are valid for this frame only.

#include "platform/core/Math.h"

#include <vector>

namespace platform {

class Camera;
class Image;
class PoseSolver;
class World;

struct WorldImageItem {
    const Image* image = nullptr;
    Mat4 model{1.0f};    ///< the quad's object to world (the object's draw matrix)
    float depth = 0.0f;  ///< distance of the holder in front of the camera
    bool mirror = false; ///< the quad faces the camera: its +X shows on the viewer's left
    float fill = 1.0f;   ///< DrawFillAmount
};

class WorldImageList {
public:
    /// The world-space images `camera` draws, in drawing order.
    static std::vector<WorldImageItem> Collect(const World& world, const Camera& camera,
                                               const PoseSolver& poses);
};

} // namespace platform
