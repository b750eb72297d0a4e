/*
 * Walks the active objects of the enabled canvases in drawing order and routes pointer events to
 * buttons and joysticks. Walk() is the shared base: Visit() turns its objects into draw items,
 * RaycastTop() keeps the last hit, and FindButton() and FindJoystick() search with it.
 * SampleInput() feeds the frame's events to PointerDown(), PointerMove() and PointerUp(), which
 * share pressed_, the control that took the press. Drawing and hit testing use the same order, so
 * of overlapping pointer targets the one drawn last gets the press.
 */
#include "platform/ui/UISystem.h"

#include "platform/animation/ClipPlayer.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <unordered_map>

namespace platform {

namespace {

// The object's name with its place among the earlier siblings of that name ("Entry(Clone)#2").
std::string Segment(const SceneObject& object, const std::vector<SceneObject*>& siblings) {
    // Among siblings A, B, A, A the places of the A's are 1, 2 and 3, which gives "A", "A#2" and
    // "A#3".
    int place = 1;
    for (const SceneObject* s : siblings) {
        if (s == &object) break;
        if (s->Name() == object.Name()) ++place;
    }
    return place == 1 ? object.Name() : object.Name() + "#" + std::to_string(place);
}

std::string OwnSegment(const SceneObject& object) {
    if (const SceneObject* parent = object.Parent()) return Segment(object, parent->Children());
    if (object.IsTemplate()) return object.Name(); // templates stand alone, outside the scenes' roots
    return Segment(object, object.GetWorld().RootObjects());
}

} // namespace

std::string ObjectPath(const SceneObject& object) {
    // Built from the object upwards, each ancestor put in front. ObjectPaths() goes downwards
    // instead and builds each prefix once.
    std::string path = OwnSegment(object);
    for (const SceneObject* p = object.Parent(); p; p = p->Parent())
        path = OwnSegment(*p) + "/" + path;
    return path;
}

std::unordered_map<const SceneObject*, std::string> ObjectPaths(const World& world) {
    std::unordered_map<const SceneObject*, std::string> paths;
    // A std::function rather than auto, because the lambda calls itself through this variable.
    std::function<void(const std::vector<SceneObject*>&, const std::string&)> add =
        [&](const std::vector<SceneObject*>& siblings, const std::string& prefix) {
            for (const SceneObject* o : siblings) {
                // The prefix is empty for roots and ends in "/" below them, so no separator is
                // added here.
                const std::string path = prefix + Segment(*o, siblings);
                add(o->Children(), path + "/");
                paths.emplace(o, path);
            }
        };
    add(world.RootObjects(), "");
    return paths;
}

UISystem& UISystem::Install(World& world) {
    // Without an InputSystem in the world, SampleInput() returns at once and no pointer event
    // arrives.
    InputSystem::Install(world);
    return world.GetOrAddSystem<UISystem>();
}

void UISystem::Add(Canvas& canvas) {
    Ref<Canvas> r(canvas);
    // A canvas added again keeps its first place in the list, and that place breaks ties in
    // Canvases().
    for (const auto& c : canvases_)
        if (c.SameTarget(r)) return;
    canvases_.push_back(r);
}

void UISystem::Remove(Canvas& canvas) {
    Ref<Canvas> r(canvas);
    // Entries that no longer lead to a canvas are dropped along with the one asked for.
    canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                   [&](const Ref<Canvas>& c) { return c.SameTarget(r) || !c; }),
                    canvases_.end());
}

std::vector<Canvas*> UISystem::Canvases() const {
    std::vector<Canvas*> out;
    for (const auto& r : canvases_)
        if (Canvas* c = r.Get(); c && c->IsActiveAndEnabled()) out.push_back(c);
    // The sort has to be stable: canvases with equal sortingOrder stay in the order they were
    // added.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void UISystem::Walk(const std::function<void(SceneObject&, Canvas&, const std::string&)>& visit) const {
    for (Canvas* canvas : Canvases()) {
        // Paths are built on the way down, so a frame's walk never searches the scene's roots again.
        std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o,
                                                                         const std::string& path) {
            // Ends the descent, so everything below an inactive object is skipped too.
            if (!o.ActiveInHierarchy()) return;
            visit(o, *canvas, path);
            // The loop runs over its own copy of the list, taken after visit(o) has returned.
            const std::vector<SceneObject*> children = o.Children();
            for (SceneObject* child : children)
                walk(*child, path + "/" + Segment(*child, children));
        };
        // The canvas may sit below other objects, so the walk starts from its full path.
        walk(canvas->Object(), ObjectPath(canvas->Object()));
    }
}

