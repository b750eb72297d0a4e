#pragma once
// TimerWheel: things waiting on the game clock (timed routine waits, delayed
// calls by name, delayed destruction), kept so that a frame only touches what
// is due in it.
//
// The clock is cut into slots of 1/128 s. A ring of 512 buckets holds the
// entries due within the next 4 s, one slot per bucket; entries due later
// wait in a heap and move into the ring once it reaches them. A frame drains
// the buckets of every slot its clock passed whole (two or three at 60
// frames a second) and, of the slot the clock stands in, the entries whose
// due time it reached. Scheduling is an append to one bucket, so 10,000
// routines waiting a fraction of a second cost the frame little more than
// 10,000 next-frame waits, where a binary heap paid a logarithmic sift for
// every wait and every resume.
//
// Due rule: an entry is due at the first Collect whose clock is at least its
// due time (GameClock::DueAt gives due times). An entry whose due time is
// not above the clock of the last Collect is due at the next one.
//
// Order: the entries one Collect hands out are sorted by due time, then by
// the order they were scheduled in (Order::Due: timed waits and delayed
// calls), or by scheduling order alone (Order::Scheduled: delayed
// destruction), whatever buckets or heap they came through.
//
// Due times are finite or +infinity (never due); never NaN. Main thread only.

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <class Payload>
class TimerWheel {
public:
    struct Entry {
        double due;
        std::uint64_t sequence; // scheduling order
        Payload payload;
    };
    enum class Order { Due, Scheduled };

    /// Schedules `payload` for `due`; returns its place in the scheduling order.
    std::uint64_t Schedule(double due, Payload payload) {
        assert(!std::isnan(due));
        const std::uint64_t sequence = sequence_++;
        ++size_;
        // The usual case inline, with no call: due within the ring, in a
        // bucket with room.
        const double scaled = due * kSlotsPerSecond;
        if (scaled >= static_cast<double>(cursor_) && scaled < static_cast<double>(cursor_ + kBuckets)) {
            const std::size_t i = Index(static_cast<std::int64_t>(scaled));
            Bucket& b = buckets_[i];
            if (b.size < b.capacity) [[likely]] {
                b.data[b.size++] = Entry{due, sequence, std::move(payload)};
                occupied_[i / 64] |= std::uint64_t{1} << (i % 64);
                return sequence;
            }
        }
        Place(Entry{due, sequence, std::move(payload)});
        return sequence;
    }

    /// Appends every entry due at clock `now` to `out`, in `order`, and
    /// forgets them. `now` never goes back between calls.
    void Collect(double now, std::vector<Entry>& out, Order order) {
        if (size_ == 0) {
            Advance(now);
            return;
        }
        const std::size_t start = out.size();
        const std::int64_t nowSlot = SlotOf(now);
        // Slots the clock passed whole: everything in them is due. After a
        // jump of more than the ring, every bucket is.
        const std::int64_t whole = std::min(nowSlot, cursor_ + kBuckets);
        for (std::int64_t s = cursor_; s < whole; ++s) {
            const std::size_t i = Index(s);
            Bucket& b = buckets_[i];
            if (b.size == 0) continue;
            for (Entry& e : b)
                out.push_back(std::move(e));
            b.size = 0;
            MarkEmpty(i);
            Spare(b);
        }
        if (nowSlot < cursor_ + kBuckets) {
            // The slot the clock stands in: only what it reached.
            const std::size_t at = Index(nowSlot);
            Bucket& b = buckets_[at];
            std::uint32_t kept = 0;
            for (std::uint32_t i = 0; i < b.size; ++i) {
                if (b.data[i].due <= now)
                    out.push_back(std::move(b.data[i]));
                else if (kept++ != i)
                    b.data[kept - 1] = std::move(b.data[i]);
            }
            b.size = kept;
            if (kept == 0) {
                MarkEmpty(at);
                Spare(b);
            }
        }
        cursor_ = std::max(cursor_, nowSlot);
        while (!far_.empty() && far_.front().due <= now)
            out.push_back(PopFar());
        Refill();
        size_ -= out.size() - start;
        Sort(out, start, order);
    }

