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

namespace platform {

std::string ObjectPath(const SceneObject& object) {
    std::string path = object.Name();
    for (const SceneObject* p = object.Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

UISystem& UISystem::Install(World& world) {
    InputSystem::Install(world);
    return world.GetOrAddSystem<UISystem>();
}

void UISystem::Add(Canvas& canvas) {
    Ref<Canvas> r(canvas);
    for (const auto& c : canvases_)
        if (c.SameTarget(r)) return;
    canvases_.push_back(r);
}

void UISystem::Remove(Canvas& canvas) {
    Ref<Canvas> r(canvas);
    canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                   [&](const Ref<Canvas>& c) { return c.SameTarget(r) || !c; }),
                    canvases_.end());
}

std::vector<Canvas*> UISystem::Canvases() const {
    std::vector<Canvas*> out;
    for (const auto& r : canvases_)
        if (Canvas* c = r.Get(); c && c->IsActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void UISystem::Walk(const std::function<void(SceneObject&, Canvas&)>& visit) const {
    for (Canvas* canvas : Canvases()) {
        std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
            if (!o.ActiveInHierarchy()) return;
            visit(o, *canvas);
            for (SceneObject* child : o.Children())
                walk(*child);
        };
        walk(canvas->Object());
    }
}

namespace {

// The fade of clips playing on the element and its ancestors: the product of
// their "alpha" curves (1 where a player has none).
float ClipAlpha(const SceneObject& o) {
    float alpha = 1.0f;
    for (const SceneObject* p = &o; p; p = p->Parent())
        for (const ClipPlayer* c : p->GetComponents<ClipPlayer>())
            if (c->IsActiveAndEnabled()) alpha *= c->Value("alpha", 1.0f);
    return alpha;
}

} // namespace

void UISystem::Visit(const std::function<void(const UIDrawItem&)>& visit) const {
    Walk([&](SceneObject& o, Canvas& canvas) {
        const RectTransform* rt = o.GetComponent<RectTransform>();
        const float scale = canvas.ScaleFactor();
        const UIRect rect = rt ? rt->CanvasRect().Scaled(scale) : canvas.Rect().Scaled(scale);
        // What every element's item carries: which object, where, its colour and fade.
        const auto base = [&](UIDrawItem::Kind kind, const auto& color) {
            UIDrawItem item;
            item.kind = kind;
            item.object = o.Id();
            item.path = ObjectPath(o);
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
            item.fill = image->type == Image::Type::Filled ? image->DrawFillAmount() : 1.0f;
            visit(item);
        }
        if (const Text* text = o.GetComponent<Text>(); text && text->IsActiveAndEnabled()) {
            UIDrawItem item = base(UIDrawItem::Kind::Text, text->color);
            item.text = text->text;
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
    SceneObject* top = nullptr;
    Walk([&](SceneObject& o, Canvas&) {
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
        if (Button* b = o->GetComponent<Button>(); b && b->IsActiveAndEnabled())
            return b->interactable ? b : nullptr;
        if (Joystick* j = o->GetComponent<Joystick>(); j && j->IsActiveAndEnabled()) return j;
    }
    return nullptr;
}

UISystem::ButtonLookup UISystem::FindButton(World& world, std::string_view name) const {
    ButtonLookup result;
    const auto matches = [&](const SceneObject& o) {
        if (o.Name() == name) return true;
        const std::string path = ObjectPath(o);
        if (path == name) return true;
        return path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
               path[path.size() - name.size() - 1] == '/';
    };
    // Visible ones in drawing order first, so the button a person sees is the one pressed.
    Walk([&](SceneObject& o, Canvas&) {
        if (result.button) return;
        if (Button* b = o.GetComponent<Button>(); b && b->IsPressable() && matches(o)) result.button = b;
    });
    if (result.button) return result;
    for (SceneObject* o : world.Objects())
        if (o->GetComponent<Button>() && matches(*o)) result.hidden = true;
    return result;
}

Joystick* UISystem::FindJoystick() const {
    Joystick* found = nullptr;
    Walk([&](SceneObject& o, Canvas&) {
        if (found) return;
        if (Joystick* j = o.GetComponent<Joystick>(); j && j->IsActiveAndEnabled()) found = j;
    });
    return found;
}

namespace {

Vec2 ToCanvas(const Component& c, Vec2 pixels) {
    const RectTransform* rt = c.Object().GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
    return canvas ? canvas->ScreenToCanvas(pixels) : pixels;
}

} // namespace

void UISystem::PointerDown(Vec2 pixels) {
    pressed_ = Ref<Component>(HitTest(pixels));
    if (auto* j = dynamic_cast<Joystick*>(pressed_.Get())) j->PointerDown(ToCanvas(*j, pixels));
}

void UISystem::PointerMove(Vec2 pixels) {
    if (auto* j = dynamic_cast<Joystick*>(pressed_.Get()); j && j->IsPressed()) j->Drag(ToCanvas(*j, pixels));
}

void UISystem::PointerUp(Vec2 pixels) {
    Component* pressed = pressed_.Get();
    pressed_.Reset();
    if (auto* j = dynamic_cast<Joystick*>(pressed)) {
        j->PointerUp();
        return;
    }
    auto* b = dynamic_cast<Button*>(pressed);
    if (b && b->IsPressable() && HitTest(pixels) == b) b->Click();
}

void UISystem::SampleInput(World& world) {
    // Never added from here: the world's system list is being walked.
    InputSystem* input = world.GetSystem<InputSystem>();
    if (!input) return;
    input->EnsureSampled(world);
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
