/*
 * Tests a queue that takes actions from many threads and runs them on the one thread that drains
 * it. Record makes actions that append a number to the vector behind g_ran, Drain hands each
 * action to RunIt, and the tests compare the recorded numbers with the order of the pushes. A
 * Recorder must exist whenever such an action runs. The later tests cover closing, retiring and
 * threads that end.
 */
#include "sdk/core/LoomQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What the drains ran, in order (the drain runs on the test's thread).
std::vector<long long>* g_ran = nullptr;

// Sets the global target for its own lifetime. Two at once would not work: the second takes over
// the pointer, and the first one to go clears it.
struct Recorder {
    std::vector<long long> ran;
    Recorder() { g_ran = &ran; }
    ~Recorder() { g_ran = nullptr; }
};

// Captures just the number. g_ran is read when the action runs, so the Recorder is needed at the
// drain and not at the push.
LoomQueue::Action Record(long long value) {
    return [value] { g_ran->push_back(value); };
}

void RunIt(const LoomQueue::Action& action) {
    action();
}

// Push takes the action by reference and empties it on success, hence the named variable. A
// refused action is dropped here when the function returns.
bool PushValue(LoomQueue& queue, long long value) {
    LoomQueue::Action action = Record(value);
    return queue.Push(action);
}

TEST(LoomQueueTest, OneThreadsActionsRunInOrderAcrossChunks) {
    // 256 entries make a chunk: cover the first, exact multiples and a remainder.
    for (long long count : {1LL, 255LL, 256LL, 257LL, 2000LL}) {
        SCOPED_TRACE(count);
        // A new queue per count makes each run start at the beginning of a chunk. 257 then needs a
        // second chunk for one entry, and 2000 fills seven chunks and puts 208 entries in an
        // eighth.
        LoomQueue queue;
        Recorder recorder;
        for (long long i = 0; i < count; ++i)
            ASSERT_TRUE(PushValue(queue, i));
        EXPECT_EQ(queue.Size(), static_cast<std::size_t>(count));
        EXPECT_EQ(queue.Drain(&RunIt), static_cast<std::size_t>(count));
        ASSERT_EQ(recorder.ran.size(), static_cast<std::size_t>(count));
        for (long long i = 0; i < count; ++i)
            ASSERT_EQ(recorder.ran[i], i);
        EXPECT_EQ(queue.Size(), 0u);
        // Nothing may run twice: the drained actions are gone.
        EXPECT_EQ(queue.Drain(&RunIt), 0u);
    }
}

TEST(LoomQueueTest, ADrainTakesOnlyWhatWasQueuedBeforeItBegan) {
    // Static, so that the lambda below can reach the queue without capturing anything.
    static LoomQueue* queue = nullptr;
    LoomQueue q;
    queue = &q;
    Recorder recorder;
    LoomQueue::Action first = [] {
        g_ran->push_back(1);
        LoomQueue::Action nested = Record(3);
        // Pushing from inside a running action must work, although the drain is under way on the
        // same thread.
        ASSERT_TRUE(queue->Push(nested));
    };
    ASSERT_TRUE(q.Push(first));
    ASSERT_TRUE(PushValue(q, 2));
    // The nested push adds a third action during the drain, but the bound was fixed at the start,
    // so the result is 2 and the value 3 waits for the next drain. This keeps an action that
    // queues itself again from holding a drain forever.
    EXPECT_EQ(q.Drain(&RunIt), 2u);
    EXPECT_EQ(recorder.ran, (std::vector<long long>{1, 2}));
    EXPECT_EQ(q.Drain(&RunIt), 1u);
    EXPECT_EQ(recorder.ran, (std::vector<long long>{1, 2, 3}));
    queue = nullptr;
}

