#pragma once
// FrameWatch: times the frames a test steps while hostile servers keep the
// request threads busy, so the test can say the frame loop stayed responsive.
//
// Frame() runs one step through the given function and keeps the longest
// step seen, in the main thread's own processor time and in wall time; the
// pauses a test makes between frames (to let workers run) are not counted.
// The frame's work is judged by its processor time: on a busy machine (a test
// run beside others on two cores) the scheduler may hold the thread back for
// a while mid-frame, which is no work of the frame's. Wall time still catches
// a frame that waits on the request threads: it may be at most ten budgets.
// Plain value type, main thread only.

#include <algorithm>
#include <chrono>
#include <ctime>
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
        const std::chrono::microseconds cpuStart = ThreadTime();
        step();
        const auto took = std::chrono::steady_clock::now() - start;
        longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::microseconds>(took));
        longestCpu_ = std::max(longestCpu_, ThreadTime() - cpuStart);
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
    /// The longest frame in the main thread's processor time.
    std::chrono::microseconds LongestWork() const {
        return longestCpu_;
    }
    /// True when no frame worked longer than kFrameBudget, nor waited past ten of them.
    bool Responsive() const {
        // The sanitizers make every allocation and check several times dearer; the
        // plain builds hold the frame to the budget itself.
        const auto budget = kUnderSanitizer ? 3 * kFrameBudget : kFrameBudget;
        return longestCpu_ <= budget && longest_ <= 10 * budget;
    }

private:
    static std::chrono::microseconds ThreadTime() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::microseconds(static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000);
    }

    std::chrono::microseconds longest_{0};
    std::chrono::microseconds longestCpu_{0};
    int frames_ = 0;
};

} // namespace testing_support
