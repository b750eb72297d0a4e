#pragma once
// FrameWatch: times the frames a test steps while hostile servers keep the
// request threads busy, so the test can say the frame loop stayed responsive.
//
// Frame() runs one step through the given function and keeps the longest
// step seen; the pauses a test makes between frames (to let workers run) are
// not counted. Plain value type, main thread only.

#include <algorithm>
#include <chrono>
#include <thread>

namespace testing_support {

class FrameWatch {
public:
    /// The longest frame the loop may take while requests run.
    static constexpr std::chrono::milliseconds kFrameBudget{50};
    /// True in the sanitizer builds, where every allocation and free costs several times as
    /// much: frames that hand megabytes of readable reply over are held to the budget only in
    /// the plain builds. The hostile cases are held to it in every build.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    static constexpr bool kUnderSanitizer = true;
#else
    static constexpr bool kUnderSanitizer = false;
#endif

    /// Runs `step` as one frame and records how long it took.
    template <class Step>
    void Frame(Step&& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto took = std::chrono::steady_clock::now() - start;
        longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::microseconds>(took));
        ++frames_;
    }
    /// Steps frames through `step` (1 ms apart) until `done()` holds or `maxFrames` ran; true when it held.
    template <class Step, class Done>
    bool Until(Step&& step, Done&& done, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(step);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    /// Steps `frames` frames, 1 ms apart.
    template <class Step>
    void For(Step&& step, int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame(step);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::chrono::microseconds Longest() const {
        return longest_;
    }
    int Frames() const {
        return frames_;
    }
    /// True when no frame took longer than kFrameBudget.
    bool Responsive() const {
        // The sanitizers make every allocation and check several times dearer; the
        // plain builds hold the frame to the budget itself.
        return longest_ <= (kUnderSanitizer ? 3 * kFrameBudget : kFrameBudget);
    }

private:
    std::chrono::microseconds longest_{0};
    int frames_ = 0;
};

} // namespace testing_support
