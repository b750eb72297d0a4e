#pragma once
// InputSource: something that produces input events when the frame samples
// input (a script, a replay). Polled by the InputSystem once per frame.

#include "platform/input/InputEvent.h"

#include <cstdint>
#include <vector>

namespace platform {

class InputSource {
public:
    virtual ~InputSource() = default;
    /// Appends the events that arrived for frame `frame` (World::Time().frameCount).
    virtual void Poll(std::uint64_t frame, std::vector<InputEvent>& out) = 0;
};

} // namespace platform
