#pragma once
// LoomLock: the lock of one loom queue. Its holders only append to or swap a
// list, a few dozen instructions, so a waiter spins briefly (then yields)
// instead of sleeping in the kernel; under many producers this keeps
// queuing several times faster than a sleeping mutex. Not recursive.

#include <atomic>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

class LoomLock {
public:
    /// Takes the lock, spinning and then yielding while another thread holds
    /// it or a lock_first() caller is waiting.
    void lock() noexcept { Acquire(true); }
    /// Takes the lock ahead of the lock() callers that are waiting (the frame
    /// step, so the main thread does not queue behind many producers).
    void lock_first() noexcept {
        first_.store(true, std::memory_order_relaxed);
        Acquire(false);
        first_.store(false, std::memory_order_relaxed);
    }
    /// Releases the lock.
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    void Acquire(bool yieldToFirst) noexcept {
        // Test-and-test-and-set with exponential back-off: after a lost
        // race a waiter stays off the lock's line for a growing while, so
        // a release is not met by every waiter at once.
        unsigned backoff = 1;
        int rounds = 0;
        for (;;) {
            if (!(yieldToFirst && first_.load(std::memory_order_relaxed)) &&
                !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire))
                return;
            if (++rounds < kSpinRounds) {
                for (unsigned i = 0; i < backoff; ++i)
                    Pause();
                if (backoff < kMaxBackoff) backoff <<= 1;
            } else {
                std::this_thread::yield(); // the holder may have lost its processor
            }
        }
    }
    static constexpr unsigned kMaxBackoff = 256;
    static constexpr int kSpinRounds = 64;
    static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    std::atomic<bool> held_{false};
    std::atomic<bool> first_{false};
};
