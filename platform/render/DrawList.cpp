/*
 * Flattens a world's renderers into one sorted list for a camera. Each renderer that passes the
 * filter shares its matrix and depth among its slots, and the sort then fixes the drawing order.
 */
#include "platform/render/DrawList.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

#include <algorithm>

namespace platform {
namespace {

const Material& DefaultMaterial() {
    static const Material material;
    return material;
}

} // namespace

std::vector<DrawItem> DrawList::Collect(const World& world, const Camera& camera) {
    std::vector<DrawItem> items;
    const Mat4 view = camera.WorldToCameraMatrix();
    for (const Renderer* r : world.FindObjectsOfType<Renderer>()) {
        if (!r->IsVisible() || r->Mesh().IsNone() || !camera.SeesLayer(r->Object().Layer())) continue;
        const Mat4 model = r->Object().LocalToWorldMatrix();
        // Column 3 of the model matrix is the object's origin in the world.
        const float depth = (view * model[3]).z;
        const auto materials = r->SharedMaterials();
        // A renderer without materials still gives one item, drawn with the default material.
        const int slots = std::max<int>(1, static_cast<int>(materials.size()));
        for (int s = 0; s < slots; ++s) {
            const Material* m = s < static_cast<int>(materials.size()) && materials[s] ? materials[s].get()
                                                                                       : &DefaultMaterial();
            items.push_back({r, &r->Mesh(), s, m, model, depth, m->IsTransparent()});
        }
    }
    // Opaque depths 5 and 2 with blended 3 and 9 come out as 2, 5, 9, 3. Stability keeps the slots
    // of one renderer in order, as their depths are equal.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        return a.transparent ? a.depth > b.depth : a.depth < b.depth;
    });
    return items;
}

} // namespace platform
