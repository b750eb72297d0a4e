#include "sdk/core/LoomQueue.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kEntries = 256;                     // per chunk
constexpr std::size_t kPrefetchAhead = 4;                 // entries, about 2.5 lines
constexpr std::size_t kDrainAhead = 8;                    // window slots the drain prefetches ahead
constexpr std::size_t kGatherAhead = 12;                  // entries, about 8 lines
constexpr std::size_t kWindow = 1024;                     // tickets the drain places at a time
constexpr int kDrainSpins = 100;                          // a drain's wait for an unwritten ticket
constexpr std::size_t kMaxPooledChunks = 1024;            // about 10 MiB kept for the next flood
constexpr std::uint64_t kNone = ~std::uint64_t{0};        // an entry without an action
constexpr std::uint64_t kClosed = std::uint64_t{1} << 63; // set in the ticket counter by Close()

std::atomic<std::uint64_t> g_nextQueueId{1};

void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Spins a little, then yields: what the drain does while a push it must wait
// for finishes.
struct Waiter {
    int rounds = 0;
    void Wait() noexcept {
        if (++rounds < 128)
            Pause();
        else
            std::this_thread::yield();
    }
};

struct Entry {
    std::atomic<std::uint64_t> ticket{kNone}; // written last by the producer, reset by the drain
    LoomQueue::Action action;
};

struct Chunk {
    Entry entries[kEntries];
    std::atomic<Chunk*> next{nullptr}; // the producer's last write to this chunk
};

// Free chunks of every queue. Made once and never destroyed, so a stream let
// go late in the process's exit can still give its chunks back.
struct ChunkPool {
    LoomLock lock;
    std::vector<Chunk*> free;
};

ChunkPool& Pool() {
    static ChunkPool* pool = new ChunkPool;
    return *pool;
}

Chunk* TakeChunk() {
    ChunkPool& pool = Pool();
    {
        std::lock_guard<LoomLock> guard(pool.lock);
        if (!pool.free.empty()) {
            Chunk* chunk = pool.free.back();
            pool.free.pop_back();
            return chunk;
        }
    }
    return new Chunk;
}

// `chunk` has every ticket reset to kNone and every action empty.
void GiveChunk(Chunk* chunk) {
    chunk->next.store(nullptr, std::memory_order_relaxed);
    ChunkPool& pool = Pool();
    {
        std::lock_guard<LoomLock> guard(pool.lock);
        if (pool.free.size() < kMaxPooledChunks) {
            pool.free.push_back(chunk);
            return;
        }
    }
    delete chunk;
}

} // namespace

