#include "platform/app/ScriptControls.h"

#include <set>

namespace platform {
namespace {

struct State {
    std::set<std::string, std::less<>> known;   // every name ever drawn
    std::set<std::string, std::less<>> visible; // drawn in the last completed pass
    std::set<std::string, std::less<>> drawing; // drawn in the pass under way
    std::set<std::string, std::less<>> pressed; // presses waiting for their control
};

State& S() {
    static State state;
    return state;
}

} // namespace

void ScriptControls::BeginPass() {
    S().drawing.clear();
}

void ScriptControls::EndPass() {
    State& s = S();
    s.visible = s.drawing;
    // A press whose control vanished before it could act is dropped, as a tap
    // on a control that disappeared would be.
    for (auto it = s.pressed.begin(); it != s.pressed.end();)
        it = s.visible.count(*it) ? std::next(it) : s.pressed.erase(it);
}

void ScriptControls::Drawn(std::string_view name) {
    State& s = S();
    s.drawing.emplace(name);
    s.known.emplace(name);
}

bool ScriptControls::TakePress(std::string_view name) {
    State& s = S();
    auto it = s.pressed.find(name);
    if (it == s.pressed.end()) return false;
    s.pressed.erase(it);
    return true;
}

ScriptControls::PressResult ScriptControls::Press(std::string_view name) {
    State& s = S();
    if (s.visible.count(name)) {
        s.pressed.emplace(name);
        return PressResult::Queued;
    }
    return s.known.count(name) ? PressResult::Hidden : PressResult::Unknown;
}

bool ScriptControls::IsVisible(std::string_view name) {
    return S().visible.count(name) != 0;
}

void ScriptControls::Clear() {
    S() = State{};
}

} // namespace platform
