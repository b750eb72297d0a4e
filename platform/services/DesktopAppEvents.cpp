/*
 * Turns app events into JSON lines on the calling thread and appends them to a file on a worker
 * thread. Enqueue puts each line and its target file in a queue under the mutex and wakes Run,
 * which takes the whole queue and writes it with the mutex released, so a slow disk does not hold
 * up callers. Lines that fail stay with the worker and go ahead of the next batch. Two running
 * counts, lines handed in and lines tried, let Flush know when its events have had their turn.
 */
#include "platform/services/DesktopAppEvents.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

namespace platform {
namespace {

// Infinity and NaN have no JSON form, so they become null.
nlohmann::ordered_json ToJson(const EventValue& v) {
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) return nullptr;
        return *d;
    }
    return std::get<std::string>(v);
}

} // namespace

// The thread starts in the initialiser list and uses the other members at once, so worker_ must
// stay the last member declared.
DesktopAppEvents::DesktopAppEvents() : worker_([this] { Run(); }) {}

// The worker makes one last pass over queued and kept lines before join returns.
DesktopAppEvents::~DesktopAppEvents() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void DesktopAppEvents::Initialize(std::function<void()> onInitialized,
                                  std::function<void(bool)> onVisibility) {
    // Set before the callback, so a callback that asks IsInitialized gets true.
    initialized_ = true;
    onVisibility_ = std::move(onVisibility);
    if (onInitialized) onInitialized();
}

void DesktopAppEvents::ActivateApp() {
    LogEvent("activate_app", std::nullopt, {});
}

void DesktopAppEvents::LogEvent(const std::string& name, std::optional<double> valueToSum,
                                const EventParams& params) {
    Enqueue(FormatLine(name, valueToSum, params, NowTimestamp()));
}

std::filesystem::path DesktopAppEvents::EventFile() {
    return Paths::DataDir() / "app_events.jsonl";
}

std::string DesktopAppEvents::FormatLine(const std::string& name, std::optional<double> valueToSum,
                                         const EventParams& params, const std::string& timestamp) {
    nlohmann::ordered_json line;
    line["name"] = name;
    if (valueToSum && std::isfinite(*valueToSum))
        line["valueToSum"] = *valueToSum;
    else
        line["valueToSum"] = nullptr;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params)
        p[key] = ToJson(value);
    line["params"] = std::move(p);
    line["timestamp"] = timestamp;
    // Invalid UTF-8 would make dump throw; replace the bad bytes instead.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string DesktopAppEvents::NowTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // One millisecond count gives both parts, so they cannot disagree: 1234 ms is second 1 and
    // fraction 234.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buffer;
}

void DesktopAppEvents::Enqueue(std::string line) {
    Pending p{EventFile(), std::move(line)};
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(p));
        ++enqueued_;
    }
    wake_.notify_one();
}

// Waits for an attempt, not for success. With nothing new queued it returns the last result at
// once and does not retry kept lines.
bool DesktopAppEvents::Flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = enqueued_;
    wake_.notify_one();
    settled_.wait(lock, [&] { return tried_ >= target; });
    return lastWriteOk_ && queue_.empty();
}

// Takes the leading run of lines that share a file, appends them, then erases them before the next
// run. On failure, batch starts with the run that failed; runs already written are gone from it.
bool DesktopAppEvents::WriteBatch(std::deque<Pending>& batch) {
    // Lines of one file are written together; the batch keeps what failed.
    while (!batch.empty()) {
        const std::filesystem::path file = batch.front().file;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::FILE* f = std::fopen(file.c_str(), "ab");
        if (!f) return false;
        bool ok = true;
        size_t written = 0;
        for (const auto& p : batch) {
            if (p.file != file) break;
            if (std::fwrite(p.line.data(), 1, p.line.size(), f) != p.line.size() ||
                std::fputc('\n', f) == EOF) {
                ok = false;
                break;
            }
            ++written;
        }
        // Writes are buffered, so a full disk may show only at flush or close; both results count
        // before any line is erased.
        if (std::fflush(f) != 0) ok = false;
        if (std::fclose(f) != 0) ok = false;
        if (!ok) return false; // a partly written batch is retried whole: a line may repeat, none is lost
        batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(written));
    }
    return true;
}

void DesktopAppEvents::Run() {
    std::deque<Pending> retry; // lines that could not be written yet (worker only)
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        // Read under the same lock that empties the queue, so no line queued before the stop is
        // missed.
        const bool stopping = stop_;
        std::deque<Pending> batch = std::move(retry);
        // Counts new lines only, as kept ones were counted on their first try: 2 kept and 3 new
        // raise tried_ by 3.
        const std::uint64_t taken = queue_.size();
        for (auto& p : queue_)
            batch.push_back(std::move(p));
        queue_.clear();
        const std::uint64_t target = tried_ + taken;
        lock.unlock();

        const bool ok = batch.empty() || WriteBatch(batch);
        std::string error;
        if (!ok) {
            // Taken before the trimming below, which may remove the front entry.
            const std::string file = batch.front().file.string();
            size_t dropped = 0;
            while (batch.size() > kMaxPending) {
                batch.pop_front();
                ++dropped;
            }
            if (stopping) {
                // Stopping always reports the loss, even if this failure streak was logged before.
                error = std::to_string(batch.size()) + " analytics events could not be written to " + file;
            } else if (!failing_ || dropped) {
                error = "cannot write analytics events to " + file + "; they are kept and written later" +
                        (dropped ? " (" + std::to_string(dropped) + " oldest dropped)" : "");
            }
            retry = std::move(batch);
        }
        if (!error.empty()) Log::Error(error);

        lock.lock();
        failing_ = !ok;
        lastWriteOk_ = ok;
        tried_ = target;
        settled_.notify_all();
        if (stopping) return;
    }
}

} // namespace platform
