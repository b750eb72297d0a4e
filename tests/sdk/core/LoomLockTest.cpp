#include "sdk/core/LoomLock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// A plain counter guarded only by the lock: a lost update (or, in the tsan
// build, a reported race) means the lock let two holders in.
TEST(LoomLockTest, OrdinaryAndFirstHoldersExcludeEachOther) {
    LoomLock lock;
    long long counter = 0;
    constexpr int kThreads = 6, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<LoomLock> guard(lock);
                ++counter;
            }
        });
    for (int i = 0; i < kRounds; ++i) {
        lock.lock_first();
        ++counter;
        lock.unlock();
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, static_cast<long long>(kThreads + 1) * kRounds);
}

} // namespace
