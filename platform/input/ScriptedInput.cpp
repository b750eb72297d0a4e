#include "platform/input/ScriptedInput.h"

namespace platform {

void ScriptedInput::Tap(std::uint64_t frame, Vec2 position) {
    At(frame, InputEvent::Down(position));
    At(frame + 1, InputEvent::Up(position));
}

size_t ScriptedInput::Pending() const {
    size_t n = 0;
    for (const auto& [frame, list] : events_)
        n += list.size();
    return n;
}

void ScriptedInput::Poll(std::uint64_t frame, std::vector<InputEvent>& out) {
    // Events of frames already gone (a source added late) are delivered now, in order.
    while (!events_.empty() && events_.begin()->first <= frame) {
        for (const InputEvent& e : events_.begin()->second)
            out.push_back(e);
        events_.erase(events_.begin());
    }
}

} // namespace platform
