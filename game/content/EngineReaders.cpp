// The readers of the engine's components, by their type names in content files.

#include "game/content/ContentRegistry.h"
#include "game/content/EngineContent.h"

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace giants {

using namespace platform;

namespace {

// Fills the fields that MeshRenderer and SkinnedMeshRenderer have in common. The order of
// material, color and transparent matters, since each step builds on the one before and the last
// SetMaterial wins. With a known material, a red color and transparent set to true, the renderer
// first gets the library material, then a red one under the same name, and ends with a red
// transparent one named "Content".
void ReadRenderer(Renderer& c, ContentReader& r) {
    std::string mesh;
    if (r.String("mesh", mesh)) {
        // Names are matched exactly, including case. An unknown name is reported and the renderer
        // keeps the mesh it had, so the rest of the block is still applied.
        if (mesh == "Box")
            c.SetMesh(MeshRef::Box());
        else if (mesh == "Sphere")
            c.SetMesh(MeshRef::Sphere());
        else if (mesh == "Capsule")
            c.SetMesh(MeshRef::Capsule());
        else if (mesh == "Plane")
            c.SetMesh(MeshRef::Plane());
        else if (mesh == "Blob")
            c.SetMesh(MeshRef::Named("Blob"));
        else
            r.Error("mesh", "\"" + mesh + "\" is not one of Box, Sphere, Capsule, Plane, Blob");
    }
    std::string material;
    if (r.String("material", material)) {
        // Has is asked before Get so that an unknown name takes the error branch and leaves the
        // current material in place.
        if (MaterialPtr m = MaterialLibrary::Has(material) ? MaterialLibrary::Get(material) : nullptr)
            c.SetMaterial(m);
        else
            r.Error("material", "no material \"" + material + "\"");
    }
    // Starts from the colour of the material just assigned, or white when there is none. The
    // transparent step below uses the same variable, so a block that gives no color still keeps
    // the material's colour when it turns transparent.
    Color color = c.SharedMaterial() ? c.SharedMaterial()->GetColor() : Color::White();
    if (r.Color("color", color)) {
        // A colour of its own: a material that only this renderer (and its copies) holds.
        MaterialPtr m = Material::Make(c.SharedMaterial() ? c.SharedMaterial()->Name() : "Content", color);
        c.SetMaterial(m);
    }
    bool transparent = false;
    if (r.Bool("transparent", transparent) && transparent) {
        // The mode is set on a newly made material, never on the one the renderer holds, because
        // that one may come from the library and be shared with other renderers. A value of false
        // changes nothing here.
        MaterialPtr m = Material::Make("Content", color);
        m->SetMode(Material::Blend::Transparent);
        c.SetMaterial(m);
    }
}

// Reads what the box, sphere, capsule and character controller readers share. Their shapes differ,
// so each reads its own center and sizes after this call.
void ReadCollider(Collider& c, ContentReader& r) {
    r.Bool("isTrigger", c.isTrigger);
}

} // namespace

// Stores one function per type name; none of them runs here. Each runs later, when an object that
// carries that component is built, and works on the component already there or a new one. Values
// kept behind a setter are read into a local that starts with the current value, and the setter is
// called only when the reader reports one, so an override that gives a single field leaves the
// others alone.
void RegisterEngineContent() {
    RegisterComponentReader("MeshRenderer", [](SceneObject& o, ContentReader& r) {
        ReadRenderer(GetOrAddComponent<MeshRenderer>(o), r);
    });
    RegisterComponentReader("SkinnedMeshRenderer", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<SkinnedMeshRenderer>(o);
        ReadRenderer(c, r);
        ObjectRef bone;
        if (r.Object("rootBone", bone)) c.SetRootBone(bone);
    });
    RegisterComponentReader("BoxCollider", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<BoxCollider>(o);
        ReadCollider(c, r);
        // The last argument picks the limits the value is held to: positions use Coordinate and
        // collider sizes use Extent. Keep the two apart when adding fields.
        r.Vec3("center", c.center, Bounds::Coordinate());
        r.Vec3("size", c.size, Bounds::Extent());
    });
    RegisterComponentReader("SphereCollider", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<SphereCollider>(o);
        ReadCollider(c, r);
        r.Vec3("center", c.center, Bounds::Coordinate());
        r.Float("radius", c.radius, Bounds::Extent());
    });
    RegisterComponentReader("CapsuleCollider", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<CapsuleCollider>(o);
        ReadCollider(c, r);
        r.Vec3("center", c.center, Bounds::Coordinate());
        r.Float("radius", c.radius, Bounds::Extent());
        r.Float("height", c.height, Bounds::Extent());
    });
    RegisterComponentReader("CharacterController", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<CharacterController>(o);
        ReadCollider(c, r);
        r.Vec3("center", c.center, Bounds::Coordinate());
        r.Float("radius", c.radius, Bounds::Extent());
        r.Float("height", c.height, Bounds::Extent());
        // These two are read with the Length limits, unlike the radius and height above, which use
        // Extent.
        r.Float("stepOffset", c.stepOffset, Bounds::Length());
        r.Float("skinWidth", c.skinWidth, Bounds::Length());
    });
    RegisterComponentReader("Rigidbody", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Rigidbody>(o);
        r.Float("mass", c.mass);
        r.Bool("useGravity", c.useGravity);
        r.Bool("isKinematic", c.isKinematic);
    });
    RegisterComponentReader("NavMeshAgent", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<NavMeshAgent>(o);
        float speed = c.Speed();
        if (r.Float("speed", speed)) c.SetSpeed(speed);
        r.Float("acceleration", c.acceleration);
        r.Float("angularSpeed", c.angularSpeed);
        r.Float("stoppingDistance", c.stoppingDistance);
        r.Float("radius", c.radius, Bounds::Length());
        r.Float("height", c.height, Bounds::Length());
        r.Float("baseOffset", c.baseOffset, Bounds::Coordinate());
        r.Bool("updateRotation", c.updateRotation);
    });
    RegisterComponentReader("NavGeometry", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<NavGeometry>(o);
        r.Enum("kind", c.kind,
               {{"Walkable", NavGeometryKind::Walkable}, {"Obstacle", NavGeometryKind::Obstacle}});
        r.Vec3("size", c.size, Bounds::Length());
        r.Vec3("center", c.center, Bounds::Coordinate());
    });
    RegisterComponentReader("Animator", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Animator>(o);
        std::string controller;
        if (r.String("controller", controller, Need::Required)) {
            // ContentAnimator logs a failed load once per name, while this error comes up for each
            // component that asks for it, and so shows where the bad name is used. The Animator
            // then keeps the controller it had.
            if (auto ctrl = ContentAnimator(controller))
                c.SetController(ctrl);
            else
                r.Error("controller", "no animator controller \"" + controller + "\"");
        }
        float speed = c.Speed();
        if (r.Float("speed", speed)) c.SetSpeed(speed);
    });
    RegisterComponentReader("ClipPlayer", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<ClipPlayer>(o);
        // Clips are completed in this local list first, because the component receives them as
        // const shared objects that can't be changed afterwards.
        std::vector<AnimationClip> clips;
        r.Records<AnimationClip>("clips", clips, [](ContentReader& cr, AnimationClip& clip) {
            cr.String("name", clip.name, Need::Required);
            cr.Float("length", clip.length);
            cr.Bool("loop", clip.loop);
            // Taken as raw JSON because the keys are property names chosen by the content, not a
            // fixed set of fields. For example {"x": [[0, 1], [2, 5]]} gives curve x the keys (0,
            // 1) and (2, 5).
            if (const nlohmann::json* curves = cr.Raw("curves")) {
                if (!curves->is_object()) {
                    cr.Error("curves", "expected an object of property: [[time, value], ...]");
                } else {
                    // An explicit iterator is used because a plain range loop over a JSON object
                    // yields only the values, and the property name is needed too.
                    for (auto it = curves->begin(); it != curves->end(); ++it) {
                        std::vector<ClipKey> keys;
                        // The flag also stops the key loop at the first bad entry. With [[0, 1],
                        // [2]] the first key is stored, the second fails the size test, and the
                        // whole curve is reported and dropped, never added in part. An empty array
                        // passes and gives a curve without keys. Other curves of the clip are
                        // still read.
                        bool ok = it->is_array();
                        for (size_t k = 0; ok && k < it->size(); ++k) {
                            const auto& key = (*it)[k];
                            // The tests run left to right and each guards the next: the size is
                            // known before key[0] and key[1] are indexed, and both are known to be
                            // numbers before get<float>, which would throw on another type.
                            ok =
                                key.is_array() && key.size() == 2 && key[0].is_number() && key[1].is_number();
                            if (ok) keys.push_back({key[0].get<float>(), key[1].get<float>()});
                        }
                        if (!ok)
                            cr.Error("curves." + it.key(), "expected [[time, value], ...]");
                        else
                            clip.Curve(it.key(), std::move(keys));
                    }
                }
            }
            std::vector<ClipEvent> events;
            cr.Records<ClipEvent>("events", events, [](ContentReader& er, ClipEvent& e) {
                er.Float("time", e.time);
                er.String("operation", e.operation, Need::Required);
            });
            clip.events = std::move(events);
        });
        // A clip without a name is left out. The name is tested before the move, which empties the
        // clip.
        for (auto& clip : clips)
            if (!clip.name.empty()) c.AddClip(std::make_shared<const AnimationClip>(std::move(clip)));
        std::string def;
        // Read after the clips are added, so the default can name a clip from this same block.
        if (r.String("default", def)) c.SetDefaultClip(def);
        r.Bool("playAutomatically", c.playAutomatically);
    });
    RegisterComponentReader("Camera", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Camera>(o);
        float fov = c.FieldOfView();
        if (r.Float("fieldOfView", fov)) c.SetFieldOfView(fov);
        float nearClip = c.NearClip(), farClip = c.FarClip();
        // Both fields are read into their own flags before the test; joining the calls with ||
        // would skip "far" whenever "near" is present. The setter takes both planes, so if only
        // one is given the other is passed back at its current value.
        const bool n = r.Float("near", nearClip);
        const bool f = r.Float("far", farClip);
        if (n || f) c.SetClipPlanes(nearClip, farClip);
        bool main = c.IsFlaggedMain();
        if (r.Bool("main", main)) c.SetMain(main);
        Color bg = c.BackgroundColor();
        if (r.Color("background", bg)) c.SetBackgroundColor(bg);
    });
    RegisterComponentReader("AudioSource", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<AudioSource>(o);
        std::string clip;
        if (r.String("clip", clip)) c.SetClip(AudioClipLibrary::Get(clip));
        float volume = c.Volume();
        if (r.Float("volume", volume)) c.SetVolume(volume);
        bool loop = c.Loop();
        if (r.Bool("loop", loop)) c.SetLoop(loop);
        bool awake = c.PlayOnAwake();
        if (r.Bool("playOnAwake", awake)) c.SetPlayOnAwake(awake);
    });
    RegisterComponentReader("Image", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Image>(o);
        r.String("sprite", c.sprite);
        r.Color("color", c.color);
        // "type" names the component, so the image's own type is "imageType";
        // a fill method alone makes a Filled image.
        if (r.Has("fillMethod")) c.type = Image::Type::Filled;
        // Read after the fillMethod check so that an explicit type wins: fillMethod "Radial360"
        // with imageType "Simple" ends as Simple.
        r.Enum("imageType", c.type, {{"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled}});
        r.Enum("fillMethod", c.fillMethod,
               {{"Horizontal", Image::FillMethod::Horizontal},
                {"Vertical", Image::FillMethod::Vertical},
                {"Radial360", Image::FillMethod::Radial360}});
        r.Int("fillOrigin", c.fillOrigin);
        float fill = c.FillAmount();
        if (r.Float("fill", fill)) c.SetFillAmount(fill);
        r.Bool("raycastTarget", c.raycastTarget);
    });
    RegisterComponentReader("Text", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Text>(o);
        r.String("text", c.text);
        r.Float("fontSize", c.fontSize);
        r.Color("color", c.color);
        r.Enum("alignment", c.alignment,
               {{"Left", Text::Alignment::Left},
                {"Center", Text::Alignment::Center},
                {"Right", Text::Alignment::Right}});
    });
    RegisterComponentReader("RectTransform", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<RectTransform>(o);
        r.Vec2("anchorMin", c.anchorMin);
        r.Vec2("anchorMax", c.anchorMax);
        r.Vec2("pivot", c.pivot);
        r.Vec2("anchoredPosition", c.anchoredPosition);
        r.Vec2("sizeDelta", c.sizeDelta);
    });
    RegisterComponentReader("Canvas", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Canvas>(o);
        r.Vec2("referenceResolution", c.referenceResolution);
        r.Int("sortingOrder", c.sortingOrder);
    });
    RegisterComponentReader("Panel", [](SceneObject& o, ContentReader& r) {
        (void)r;
        // There are no fields to read; naming the type in the file is enough to add the component.
        GetOrAddComponent<Panel>(o);
    });
    RegisterComponentReader("Button", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Button>(o);
        r.Bool("interactable", c.interactable);
        // What a click calls, in order: an operation of a component (by type)
        // on the object `target` names, the button's own by default. Resolved
        // once the file is built, since the component may come later in it.
        struct Call {
            platform::ObjectRef target;
            std::string component, operation, field;
        };
        std::vector<Call> calls;
        r.Records<Call>("onClick", calls, [&o](ContentReader& cr, Call& call) {
            // The default is set only when the key is absent, so a target that is given but can't
            // be found is not quietly replaced by the button's own object.
            if (!cr.Has("target")) call.target = o;
            cr.Object("target", call.target);
            cr.String("component", call.component, Need::Required);
            cr.String("operation", call.operation, Need::Required);
            // Kept for the deferred step, which reports a missing component after this record's
            // reader is gone.
            call.field = cr.Path();
        });
        // The deferred function outlives this call, so it must not capture r, o or c. It takes the
        // file, a Ref to the button and a copy of the calls; the file is held by plain pointer and
        // has to stay alive until its deferred work has run.
        ContentFile* file = &r.File();
        platform::Ref<Button> button(c);
        file->Defer([file, button, calls] {
            for (const Call& call : calls) {
                SceneObject* target = call.target.Get();
                // Incomplete calls are skipped one by one, so the remaining calls of the same
                // button are still connected.
                if (!target || call.component.empty() || call.operation.empty()) continue;
                Component* found = nullptr;
                for (const auto& component : target->Components())
                    if (component && call.component == component->TypeName()) {
                        // The first component whose type name is exactly equal is used. If the
                        // object has two of that type, the later one can't be reached from here.
                        found = component.get();
                        break;
                    }
                if (!found) {
                    file->Error(call.field + ".component",
                                "\"" + target->Name() + "\" has no " + call.component + " component");
                    continue;
                }
                // The button is looked up again through the Ref, and nothing is added if it no
                // longer exists. Targets are added in the order of the onClick list.
                if (Button* b = button.Get()) b->AddTarget(*found, call.operation);
            }
        });
    });
    RegisterComponentReader("Joystick", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Joystick>(o);
        r.Float("radius", c.radius);
        r.Ref("background", c.background);
        r.Ref("handle", c.handle);
    });
    RegisterComponentReader("LayoutGroup", [](SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<LayoutGroup>(o);
        r.Enum("direction", c.direction,
               {{"Row", LayoutGroup::Direction::Row}, {"Column", LayoutGroup::Direction::Column}});
        r.Float("spacing", c.spacing);
        r.Float("paddingStart", c.paddingStart);
    });
}

} // namespace giants
