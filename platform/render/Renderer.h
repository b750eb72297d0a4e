#pragma once
// Renderer: draws a mesh with one material per sub-mesh (slot). The concrete
// components are MeshRenderer and SkinnedMeshRenderer; code that only needs
// "the renderer of this object" asks for a Renderer.
//
// Materials, copy on write: each slot holds a material. SharedMaterial /
// SharedMaterials read (and SetSharedMaterial writes) that material itself,
// possibly shared with other renderers and the library. GetMaterial /
// GetMaterials give the renderer's own copy: the first call copies the slot's
// material (named "NAME (Instance)") and the slot uses the copy from then on,
// so changing its colour touches this renderer only. SetMaterial swaps the
// slot's material (shared again until the next GetMaterial). Copying a
// renderer (templates, Instantiate) copies its own materials too, so copies
// never share what they own. A slot without a material reads as a fresh
// default one.
//
// Visibility: drawn while the component is enabled and its object is active
// in the hierarchy; the object's layer decides which cameras see it (Camera
// culling mask). The world matrix is the object's LocalToWorldMatrix.
// Main thread only.

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRef.h"

#include <vector>

namespace platform {

class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer& other);

    const MeshRef& Mesh() const { return mesh_; }
    void SetMesh(MeshRef mesh) { mesh_ = std::move(mesh); }
    /// Drawn now: enabled and active in the hierarchy (a template never is).
    bool IsVisible() const { return IsActiveAndEnabled(); }

    // --- Slot 0 -----------------------------------------------------------
    /// The first slot's material as it is (maybe shared); empty when there is none.
    MaterialPtr SharedMaterial() const;
    /// This renderer's own copy of the first slot's material (made on first use).
    Material& GetMaterial();
    /// Swaps the first slot's material (shared: not copied until GetMaterial).
    void SetMaterial(MaterialPtr material);
    void SetSharedMaterial(MaterialPtr material) { SetMaterial(std::move(material)); }

    // --- Every slot -------------------------------------------------------
    int MaterialCount() const { return static_cast<int>(slots_.size()); }
    std::vector<MaterialPtr> SharedMaterials() const;
    /// Own copies of every slot's material (made on first use).
    std::vector<Material*> GetMaterials();
    /// Replaces every slot.
    void SetMaterials(const std::vector<MaterialPtr>& materials);
    /// True when slot `index` holds this renderer's own copy.
    bool OwnsMaterial(int index = 0) const;

private:
    struct Slot {
        MaterialPtr material;
        bool owned = false;
    };
    Material& Own(Slot& slot);

    MeshRef mesh_;
    std::vector<Slot> slots_;
};

} // namespace platform
