/*
 * Collects what a button triggers and runs it on a click: Click works through the targets by
 * operation name, then through the listeners.
 */
#include "platform/ui/Button.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace platform {

void Button::AddTarget(Component& target, std::string operation) {
    targets_.push_back({Ref<Component>(target), std::move(operation)});
}

void Button::AddListener(std::function<void()> listener) {
    // An empty function is dropped here, because calling one in Click would throw.
    if (listener) listeners_.push_back(std::move(listener));
}

void Button::ClearTargets() {
    targets_.clear();
    listeners_.clear();
}

int Button::Click() {
    ++clicks_;
    int calls = 0;
    // Copies: a target may change this button's targets or destroy its object.
    const auto targets = targets_;
    const auto listeners = listeners_;
    // The name is copied too, and nothing after this line may touch a member. With one target
    // gone, one that succeeds and one listener, the result is 2.
    const std::string name = Object().Name();
    for (const ButtonTarget& t : targets) {
        Component* c = t.target.Get();
        if (!c) {
            Log::Error("button \"" + name + "\": the target of \"" + t.operation + "\" no longer exists");
            continue;
        }
        if (c->CallOperation(t.operation))
            ++calls;
        else
            Log::Error("button \"" + name + "\": " + c->TypeName() + " has no operation named \"" +
                       t.operation + "\"");
    }
    for (const auto& l : listeners) {
        l();
        ++calls;
    }
    return calls;
}

} // namespace platform