    /// Calls `visit(entry)` for every entry due at clock `now`, in `order`,
    /// and forgets them, as Collect would hand them out. `visit` may schedule
    /// new entries (due after `now`, so none of them is visited in this
    /// drain), but must not drain, collect or erase. The usual frame's due
    /// entries, whole buckets already in order, are visited where they lie,
    /// with no copy.
    template <class Visit>
    void Drain(double now, Order order, Visit visit) {
        if (size_ == 0) {
            Advance(now);
            return;
        }
        assert(taken_.empty() && "Drain is not reentrant");
        const std::int64_t nowSlot = SlotOf(now);
        const std::int64_t whole = std::min(nowSlot, cursor_ + kBuckets);
        bool inPlace = far_.empty() || far_.front().due > now;
        if (inPlace && nowSlot < cursor_ + kBuckets) {
            const Bucket& b = buckets_[Index(nowSlot)];
            inPlace = std::none_of(b.data.get(), b.data.get() + b.size,
                                   [now](const Entry& e) { return e.due <= now; });
        }
        std::size_t sources = 0;
        for (std::int64_t s = cursor_; inPlace && s < whole; ++s) {
            Bucket& b = buckets_[Index(s)];
            if (b.size == 0) continue;
            // Buckets in slot order are in due order one after another; by
            // scheduling order that holds only within one.
            inPlace = order == Order::Due
                          ? std::is_sorted(b.begin(), b.end(), Earlier)
                          : sources == 0 && std::is_sorted(b.begin(), b.end(), ScheduledBefore);
            ++sources;
        }
        if (!inPlace) {
            std::vector<Entry> due;
            due.swap(scratch_);
            Collect(now, due, order);
            for (Entry& e : due)
                visit(e);
            due.clear();
            scratch_.swap(due);
            return;
        }
        // Taken out of the ring first: what the visits schedule lands in
        // buckets (or the same ones, a lap later) as if the drain were over.
        for (std::int64_t s = cursor_; s < whole; ++s) {
            const std::size_t i = Index(s);
            Bucket& b = buckets_[i];
            if (b.size == 0) continue;
            size_ -= b.size;
            taken_.emplace_back().swap(b);
            MarkEmpty(i);
        }
        cursor_ = std::max(cursor_, nowSlot);
        Refill();
        for (Bucket& b : taken_)
            for (Entry& e : b)
                visit(e);
        for (Bucket& b : taken_) {
            b.size = 0;
            Spare(b);
        }
        taken_.clear();
    }

    /// Forgets every entry for which `pred(entry)` holds; keeps the rest in order.
    template <class Pred>
    void EraseIf(Pred pred) {
        if (size_ == 0) return;
        std::size_t erased = 0;
        ForEachOccupied([&](std::size_t i) {
            Bucket& b = buckets_[i];
            const auto kept =
                static_cast<std::uint32_t>(std::remove_if(b.begin(), b.end(), pred) - b.begin());
            erased += b.size - kept;
            b.size = kept;
            if (kept == 0) {
                MarkEmpty(i);
                Spare(b);
            }
            return false;
        });
        if (const std::size_t n = std::erase_if(far_, pred)) {
            erased += n;
            std::make_heap(far_.begin(), far_.end(), Later);
        }
        size_ -= erased;
    }

    /// True when `pred(entry)` holds for an entry still waiting.
    template <class Pred>
    bool AnyOf(Pred pred) const {
        if (size_ == 0) return false;
        const bool inRing = ForEachOccupied([&](std::size_t i) {
            const Bucket& b = buckets_[i];
            return std::any_of(b.data.get(), b.data.get() + b.size, pred);
        });
        return inRing || std::any_of(far_.begin(), far_.end(), pred);
    }

    /// Entries still waiting.
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    /// Takes the next place in the scheduling order for an entry kept
    /// elsewhere that must sort among this wheel's.
    std::uint64_t TakeSequence() { return sequence_++; }

    static constexpr double kSlotsPerSecond = 128.0;
    static constexpr std::int64_t kBuckets = 512;

private:
    // A bucket: a flat array with room to spare. Entries past `size` are
    // moved-from leftovers, overwritten by the next appends.
    struct Bucket {
        std::unique_ptr<Entry[]> data;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
        Entry* begin() { return data.get(); }
        Entry* end() { return data.get() + size; }
        void swap(Bucket& o) noexcept {
            std::swap(data, o.data);
            std::swap(size, o.size);
            std::swap(capacity, o.capacity);
        }
        void Grow() {
            const std::uint32_t grown = capacity < 32 ? 32 : capacity * 2;
            auto bigger = std::make_unique<Entry[]>(grown);
            std::move(begin(), end(), bigger.get());
            data = std::move(bigger);
            capacity = grown;
        }
    };

