#pragma once
// ScriptedInput: an input source that delivers events at given frames, so a
// test or a headless run presses the same pointer and keys a person would.

#include "platform/input/InputEvent.h"
#include "platform/input/InputSource.h"

#include <cstdint>
#include <map>
#include <vector>

namespace platform {

class ScriptedInput : public InputSource {
public:
    /// Delivers `event` when frame `frame` samples input (frames count from 1).
    void At(std::uint64_t frame, const InputEvent& event) { events_[frame].push_back(event); }
    /// A tap: down at `frame`, up at the next frame, both at `position`.
    void Tap(std::uint64_t frame, Vec2 position);
    /// Events not yet delivered.
    size_t Pending() const;

    void Poll(std::uint64_t frame, std::vector<InputEvent>& out) override;

private:
    std::map<std::uint64_t, std::vector<InputEvent>> events_;
};

} // namespace platform
