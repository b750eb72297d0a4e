#pragma once
// The desktop's app-events package: every event becomes one JSON line,
//   {"name":"_startLevel","valueToSum":null,"params":{"level":"3"},"timestamp":"2026-12-23T05:50:21.123Z"}
// appended to "app_events.jsonl" in the data directory (the directory in force
// when the event was logged). Parameters keep their order; a repeated
// parameter name keeps its last value; text that is not valid UTF-8 has the
// bad bytes replaced (U+FFFD) rather than losing the line; a number that is
// not finite is written as null. An app activation is the event "activate_app".
//
// Threading: calls are made on the main thread and return at once; one worker
// thread owned by the object writes the lines. If the file cannot be written,
// one error line says so and the lines are kept (up to kMaxPending) and
// written with the next event; the destructor writes what is left, and names
// what could not be written.
//
// Initialize marks the package initialised, then calls onInitialized at once,
// on the calling (main) thread. The desktop has no screen of its own, so
// onVisibility is never called.

#include "platform/services/PhoneServices.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class DesktopAppEvents final : public AppEventsPackage {
public:
    /// Lines kept in memory while the file cannot be written; older ones are dropped past this.
    static constexpr size_t kMaxPending = 10000;

    DesktopAppEvents();
    ~DesktopAppEvents() override;
    DesktopAppEvents(const DesktopAppEvents&) = delete;
    DesktopAppEvents& operator=(const DesktopAppEvents&) = delete;

    void Initialize(std::function<void()> onInitialized,
                    std::function<void(bool gameShown)> onVisibility) override;
    bool IsInitialized() override { return initialized_; }
    /// Logs the event "activate_app".
    void ActivateApp() override;
    void LogEvent(const std::string& name, std::optional<double> valueToSum,
                  const EventParams& params) override;

    /// Blocks until every event logged so far has been tried once (tests, shutdown); true when all are on
    /// disk.
    bool Flush();
    /// The file events go to right now.
    static std::filesystem::path EventFile();
    /// The JSON line of one event (without the newline); `timestamp` as written in the file.
    static std::string FormatLine(const std::string& name, std::optional<double> valueToSum,
                                  const EventParams& params, const std::string& timestamp);
    /// The current UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
    static std::string NowTimestamp();

private:
    struct Pending {
        std::filesystem::path file;
        std::string line;
    };
    void Enqueue(std::string line);
    void Run();
    bool WriteBatch(std::deque<Pending>& batch);

    bool initialized_ = false;
    std::function<void(bool)> onVisibility_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    std::deque<Pending> queue_;
    std::uint64_t enqueued_ = 0; // lines handed in
    std::uint64_t tried_ = 0;    // lines the worker has tried to write at least once
    bool lastWriteOk_ = true;
    bool failing_ = false; // an error line was logged for the current failure streak
    bool stop_ = false;
    std::thread worker_;
};

} // namespace platform