// One producer thread's entries in one queue. The producer side and the
// consumer side sit 128 bytes apart (lines are fetched in pairs).
struct LoomQueue::Stream {
    explicit Stream(std::uint64_t queue) : queueId(queue) {
        writeChunk = TakeChunk();
        readChunk = writeChunk;
    }
    ~Stream() {
        // Whatever was never drained goes with the stream.
        for (Chunk* chunk = readChunk; chunk;) {
            for (Entry& entry : chunk->entries)
                if (entry.ticket.load(std::memory_order_relaxed) != kNone) {
                    entry.action = nullptr;
                    entry.ticket.store(kNone, std::memory_order_relaxed);
                }
            Chunk* next = chunk->next.load(std::memory_order_acquire);
            GiveChunk(chunk);
            chunk = next;
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Producer side.
    alignas(128) Chunk* writeChunk = nullptr;
    std::size_t writeIndex = 0;
    const std::uint64_t queueId;
    std::atomic<bool> left{false};    // the thread ended; set after its last push
    std::atomic<bool> retired{false}; // the queue let the stream go
    // Consumer side.
    alignas(128) Chunk* readChunk = nullptr;
    std::size_t readIndex = 0;
};

namespace {

// The streams this thread writes to, one per queue it pushed to. When the
// thread ends each is marked left, so the queue's drain can drop it.
struct ThreadStreams {
    std::uint64_t lastQueue = 0;
    LoomQueue::Stream* last = nullptr;
    std::vector<std::shared_ptr<LoomQueue::Stream>> all;
    ~ThreadStreams() {
        for (auto& stream : all)
            stream->left.store(true, std::memory_order_release);
    }
};

thread_local ThreadStreams t_streams;

// Runs (unless `run` is null) and destroys the action of `entry`, and marks
// the entry empty.
void Consume(Entry& entry, LoomQueue::RunFn run) {
    if (run) run(entry.action);
    entry.action = nullptr;
    entry.ticket.store(kNone, std::memory_order_relaxed);
}

// Moves the read position of `stream` on to the next chunk (giving the read
// one back) once the read one is done. False while that chunk is not linked.
bool StepIntoNextChunk(LoomQueue::Stream& stream) {
    if (stream.readIndex < kEntries) return true;
    Chunk* next = stream.readChunk->next.load(std::memory_order_acquire);
    if (!next) return false;
    // The producer linked `next` after its last write to the read chunk.
    GiveChunk(stream.readChunk);
    stream.readChunk = next;
    stream.readIndex = 0;
    return true;
}

// The ticket of the first unread entry of `stream`; kNone when the producer
// has not written it yet.
std::uint64_t FrontOf(LoomQueue::Stream& stream) {
    if (!StepIntoNextChunk(stream)) return kNone;
    return stream.readChunk->entries[stream.readIndex].ticket.load(std::memory_order_acquire);
}

} // namespace

LoomQueue::LoomQueue() : id_(g_nextQueueId.fetch_add(1)) {}

LoomQueue::~LoomQueue() {
    Retire();
}

std::size_t LoomQueue::Retire() {
    Close();
    const std::size_t destroyed = Take(nullptr);
    std::vector<std::shared_ptr<Stream>> gone;
    {
        std::lock_guard<LoomLock> guard(lock_);
        retired_ = true;
        for (auto& stream : streams_)
            stream->retired.store(true, std::memory_order_release);
        gone.swap(streams_);
        streamsVersion_.fetch_add(1, std::memory_order_release);
    }
    readers_.clear();
    return destroyed;
}

bool LoomQueue::Push(Action& action) {
    Stream* stream = StreamOfThisThread();
    if (!stream) return false;
    if (stream->writeIndex == kEntries) {
        Chunk* chunk = TakeChunk();
        stream->writeChunk->next.store(chunk, std::memory_order_release);
        stream->writeChunk = chunk;
        stream->writeIndex = 0;
    }
    // The entries are most likely in the drain's cache, where it reset them;
    // asking for a later one now lets its line travel while the ticket's
    // locked add waits (the add cannot finish before earlier stores have).
    __builtin_prefetch(
        &stream->writeChunk->entries[std::min(stream->writeIndex + kPrefetchAhead, kEntries - 1)], 1);
    // The ticket is the action's place in the queue order; relaxed is enough,
    // as the entry's ticket store carries the action to the drain.
    const std::uint64_t ticket = tail_.fetch_add(1, std::memory_order_relaxed);
    if (ticket & kClosed) return false;
    Entry& entry = stream->writeChunk->entries[stream->writeIndex++];
    entry.action.swap(action);
    entry.ticket.store(ticket, std::memory_order_release);
    return true;
}

LoomQueue::Stream* LoomQueue::StreamOfThisThread() {
    ThreadStreams& mine = t_streams;
    if (mine.lastQueue == id_) return mine.last;
    // Streams of retired queues are dropped here, and this queue's looked up.
    Stream* found = nullptr;
    for (std::size_t i = 0; i < mine.all.size();) {
        if (mine.all[i]->retired.load(std::memory_order_acquire)) {
            mine.all[i] = std::move(mine.all.back());
            mine.all.pop_back();
            continue;
        }
        if (mine.all[i]->queueId == id_) found = mine.all[i].get();
        ++i;
    }
    if (!found) found = Join();
    if (found) {
        mine.lastQueue = id_;
        mine.last = found;
    } else {
        mine.lastQueue = 0;
        mine.last = nullptr;
    }
    return found;
}

LoomQueue::Stream* LoomQueue::Join() {
    auto stream = std::make_shared<Stream>(id_);
    // Room first, so a failed allocation cannot leave the stream known to
    // the queue but not to its thread (it would never be marked left).
    t_streams.all.reserve(t_streams.all.size() + 1);
    {
        std::lock_guard<LoomLock> guard(lock_);
        if (retired_) return nullptr;
        streams_.push_back(stream);
        streamsVersion_.fetch_add(1, std::memory_order_release);
    }
    t_streams.all.push_back(stream);
    return stream.get();
}

void LoomQueue::Refresh() {
    const std::uint64_t version = streamsVersion_.load(std::memory_order_acquire);
    if (version == seenVersion_) return;
    std::lock_guard<LoomLock> guard(lock_);
    seenVersion_ = streamsVersion_.load(std::memory_order_relaxed);
    readers_.clear();
    for (auto& stream : streams_)
        readers_.push_back(stream.get());
}

void LoomQueue::DropLeftStreams() {
    // A stream whose thread ended, read to its end, is dropped. `left` is set
    // after the thread's last push, so once it reads true an empty front is final.
    bool any = false;
    for (Stream* stream : readers_)
        if (stream->left.load(std::memory_order_acquire) && FrontOf(*stream) == kNone) any = true;
    if (!any) return;
    std::vector<std::shared_ptr<Stream>> gone;
    {
        std::lock_guard<LoomLock> guard(lock_);
        for (std::size_t i = 0; i < streams_.size();) {
            Stream& stream = *streams_[i];
            if (stream.left.load(std::memory_order_acquire) && FrontOf(stream) == kNone) {
                gone.push_back(std::move(streams_[i]));
                streams_[i] = std::move(streams_.back());
                streams_.pop_back();
            } else {
                ++i;
            }
        }
        streamsVersion_.fetch_add(1, std::memory_order_release);
    }
    Refresh();
}

void LoomQueue::Gather(std::uint64_t base, std::uint64_t to) {
    // Each stream is read in its own order, from where the drain stands in it
    // to its first entry that is unwritten or beyond the window.
    for (Stream* stream : readers_) {
        Chunk* chunk = stream->readChunk;
        std::size_t index = stream->readIndex;
        for (;;) {
            if (index == kEntries) {
                chunk = chunk->next.load(std::memory_order_acquire);
                if (!chunk) break;
                index = 0;
            }
            // The lines were just written on the producer's core; ask for
            // the ones ahead while this one travels.
            if (index + kGatherAhead < kEntries) __builtin_prefetch(&chunk->entries[index + kGatherAhead]);
            Entry& entry = chunk->entries[index];
            const std::uint64_t ticket = entry.ticket.load(std::memory_order_acquire);
            if (ticket == kNone || ticket >= to) break;
            window_[ticket - base] = WindowSlot{&entry, stream};
            ++index;
        }
    }
}

std::uint64_t LoomQueue::TakeRun(Stream& stream, std::uint64_t& at, std::uint64_t end, RunFn run) {
    for (; at < end; ++at) {
        if (!StepIntoNextChunk(stream)) break;
        Entry& entry = stream.readChunk->entries[stream.readIndex];
        if (entry.ticket.load(std::memory_order_acquire) != at) break;
        if (stream.readIndex + kGatherAhead < kEntries)
            __builtin_prefetch(&stream.readChunk->entries[stream.readIndex + kGatherAhead], 1);
        Consume(entry, run);
        ++stream.readIndex;
    }
    return at;
}

std::size_t LoomQueue::Take(RunFn run) {
    // In windows of tickets: first every stream's entries of the window are
    // placed by ticket (each stream read in its own order, which the
    // processor prefetches well), then they run in ticket order. Under many
    // producers the next ticket's stream changes at random; this way nothing
    // searches for it.
    const std::uint64_t end = End();
    std::uint64_t at = head_.load(std::memory_order_relaxed);
    const std::uint64_t first = at;
    Refresh();
    if (window_.size() < kWindow) window_.resize(kWindow);
    while (at < end) {
        // With one stream (one producer thread, the usual case) its entries
        // are the tickets in order: no window needed.
        if (readers_.size() == 1 && TakeRun(*readers_[0], at, end, run) == end) break;
        const std::uint64_t base = at;
        const std::uint64_t to = std::min<std::uint64_t>(end, base + kWindow);
        const std::size_t count = static_cast<std::size_t>(to - base);
        std::fill_n(window_.begin(), count, WindowSlot{});
        Gather(base, to);
        for (std::size_t k = 0; k < count; ++k, ++at) {
            WindowSlot& slot = window_[k];
            if (!slot.entry) {
                // Not written yet, or in a stream made since the last look. A
                // producer that is running finishes its push within a few
                // hundred nanoseconds; one that lost its processor may take
                // milliseconds, and the drain does not wait for that (only
                // Retire(), which destroys, waits for every push).
                for (Waiter waiter; !slot.entry && (!run || waiter.rounds < kDrainSpins); waiter.Wait()) {
                    Refresh();
                    Gather(base, to);
                }
                if (!slot.entry) goto stopped;
            }
            if (k + kDrainAhead < count) {
                const char* ahead = static_cast<const char*>(window_[k + kDrainAhead].entry);
                __builtin_prefetch(ahead, 1);
                __builtin_prefetch(ahead + sizeof(Entry) - 1, 1);
            }
            Stream& stream = *slot.stream;
            StepIntoNextChunk(stream); // Gather found this entry there, so the next chunk is linked
            Consume(*static_cast<Entry*>(slot.entry), run);
            ++stream.readIndex;
        }
    }
stopped:
    head_.store(at, std::memory_order_relaxed);
    DropLeftStreams();
    return static_cast<std::size_t>(at - first);
}

std::size_t LoomQueue::Drain(RunFn run) {
    return Take(run);
}

void LoomQueue::Close() noexcept {
    const std::uint64_t before = tail_.fetch_or(kClosed, std::memory_order_acq_rel);
    if (!(before & kClosed)) closedAt_.store(before, std::memory_order_release);
}

std::uint64_t LoomQueue::End() const noexcept {
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    if (!(tail & kClosed)) return tail;
    // Tickets taken after the close are refused and never written; the
    // closer records where they begin right after setting the bit.
    for (Waiter waiter;; waiter.Wait()) {
        const std::uint64_t at = closedAt_.load(std::memory_order_acquire);
        if (at != kNone) return at;
    }
}

std::size_t LoomQueue::Size() const noexcept {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t tail = End();
    return tail > head ? static_cast<std::size_t>(tail - head) : 0;
}