namespace {

// The fade of clips playing on the element and its ancestors: the product of
// their "alpha" curves (1 where a player has none).
float ClipAlpha(const SceneObject& o) {
    // Disabled players are passed over. A value of 0.5 on the element and 0.5 on its parent give
    // 0.25.
    float alpha = 1.0f;
    for (const SceneObject* p = &o; p; p = p->Parent())
        for (const ClipPlayer* c : p->GetComponents<ClipPlayer>())
            if (c->IsActiveAndEnabled()) alpha *= c->Value("alpha", 1.0f);
    return alpha;
}

} // namespace

void UISystem::Visit(const std::function<void(const UIDrawItem&)>& visit) const {
    Walk([&](SceneObject& o, Canvas& canvas, const std::string& path) {
        const RectTransform* rt = o.GetComponent<RectTransform>();
        const float scale = canvas.ScaleFactor();
        // An element without a RectTransform is given the whole canvas as its rectangle.
        const UIRect rect = rt ? rt->CanvasRect().Scaled(scale) : canvas.Rect().Scaled(scale);
        // What every element's item carries: which object, where, its colour and fade.
        const auto base = [&](UIDrawItem::Kind kind, const auto& color) {
            UIDrawItem item;
            item.kind = kind;
            item.object = o.Id();
            item.path = path;
            item.rect = rect;
            item.color = color;
            item.alpha = ClipAlpha(o);
            return item;
        };
        if (const Image* image = o.GetComponent<Image>(); image && image->IsActiveAndEnabled()) {
            UIDrawItem item = base(UIDrawItem::Kind::Image, image->color);
            item.sprite = image->sprite;
            item.imageType = image->type;
            item.fillMethod = image->fillMethod;
            item.fillOrigin = image->fillOrigin;
            // The fill amount counts for the Filled type alone; other types are passed on as full.
            item.fill = image->type == Image::Type::Filled ? image->DrawFillAmount() : 1.0f;
            visit(item);
        }
        // Comes after the image, so on an object with both the text is drawn over the picture.
        if (const Text* text = o.GetComponent<Text>(); text && text->IsActiveAndEnabled()) {
            UIDrawItem item = base(UIDrawItem::Kind::Text, text->color);
            item.text = text->text;
            // From canvas units to pixels: size 40 at scale 1.5 becomes 60.
            item.fontSize = text->fontSize * scale;
            item.alignment = text->alignment;
            visit(item);
        }
    });
}

std::vector<UIDrawItem> UISystem::DrawList() const {
    std::vector<UIDrawItem> out;
    Visit([&](const UIDrawItem& item) { out.push_back(item); });
    return out;
}

SceneObject* UISystem::RaycastTop(Vec2 pixels) const {
    // The walk runs back to front and each hit replaces the one before, so the topmost is left at
    // the end.
    SceneObject* top = nullptr;
    Walk([&](SceneObject& o, Canvas&, const std::string&) {
        const RectTransform* rt = o.GetComponent<RectTransform>();
        if (!rt) return;
        const Image* image = o.GetComponent<Image>();
        const Text* text = o.GetComponent<Text>();
        const Button* button = o.GetComponent<Button>();
        const Joystick* stick = o.GetComponent<Joystick>();
        const bool target = (image && image->raycastTarget && image->IsActiveAndEnabled()) ||
                            (text && text->raycastTarget && text->IsActiveAndEnabled()) ||
                            (button && button->IsActiveAndEnabled()) ||
                            (stick && stick->IsActiveAndEnabled());
        if (target && rt->ScreenRect().Contains(pixels)) top = &o;
    });
    return top;
}

Component* UISystem::HitTest(Vec2 pixels) const {
    // The press goes to the control on the topmost element or on its nearest ancestor.
    for (SceneObject* o = RaycastTop(pixels); o; o = o->Parent()) {
        // A button that is not interactable still uses up the press: the search ends with null
        // instead of going on to a joystick zone further up.
        if (Button* b = o->GetComponent<Button>(); b && b->IsActiveAndEnabled())
            return b->interactable ? b : nullptr;
        if (Joystick* j = o->GetComponent<Joystick>(); j && j->IsActiveAndEnabled()) return j;
    }
    return nullptr;
}

