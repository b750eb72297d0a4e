#pragma once
// UISystem: the retained-mode UI of a world: its canvases, pointer handling
// for buttons and the joystick, and the walk a renderer draws from.
//
// Pointer handling runs in the frame's input phase, right after the input
// system has sampled: the frame's pointer events are taken in order. A press
// hits the topmost element under it that takes the pointer (an Image with
// raycastTarget, a Text with raycastTarget, a Button or a Joystick zone) and
// goes to the control on that element or on its nearest ancestor: a Button
// (only if interactable) or a Joystick. So a picture or a panel background
// over a button keeps it from being pressed, and a label on a button presses
// the button. A Button is clicked when the press also comes up on it; a
// Joystick follows the pointer until it comes up. "Topmost" is the last in
// drawing order: canvases by sortingOrder then creation, and within a canvas
// depth first, later siblings on top. Visible means the object is active in
// the hierarchy and the component enabled. Main thread only.
//
// Install() adds the input system too; install both when the world is made,
// before any frame runs (systems must not be added while a frame walks them).

#include "platform/core/FrameSystem.h"
#include "platform/core/Ref.h"
#include "platform/ui/UIDrawItem.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Button;
class Canvas;
class Joystick;
class SceneObject;

/// "Root/Child/Grandchild": an object's names from its root down, unique in its world.
/// Siblings that share a name (entries copied from one template) are told apart
/// by their place among the siblings of that name, in child order (creation
/// order for roots), counting inactive ones: the first keeps the bare name, the
/// second is "Entry(Clone)#2", the third "Entry(Clone)#3". A path names the
/// object while its earlier namesakes stay; destroying the first renames the rest.
std::string ObjectPath(const SceneObject& object);
/// ObjectPath of every object in the world's scenes, computed in one walk.
std::unordered_map<const SceneObject*, std::string> ObjectPaths(const World& world);

class UISystem : public FrameSystem {
public:
    /// The world's UI system, added if missing.
    static UISystem& Install(World& world);

    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);
    /// Enabled canvases in drawing order.
    std::vector<Canvas*> Canvases() const;

    void SampleInput(World& world) override;

    /// Calls `visit` for every visible image and text, back to front.
    void Visit(const std::function<void(const UIDrawItem&)>& visit) const;
    /// The same as a list.
    std::vector<UIDrawItem> DrawList() const;

    /// The topmost visible element under a screen point that takes the pointer, or null.
    SceneObject* RaycastTop(Vec2 pixels) const;
    /// The Button or Joystick a press at that point goes to, or null (nothing there,
    /// covered by an element without a control, or a button that is not interactable).
    Component* HitTest(Vec2 pixels) const;

    /// The result of looking a control up by name.
    struct ButtonLookup {
        Button* button = nullptr; ///< the top-most visible, interactable button of that name
        bool hidden = false;      ///< no visible one, but a hidden (or not interactable) one exists
    };
    /// A button whose object name, control name (Button::controlName), whole path or path end
    /// ("HUD/Start", "List/Entry(Clone)#2", see ObjectPath) is `name`. Of several visible,
    /// interactable matches the top-most (last in drawing order) is the one.
    ButtonLookup FindButton(World& world, std::string_view name) const;
    /// The first visible joystick, or null.
    Joystick* FindJoystick() const;

private:
    void PointerDown(Vec2 pixels);
    void PointerMove(Vec2 pixels);
    void PointerUp(Vec2 pixels);
    /// Every visible object of every canvas in drawing order, with its ObjectPath.
    void Walk(const std::function<void(SceneObject&, Canvas&, const std::string& path)>& visit) const;

    std::vector<Ref<Canvas>> canvases_;
    Ref<Component> pressed_; // the Button or Joystick the current press went to
};

} // namespace platform
