#pragma once
// Button: a control that is clicked by a press that goes down and comes up on it.
//
// A click calls, in order, every target (a component and the name of one of
// its operations, run through CallOperation) and then every listener. Targets
// are Refs, so a copied template's buttons call the copy's components; a
// target that is gone or does not know the operation logs one error line and
// the others still run. Listeners are plain functions and are copied as they
// are. Only a button that is visible (object active in the hierarchy,
// component enabled) and interactable can be pressed; the UISystem does the
// hit-testing.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A component and one of its operation names, called on click.
struct ButtonTarget {
    Ref<Component> target;
    std::string operation;
};

class Button : public Component {
    GIANTS_COMPONENT(Button)
public:
    bool interactable = true;
    /// Another name a scripted `press` finds this button by (a control name the
    /// game registers, such as "Fire" for a button object named "ShootButton");
    /// empty: none. The object's name and path keep working.
    std::string controlName;

    /// Adds a click target: `operation` of `target`.
    void AddTarget(Component& target, std::string operation);
    /// Adds a function called on click.
    void AddListener(std::function<void()> listener);
    const std::vector<ButtonTarget>& Targets() const { return targets_; }
    void ClearTargets();

    /// Can be pressed now: visible and interactable.
    bool IsPressable() const { return interactable && IsActiveAndEnabled(); }
    /// Runs the click (targets, then listeners). Returns the number of calls that ran.
    int Click();
    /// Clicks so far (reports, tests).
    int ClickCount() const { return clicks_; }

private:
    std::vector<ButtonTarget> targets_;
    std::vector<std::function<void()>> listeners_;
    int clicks_ = 0;
};

} // namespace platform
