// The timer wheel against the plainest model of it: a list searched whole at
// every collect, due entries handed out sorted by due time and scheduling
// order (or scheduling order alone). Both get the same schedule of waits:
// short ones inside the ring, long ones beyond it, waits already due, waits
// that never end, clock jumps shorter and longer than the ring, and
// cancellations; every collect must hand out the same entries in the same
// order.

#include "platform/core/TimerWheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace platform;

namespace {

using Wheel = TimerWheel<int>;

struct Model {
    std::vector<Wheel::Entry> waiting;
    std::uint64_t sequence = 0;

    void Schedule(double due, int payload) { waiting.push_back({due, sequence++, payload}); }
    std::vector<Wheel::Entry> Collect(double now, Wheel::Order order) {
        std::vector<Wheel::Entry> out;
        std::vector<Wheel::Entry> kept;
        for (const auto& e : waiting)
            (e.due <= now ? out : kept).push_back(e);
        waiting = kept;
        std::sort(out.begin(), out.end(), [order](const Wheel::Entry& a, const Wheel::Entry& b) {
            if (order == Wheel::Order::Due && a.due != b.due) return a.due < b.due;
            return a.sequence < b.sequence;
        });
        return out;
    }
};

std::vector<int> Payloads(const std::vector<Wheel::Entry>& entries) {
    std::vector<int> out;
    for (const auto& e : entries)
        out.push_back(e.payload);
    return out;
}

struct Schedule {
    const char* name;
    Wheel::Order order;
    double frameSeconds; // typical clock step between collects
    double jumpChance;   // chance that a step is a jump of up to 12 s instead
    double longChance;   // chance that a wait is beyond the ring (4 s) instead of within 2 s
};

TEST(TimerWheelTest, HandsOutWhatAFullSearchWouldInTheSameOrder) {
    const Schedule runs[] = {
        {"frames of 1/60 s, by due time", Wheel::Order::Due, 1.0 / 60.0, 0.0, 0.05},
        {"frames of 1/60 s, by scheduling order", Wheel::Order::Scheduled, 1.0 / 60.0, 0.0, 0.05},
        {"slow frames of 0.3 s", Wheel::Order::Due, 0.3, 0.0, 0.2},
        {"jumps past the ring", Wheel::Order::Due, 1.0 / 30.0, 0.05, 0.3},
        {"jumps past the ring, by scheduling order", Wheel::Order::Scheduled, 1.0 / 30.0, 0.05, 0.3},
        {"clock standing still at times", Wheel::Order::Due, 0.0, 0.0, 0.1},
    };
    for (const Schedule& run : runs) {
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        Wheel wheel;
        Model model;
        double clock = 0.0;
        int next = 0;
        std::vector<Wheel::Entry> out;
        for (int frame = 0; frame < 3000; ++frame) {
            // A few new waits, some of them due at the same time as others.
            const int fresh = static_cast<int>(unit(rng) * 6.0);
            for (int k = 0; k < fresh; ++k) {
                double due;
                const double pick = unit(rng);
                if (pick < 0.05)
                    due = clock - unit(rng); // due already: handed out at the next collect
                else if (pick < 0.08)
                    due = std::numeric_limits<double>::infinity(); // never due
                else if (pick < 0.15 && !model.waiting.empty())
                    due = model.waiting[static_cast<size_t>(unit(rng) * model.waiting.size())].due; // a tie
                else if (unit(rng) < run.longChance)
                    due = clock + 4.0 + unit(rng) * 20.0;
                else
                    due = clock + unit(rng) * 2.0;
                wheel.Schedule(due, next);
                model.Schedule(due, next);
                ++next;
            }
            // Now and then a cancellation of every payload of one residue.
            if (unit(rng) < 0.02) {
                const int residue = static_cast<int>(unit(rng) * 7.0);
                const auto gone = [residue](const Wheel::Entry& e) { return e.payload % 7 == residue; };
                EXPECT_EQ(wheel.AnyOf(gone), std::any_of(model.waiting.begin(), model.waiting.end(), gone));
                wheel.EraseIf(gone);
                std::erase_if(model.waiting, gone);
                EXPECT_FALSE(wheel.AnyOf(gone));
            }
            const double step = unit(rng) < run.jumpChance ? unit(rng) * 12.0 : run.frameSeconds;
            clock += step;
            out.clear();
            wheel.Collect(clock, out, run.order);
            const std::vector<Wheel::Entry> expected = model.Collect(clock, run.order);
            ASSERT_EQ(Payloads(out), Payloads(expected))
                << run.name << ", frame " << frame << ", clock " << clock;
            ASSERT_EQ(wheel.Size(), model.waiting.size()) << run.name;
        }
        EXPECT_GT(next, 5000) << run.name;
    }
}

TEST(TimerWheelTest, EntriesDueInOneCollectComeOutByDueTimeThenSchedulingOrder) {
    Wheel wheel;
    // Scheduled out of due order, across the ring's edge and with ties.
    wheel.Schedule(5.0, 0); // beyond the ring at first
    wheel.Schedule(0.5, 1);
    wheel.Schedule(0.25, 2);
    wheel.Schedule(0.5, 3);  // ties with 1, scheduled after it
    wheel.Schedule(5.0, 4);  // ties with 0
    wheel.Schedule(-1.0, 5); // already due
    std::vector<Wheel::Entry> out;
    wheel.Collect(10.0, out, Wheel::Order::Due);
    EXPECT_EQ(Payloads(out), (std::vector<int>{5, 2, 1, 3, 0, 4}));
    EXPECT_TRUE(wheel.Empty());

    wheel.Schedule(0.75 + 10.0, 6);
    wheel.Schedule(0.5 + 10.0, 7);
    out.clear();
    wheel.Collect(11.0, out, Wheel::Order::Scheduled);
    EXPECT_EQ(Payloads(out), (std::vector<int>{6, 7}));
}

TEST(TimerWheelTest, AnEntryIsDueExactlyAtItsDueTimeAndNotBefore) {
    Wheel wheel;
    std::vector<Wheel::Entry> out;
    const double due = 1.0 / 3.0; // not on a slot boundary
    wheel.Schedule(due, 1);
    wheel.Collect(std::nextafter(due, 0.0), out, Wheel::Order::Due);
    EXPECT_TRUE(out.empty());
    wheel.Collect(due, out, Wheel::Order::Due);
    EXPECT_EQ(Payloads(out), std::vector<int>{1});
    // An entry scheduled for a time the last collect already passed waits for the next one.
    wheel.Schedule(due - 0.1, 2);
    out.clear();
    wheel.Collect(due, out, Wheel::Order::Due);
    EXPECT_EQ(Payloads(out), std::vector<int>{2});
}

} // namespace
