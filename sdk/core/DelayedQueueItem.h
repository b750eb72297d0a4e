#pragma once
// DelayedQueueItem: one action of the loom's delayed queue and its due time.

#include <functional>

struct DelayedQueueItem {
    /// Due time on the game clock, in seconds (double: a float loses whole
    /// frames once the clock runs into hours).
    double time = 0.0;
    /// What to run.
    std::function<void()> action;
};
