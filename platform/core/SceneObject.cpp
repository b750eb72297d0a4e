/*
 * Keeps one node of a scene tree. Only the local position, rotation and scale are stored: world
 * values are worked out on each read by walking up the parents, and world setters convert back
 * through the parent. Children are held as ids that the world resolves, the parent as a direct
 * pointer. Changes of layer, active flag, transform or parent bump a counter shared with the
 * world, which is also told of activation changes and new components, except on templates.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/World.h"

#include <algorithm>

namespace platform {

// Points straight at the world's counter, so the world must outlive the object and stay at one
// address.
SceneObject::SceneObject(World& world, ObjectId id, std::string name, SceneKind scene)
    : sceneChanges_(&world.sceneChanges_), world_(&world), id_(id), scene_(scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Components go first, while the object they name is still whole.
    components_.clear();
    detail::ReleaseCell(cell_);
}

void SceneObject::SetLayer(int layer) {
    const int clamped = std::clamp(layer, 0, 31);
    if (clamped == layer_) return;
    layer_ = clamped;
    ++*sceneChanges_; // queries that cache layers (the physics casts) read them again
}

void SceneObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (SceneObject* c : Children())
        c->SetLayerRecursively(layer);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    ++*sceneChanges_;
    if (IsTemplate()) return;
    SceneObject* p = Parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    world_->RefreshActive(*this, p ? p->activeInHierarchy_ : true);
}

SceneObject* SceneObject::Parent() const {
    return parentObject_;
}

SceneObject* SceneObject::Child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return world_->Resolve(children_[index]);
}

// Returns a fresh list, so a caller may re-parent children while looping over it. Ids that no
// longer resolve are skipped, so it can be shorter than ChildCount().
std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    out.reserve(children_.size());
    for (ObjectId id : children_)
        if (SceneObject* c = world_->Resolve(id)) out.push_back(c);
    return out;
}

// Takes one name per pass: "Gun/Muzzle" looks for "Gun" here, then "Muzzle" under it. The first
// child with a matching name is followed with no backtracking, so a second "Gun" is never
// searched. An empty path gives null.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (SceneObject* c : at->Children())
            if (c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

SceneObject& SceneObject::Root() {
    SceneObject* o = this;
    while (SceneObject* p = o->Parent())
        o = p;
    return *o;
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = this; o; o = o->Parent())
        if (o == &ancestor) return true;
    return false;
}

Mat4 SceneObject::ParentMatrix() const {
    SceneObject* p = Parent();
    return p ? p->LocalToWorldMatrix() : Mat4(1.0f);
}

Mat4 SceneObject::LocalToWorldMatrix() const {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    SceneObject* p = Parent();
    return p ? p->LocalToWorldMatrix() * local : local;
}

Mat4 SceneObject::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

Vec3 SceneObject::Position() const {
    SceneObject* p = Parent();
    if (!p) return localPosition_;
    // The object's own rotation and scale don't move its origin, so the parent's matrix is enough.
    return Vec3(p->LocalToWorldMatrix() * Vec4(localPosition_, 1.0f));
}

void SceneObject::SetPosition(const Vec3& worldPosition) {
    SceneObject* p = Parent();
    localPosition_ = p ? Vec3(p->WorldToLocalMatrix() * Vec4(worldPosition, 1.0f)) : worldPosition;
    ++*sceneChanges_;
}

Quat SceneObject::Rotation() const {
    SceneObject* p = Parent();
    return p ? glm::normalize(p->Rotation() * localRotation_) : localRotation_;
}

void SceneObject::SetRotation(const Quat& worldRotation) {
    SceneObject* p = Parent();
    // Solves world = parent * local for local: under a parent turned 90 degrees about an axis, a
    // world turn of 120 about it is stored as 30.
    localRotation_ = glm::normalize(p ? glm::inverse(p->Rotation()) * worldRotation : worldRotation);
    ++*sceneChanges_;
}

Vec3 SceneObject::LossyScale() const {
    SceneObject* p = Parent();
    return p ? p->LossyScale() * localScale_ : localScale_;
}

// The order is free, as each setter depends on the parent alone; the change count rises by two.
void SceneObject::SetPositionAndRotation(const Vec3& pos, const Quat& q) {
    SetPosition(pos);
    SetRotation(q);
}

void SceneObject::LookAt(const Vec3& target, const Vec3& up) {
    const Vec3 dir = target - Position();
    // A target this close gives no usable direction, so the rotation is kept.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, up));
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
    return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f));
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
    return Vec3(WorldToLocalMatrix() * Vec4(world, 1.0f));
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == Parent()) return;
    if (parent && parent->world_ != world_) return; // ids name one world
    // IsChildOf counts the object itself, so this also refuses parenting to itself.
    if (parent && parent->IsChildOf(*this)) return; // would make a cycle
    // Read before the links change, since all three are derived through the old parent.
    const Vec3 pos = Position();
    const Quat rot = Rotation();
    const Vec3 scale = LossyScale();
    if (SceneObject* old = Parent()) {
        auto& sib = old->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), id_), sib.end());
    }
    // The id and the pointer name the same parent and must change together.
    parent_ = parent ? parent->id_ : ObjectId{};
    parentObject_ = parent;
    ++*sceneChanges_;
    if (parent) parent->children_.push_back(id_);
    // Marked by a parent's Destroy, it was to go with that parent's subtree,
    // which it just left: it goes on its own, or it would stay marked forever
    // (never stepped, never destroyed). Queued twice is harmless: the second
    // entry finds it gone.
    if (destroyPending_ && !IsTemplate()) world_->destroyQueue_.push_back(id_);
    // The subtree joins the parent's scene (a template stays a template).
    if (!IsTemplate()) {
        // Detaching to the root puts even a persistent subtree in the loaded scene.
        const SceneKind scene = parent ? parent->scene_ : SceneKind::Loaded;
        std::vector<SceneObject*> stack{this};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            o->scene_ = scene == SceneKind::Template ? o->scene_ : scene;
            for (SceneObject* c : o->Children())
                stack.push_back(c);
        }
    }
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        const Vec3 ps = parent ? parent->LossyScale() : Vec3(1.0f);
        // Undoes the parent's scale per axis: world 6 under a parent of 2 is stored as 3. An axis
        // where the parent is 0 can't be divided and takes the world scale as it is.
        localScale_ = Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                           ps.z != 0 ? scale.z / ps.z : scale.z);
    }
    // Comes last, so that whatever reacts to the activation finds the new parent, scene and
    // transform in place.
    if (!IsTemplate()) world_->RefreshActive(*this, parent ? parent->activeInHierarchy_ : true);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    c->world_ = world_;
    // Taken before the push, so it equals the index the component is about to get.
    c->slot_ = static_cast<std::uint32_t>(components_.size());
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (!IsTemplate()) world_->ComponentAttached(ref);
}

} // namespace platform
