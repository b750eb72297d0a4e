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
        int spins = 0;
        for (;;) {
            if (!(yieldToFirst && first_.load(std::memory_order_relaxed)) &&
                !held_.exchange(true, std::memory_order_acquire))
                return;
            while (held_.load(std::memory_order_relaxed) ||
                   (yieldToFirst && first_.load(std::memory_order_relaxed))) {
                if (++spins < 64) {
                    Pause();
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    std::atomic<bool> held_{false};
    std::atomic<bool> first_{false};
};
