/*
 * Manages a renderer's material slots with copy on write: reading or setting a slot shares the
 * material, and Own makes a private copy the first time a caller asks for one it can change. The
 * slot's `owned` flag records which case holds.
 */
#include "platform/render/Renderer.h"

namespace platform {

// Members are copied first, so owned slots briefly share their material; the loop then clones
// those and leaves shared ones shared.
Renderer::Renderer(const Renderer& other) : Component(other), mesh_(other.mesh_), slots_(other.slots_) {
    for (Slot& s : slots_)
        if (s.owned && s.material) s.material = std::make_shared<Material>(*s.material);
}

Material& Renderer::Own(Slot& slot) {
    if (!slot.material) {
        slot.material = std::make_shared<Material>();
        slot.owned = true;
    } else if (!slot.owned) {
        // Copied before the slot is replaced, so other holders keep the unchanged material.
        auto copy = std::make_shared<Material>(*slot.material);
        copy->SetName(slot.material->Name() + " (Instance)");
        slot.material = std::move(copy);
        slot.owned = true;
    }
    return *slot.material;
}

MaterialPtr Renderer::SharedMaterial() const {
    return slots_.empty() ? nullptr : slots_[0].material;
}

Material& Renderer::GetMaterial() {
    if (slots_.empty()) slots_.push_back({});
    return Own(slots_[0]);
}

void Renderer::SetMaterial(MaterialPtr material) {
    if (slots_.empty()) slots_.push_back({});
    // Clears `owned` as well, so the next GetMaterial copies instead of editing the shared
    // material.
    slots_[0] = {std::move(material), false};
}

std::vector<MaterialPtr> Renderer::SharedMaterials() const {
    std::vector<MaterialPtr> out;
    out.reserve(slots_.size());
    for (const Slot& s : slots_)
        out.push_back(s.material);
    return out;
}

std::vector<Material*> Renderer::GetMaterials() {
    std::vector<Material*> out;
    out.reserve(slots_.size());
    for (Slot& s : slots_)
        out.push_back(&Own(s));
    return out;
}

void Renderer::SetMaterials(const std::vector<MaterialPtr>& materials) {
    slots_.clear();
    for (const auto& m : materials)
        slots_.push_back({m, false});
}

bool Renderer::OwnsMaterial(int index) const {
    return index >= 0 && index < MaterialCount() && slots_[static_cast<size_t>(index)].owned;
}

} // namespace platform