UISystem::ButtonLookup UISystem::FindButton(World& world, std::string_view name) const {
    ButtonLookup result;
    const auto matches = [&](const SceneObject& o, const Button& b, const std::string& path) {
        if (o.Name() == name || path == name) return true;
        if (!b.controlName.empty() && b.controlName == name) return true;
        // A path end has to start right after a "/": "HUD/Start" fits "Canvas/HUD/Start", but
        // "Start" does not fit the end of "Canvas/HUD/ReStart". The strict size test keeps the
        // index of that "/" from going below zero.
        return path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
               path[path.size() - name.size() - 1] == '/';
    };
    // The last match in drawing order lies on top: the one a person sees and taps.
    Walk([&](SceneObject& o, Canvas&, const std::string& path) {
        if (Button* b = o.GetComponent<Button>(); b && b->IsPressable() && matches(o, *b, path))
            result.button = b;
    });
    if (result.button) return result;
    // The walk found no pressable match, so from here a matching button in any state sets hidden.
    const auto paths = ObjectPaths(world);
    for (SceneObject* o : world.Objects()) {
        const Button* b = o->GetComponent<Button>();
        if (!b) continue;
        // ObjectPaths() starts from the root objects; an object it did not reach gets its path
        // built singly.
        const auto it = paths.find(o);
        if (matches(*o, *b, it != paths.end() ? it->second : ObjectPath(*o))) result.hidden = true;
    }
    return result;
}

Joystick* UISystem::FindJoystick() const {
    Joystick* found = nullptr;
    Walk([&](SceneObject& o, Canvas&, const std::string&) {
        // The walk cannot be stopped, so the remaining objects are passed over. The first match
        // wins here, while FindButton() takes the last.
        if (found) return;
        if (Joystick* j = o.GetComponent<Joystick>(); j && j->IsActiveAndEnabled()) found = j;
    });
    return found;
}

namespace {

// Without a RectTransform or a canvas above it, the point is passed on in pixels unchanged.
Vec2 ToCanvas(const Component& c, Vec2 pixels) {
    const RectTransform* rt = c.Object().GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
    return canvas ? canvas->ScreenToCanvas(pixels) : pixels;
}

} // namespace

void UISystem::PointerDown(Vec2 pixels) {
    // When no control is hit, pressed_ holds nothing, and the moves and the release that follow
    // have no effect.
    pressed_ = Ref<Component>(HitTest(pixels));
    if (auto* j = dynamic_cast<Joystick*>(pressed_.Get())) j->PointerDown(ToCanvas(*j, pixels));
}

void UISystem::PointerMove(Vec2 pixels) {
    // A joystick disabled while held has cleared its own press, so moves are held back from it
    // until a new press.
    if (auto* j = dynamic_cast<Joystick*>(pressed_.Get()); j && j->IsPressed()) j->Drag(ToCanvas(*j, pixels));
}

void UISystem::PointerUp(Vec2 pixels) {
    Component* pressed = pressed_.Get();
    // Cleared before Click() runs, so code set off by the click finds no press in progress.
    pressed_.Reset();
    if (auto* j = dynamic_cast<Joystick*>(pressed)) {
        // A joystick is released wherever the pointer comes up, with no hit test.
        j->PointerUp();
        return;
    }
    auto* b = dynamic_cast<Button*>(pressed);
    // Pressing a button, sliding off and letting go clicks nothing. IsPressable() is asked here
    // because the button's state can change while it is held.
    if (b && b->IsPressable() && HitTest(pixels) == b) b->Click();
}

void UISystem::SampleInput(World& world) {
    // Never added from here: the world's system list is being walked.
    InputSystem* input = world.GetSystem<InputSystem>();
    if (!input) return;
    input->EnsureSampled(world);
    // Taken in list order, so a press and a release within one frame still make a click.
    for (const InputEvent& e : input->FrameEvents()) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
            PointerDown(e.position);
            break;
        case InputEvent::Type::PointerMove:
            PointerMove(e.position);
            break;
        case InputEvent::Type::PointerUp:
            PointerUp(e.position);
            break;
        default:
            break;
        }
    }
}

} // namespace platform