TEST(LoomQueueTest, PushesOrderedInTimeRunInThatOrderWhicheverThreadsMadeThem) {
    // Four threads pass a token round: thread k pushes value v only after the
    // push of v - 1 (by another thread) returned, so v - 1 must run first.
    // Two more threads flood meanwhile, and the drain runs all along.
    constexpr int kRelay = 4;
    constexpr long long kValues = 20000, kFlood = 50000;
    LoomQueue queue;
    Recorder recorder;
    // Holds the value that may be pushed next; the thread whose turn it is waits for it.
    std::atomic<long long> token{0};
    std::atomic<int> running{kRelay + 2};
    std::vector<std::thread> threads;
    for (int k = 0; k < kRelay; ++k)
        threads.emplace_back([&, k] {
            // Thread 1, for example, pushes 1, 5, 9 and so on, so neighbouring values come from
            // different threads.
            for (long long v = k; v < kValues; v += kRelay) {
                // Pairs with the release store below: whoever sees v here also sees the finished
                // push of v - 1.
                while (token.load(std::memory_order_acquire) != v)
                    std::this_thread::yield();
                EXPECT_TRUE(PushValue(queue, v));
                token.store(v + 1, std::memory_order_release);
            }
            --running;
        });
    for (int f = 0; f < 2; ++f)
        threads.emplace_back([&, f] {
            // The first flood starts at 1000000 and the second at 2000000. With 50000 values each
            // they stay clear of one another and of the relay values below 20000.
            const long long base = (f + 1) * 1000000;
            for (long long i = 0; i < kFlood; ++i)
                EXPECT_TRUE(PushValue(queue, base + i));
            --running;
        });
    // Draining stays on the test's thread, so the recorded vector needs no lock.
    while (running.load() > 0)
        queue.Drain(&RunIt);
    for (auto& t : threads)
        t.join();
    // Picks up what was pushed between the last drain in the loop and the end of the threads.
    queue.Drain(&RunIt);

    std::vector<long long> relay, flood[2];
    // Sorts by origin: 2000005 goes to flood[1] as 5, while 17 stays in relay.
    for (long long v : recorder.ran)
        (v < 1000000 ? relay : flood[v / 1000000 - 1]).push_back(v % 1000000);
    ASSERT_EQ(relay.size(), static_cast<std::size_t>(kValues));
    for (long long v = 0; v < kValues; ++v)
        ASSERT_EQ(relay[v], v) << "ran out of the order its pushes returned in";
    // Each flood must be in order within itself; how the two mix is left open.
    for (const auto& one : flood) {
        ASSERT_EQ(one.size(), static_cast<std::size_t>(kFlood));
        for (long long i = 0; i < kFlood; ++i)
            ASSERT_EQ(one[i], i);
    }
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(LoomQueueTest, ThreadsThatEndLeaveNothingBehind) {
    // Short-lived threads, each with a stream of its own: every action runs
    // once, and streams of ended threads do not hold up later drains.
    LoomQueue queue;
    Recorder recorder;
    constexpr int kRounds = 20, kThreads = 6, kEach = 300;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, round, t] {
                // Encodes the producer and its step: round 2, thread 3, step 7 gives producer 15
                // and the value 15007. kEach must stay at or below 1000, or the numbers of two
                // producers would overlap.
                for (int i = 0; i < kEach; ++i)
                    EXPECT_TRUE(PushValue(queue, (round * kThreads + t) * 1000LL + i));
            });
        // Runs while the producers may still be pushing or ending; the drain after the joins takes
        // the rest.
        queue.Drain(&RunIt);
        for (auto& t : threads)
            t.join();
        queue.Drain(&RunIt);
    }
    ASSERT_EQ(recorder.ran.size(), static_cast<std::size_t>(kRounds * kThreads * kEach));
    std::vector<int> next(kRounds * kThreads, 0);
    for (long long v : recorder.ran) {
        const auto producer = static_cast<std::size_t>(v / 1000);
        // The counter holds the next step expected from that producer, so a lost, repeated or
        // swapped action shows up as a mismatch.
        ASSERT_EQ(v % 1000, next[producer]++) << "producer " << producer;
    }
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(LoomQueueTest, AClosedQueueRefusesPushesAndStillDrainsWhatCameBefore) {
    LoomQueue queue;
    Recorder recorder;
    ASSERT_TRUE(PushValue(queue, 1));
    queue.Close();
    queue.Close(); // a second close changes nothing
    // Gives the refused action something to own, so it is more than an empty callable.
    auto kept = std::make_shared<int>(7);
    LoomQueue::Action late = [kept] { g_ran->push_back(99); };
    EXPECT_FALSE(queue.Push(late));
    EXPECT_TRUE(static_cast<bool>(late)) << "a refused action stays with its caller";
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_EQ(queue.Drain(&RunIt), 1u);
    EXPECT_EQ(recorder.ran, (std::vector<long long>{1}));
    // A thread that has not pushed to this queue before must be refused as well.
    std::thread other([&] {
        LoomQueue::Action action = Record(2);
        EXPECT_FALSE(queue.Push(action));
    });
    other.join();
    EXPECT_EQ(queue.Drain(&RunIt), 0u);
}

TEST(LoomQueueTest, RetiringDestroysQueuedActionsWithoutRunningThem) {
    auto capture = std::make_shared<int>(0);
    Recorder recorder;
    {
        LoomQueue queue;
        std::thread producer([&] {
            for (int i = 0; i < 600; ++i) {
                LoomQueue::Action action = [capture] { g_ran->push_back(1); };
                ASSERT_TRUE(queue.Push(action));
            }
        });
        producer.join();
        for (int i = 0; i < 10; ++i) {
            LoomQueue::Action action = [capture] { g_ran->push_back(1); };
            ASSERT_TRUE(queue.Push(action));
        }
        // One reference is held by the test, 600 by the producer's actions and 10 by this
        // thread's, which makes 611. The local action objects hold none after a successful push.
        EXPECT_EQ(capture.use_count(), 611);
        // Returns how many actions were destroyed, from both threads and across chunks.
        EXPECT_EQ(queue.Retire(), 610u);
        EXPECT_EQ(capture.use_count(), 1) << "the captures go with the retired queue";
        LoomQueue::Action after = [capture] {};
        EXPECT_FALSE(queue.Push(after));
        EXPECT_EQ(queue.Drain(&RunIt), 0u);
    }
    EXPECT_TRUE(recorder.ran.empty());
    {
        LoomQueue queue;
        LoomQueue::Action action = [capture] {};
        ASSERT_TRUE(queue.Push(action));
        // The count is 2 and not 3, because the push moved the capture out of the local action.
        EXPECT_EQ(capture.use_count(), 2);
    }
    EXPECT_EQ(capture.use_count(), 1) << "the destructor retires";
}

TEST(LoomQueueTest, AThreadPushesToManyQueuesInTurn) {
    // One thread's streams in queues made and retired one after another.
    Recorder recorder;
    // A thread's stream belongs to one queue. If it were mistaken for that of an earlier,
    // destroyed queue, pushes in later rounds would go astray.
    for (int round = 0; round < 50; ++round) {
        LoomQueue queue;
        ASSERT_TRUE(PushValue(queue, round));
        // Started after the first push returned and joined before the drain, so the order within a
        // round is fixed: round, then 1000 + round.
        std::thread other([&] { EXPECT_TRUE(PushValue(queue, 1000 + round)); });
        other.join();
        EXPECT_EQ(queue.Drain(&RunIt), 2u);
    }
    ASSERT_EQ(recorder.ran.size(), 100u);
    for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(recorder.ran[2 * round], round);
        EXPECT_EQ(recorder.ran[2 * round + 1], 1000 + round);
    }
}

} // namespace
