/*
 * Gathers the active images that have no Canvas in their parents and orders them for drawing. One
 * pass filters by layer, alpha and fill, and records each image's matrix, facing and holder depth;
 * a sort then orders the holders and the images within them, and the sort keys are dropped from
 * the result.
 */
#include "platform/render/WorldImageList.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/PoseSolver.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <algorithm>

namespace platform {
namespace {

struct Sorted {
    WorldImageItem item;
    std::uint64_t holder = 0;
    int sibling = 0;
};

int SiblingIndex(const SceneObject& o) {
    const SceneObject* parent = o.Parent();
    if (!parent) return 0;
    const auto& ids = parent->ChildIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == o.Id()) return static_cast<int>(i);
    return 0;
}

} // namespace

std::vector<WorldImageItem> WorldImageList::Collect(const World& world, const Camera& camera,
                                                    const PoseSolver& poses) {
    std::vector<Sorted> found;
    const Mat4 view = camera.WorldToCameraMatrix();
    const Vec3 eye = camera.Object().Position();
    for (const Image* image : world.FindObjectsOfType<Image>()) {
        if (!image->IsActiveAndEnabled()) continue;
        const SceneObject& o = image->Object();
        if (!camera.SeesLayer(o.Layer()) || o.GetComponentInParent<Canvas>()) continue;
        const float fill = image->DrawFillAmount();
        if (fill <= 0.0f || image->color.a <= 0.0f) continue;
        Sorted s;
        s.item.image = image;
        s.item.model = poses.WorldMatrix(o);
        s.item.fill = fill;
        const Vec3 centre(s.item.model[3]);
        const Vec3 forward(s.item.model[2]);
        // True when the eye is on the side forward points to: forward (0,0,1), centre z 0 and eye
        // z 5 give 5.
        s.item.mirror = glm::dot(forward, eye - centre) > 0.0f;
        const SceneObject* holder = o.Parent() ? o.Parent() : &o;
        s.item.depth = (view * Vec4(holder->Position(), 1.0f)).z;
        // Generation fills the upper 32 bits and index the lower, so two holders never share a
        // key.
        s.holder = (std::uint64_t{holder->Id().generation} << 32) | holder->Id().index;
        s.sibling = SiblingIndex(o);
        found.push_back(s);
    }
    // At equal depth the holder key decides, so two holders' images never interleave.
    std::stable_sort(found.begin(), found.end(), [](const Sorted& a, const Sorted& b) {
        if (a.holder != b.holder) {
            if (a.item.depth != b.item.depth) return a.item.depth > b.item.depth;
            return a.holder < b.holder;
        }
        return a.sibling < b.sibling;
    });
    std::vector<WorldImageItem> out;
    out.reserve(found.size());
    for (const Sorted& s : found)
        out.push_back(s.item);
    return out;
}

} // namespace platform
