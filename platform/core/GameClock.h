#pragma once
// When something waiting on the game clock is due.
//
// The clock is a double sum of float frame deltas, and a float delta is not
// the decimal it stands for: 0.02f is 0.0199999995..., so 100 frames of it
// make 1.99999995 s, not 2. Compared exactly, a 2 s wait at that delta would
// land one frame late. Every due time (timed waits, delayed destruction,
// delayed calls, RunFor) therefore comes from DueAt, which allows for the
// float rounding of the deltas (and of a float delay) over the wait, and
// nothing more: far below any real frame delta, so nothing lands early.

namespace platform {

class GameClock {
public:
    /// The clock value from which something started at `clock` and waiting
    /// `seconds` (> 0) is due: the first frame whose clock is at least this.
    static double DueAt(double clock, double seconds) {
        // 2^-23: a float delta (and a float delay) is off by at most 2^-24 of
        // itself; 1e-6 s covers the rounding of the double sum itself.
        return clock + seconds - (1e-6 + seconds * 0x1p-23);
    }
};

} // namespace platform