    // Later due first out of the heap's top: std::*_heap make a max-heap.
    static bool Later(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
    static bool Earlier(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    }
    static bool ScheduledBefore(const Entry& a, const Entry& b) { return a.sequence < b.sequence; }

    static std::size_t Index(std::int64_t slot) { return static_cast<std::size_t>(slot & (kBuckets - 1)); }

    // The slot of a clock reading (clock readings are never negative). A
    // reading beyond any real clock gets a slot far enough from the top of
    // the range that cursor_ + kBuckets cannot overflow.
    static std::int64_t SlotOf(double clock) {
        constexpr double kTop = 0x1p60;
        const double scaled = clock * kSlotsPerSecond;
        if (!(scaled > 0.0)) return 0;
        return scaled < kTop ? static_cast<std::int64_t>(scaled) : static_cast<std::int64_t>(kTop);
    }

    [[gnu::noinline]] void Place(Entry&& e) {
        // In double: due * 128 is exact, so "below the ring's end" is exact too.
        const double scaled = e.due * kSlotsPerSecond;
        if (scaled < static_cast<double>(cursor_ + kBuckets)) {
            // Due before the current slot (a delay too short to move the
            // clock): it waits in the current slot, due at the next Collect.
            const std::int64_t slot =
                scaled < static_cast<double>(cursor_) ? cursor_ : static_cast<std::int64_t>(scaled);
            const std::size_t i = Index(slot);
            Bucket& b = buckets_[i];
            if (b.capacity == 0 && !spare_.empty()) {
                b.swap(spare_.back());
                spare_.pop_back();
            }
            if (b.size == b.capacity) b.Grow();
            b.data[b.size++] = std::move(e);
            occupied_[i / 64] |= std::uint64_t{1} << (i % 64);
        } else {
            far_.push_back(std::move(e));
            std::push_heap(far_.begin(), far_.end(), Later);
        }
    }

    // An emptied bucket's storage goes back to the spares, and a bucket that
    // gets its first entry takes the last one spared: the few buckets in use
    // at a time share a few warm blocks of memory, where each of the 512 would
    // keep (and, when its turn comes round again, fetch from far memory) a
    // block as large as the most it ever held.
    void Spare(Bucket& b) {
        if (b.capacity == 0) return;
        spare_.emplace_back().swap(b);
    }

    void MarkEmpty(std::size_t i) { occupied_[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }

    // Calls `visit(bucket index)` for every bucket that holds entries, until
    // one returns true; returns whether one did. Erasing and searching touch
    // only those: a cancel among a few pending calls reads a few words, not
    // every bucket.
    template <class Visit>
    bool ForEachOccupied(Visit visit) const {
        for (std::size_t w = 0; w < occupied_.size(); ++w)
            for (std::uint64_t bits = occupied_[w]; bits != 0; bits &= bits - 1)
                if (visit(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)))) return true;
        return false;
    }

    Entry PopFar() {
        std::pop_heap(far_.begin(), far_.end(), Later);
        Entry e = std::move(far_.back());
        far_.pop_back();
        return e;
    }

    // Far entries the ring now reaches move into their buckets.
    void Refill() {
        const double end = static_cast<double>(cursor_ + kBuckets) / kSlotsPerSecond;
        while (!far_.empty() && far_.front().due < end)
            Place(PopFar());
    }

    void Advance(double now) {
        cursor_ = std::max(cursor_, SlotOf(now));
        Refill();
    }

    static void Sort(std::vector<Entry>& out, std::size_t start, Order order) {
        const auto first = out.begin() + static_cast<std::ptrdiff_t>(start);
        // Usually in order already: one bucket, or buckets in slot order,
        // each filled in scheduling order with due times that rise with it.
        if (order == Order::Due) {
            if (!std::is_sorted(first, out.end(), Earlier)) std::sort(first, out.end(), Earlier);
        } else if (!std::is_sorted(first, out.end(), ScheduledBefore)) {
            std::sort(first, out.end(), ScheduledBefore);
        }
    }

    std::array<Bucket, kBuckets> buckets_;
    std::array<std::uint64_t, kBuckets / 64> occupied_{}; // bit i: bucket i holds entries
    std::vector<Bucket> spare_;                           // emptied buckets' storage, the last spared last
    std::vector<Bucket> taken_;                           // the buckets a Drain is visiting
    std::vector<Entry> scratch_; // a Drain's due entries when they cannot be visited in place
    std::vector<Entry> far_;     // heap on Later: due beyond the ring
    std::int64_t cursor_ = 0;    // the slot the clock stood in at the last Collect
    std::uint64_t sequence_ = 0;
    std::size_t size_ = 0;
};

} // namespace platform
