#pragma once
// SdkSession: one run of a giants-sdk command inside a live engine.
//
// The session owns the world and runs the real frame loop (60 frames a
// second in real time), so the loom, the retry drain and the frame routines
// work exactly as in the game. A command starts once its precondition holds
// (at once, after the start-up chain, or after the parameter fetch) and ends
// when Finish() is called with its result, or when the time limit passes.
//
// Log lines are printed to stderr as they are written ("error: " before
// errors); watchers registered with WatchLog hear each line on the main
// thread, in the frame after it was written (lines come from worker threads
// too). The result is one line on stdout: "true TEXT" or "false TEXT".
//
// Threading: everything here runs on the main thread except the log sink,
// which only queues the lines.

#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class SdkSession {
public:
    /// `timeLimitSeconds` of real time for the whole run.
    explicit SdkSession(double timeLimitSeconds);
    ~SdkSession();
    SdkSession(const SdkSession&) = delete;
    SdkSession& operator=(const SdkSession&) = delete;

    platform::World& GetWorld() { return *world_; }

    /// Runs frames until `ready()` holds, then calls `start()` and runs frames
    /// until Finish() was called or the time limit passed. Returns the exit
    /// code: 0 for a true result, 1 for a false one or the time limit.
    int Run(std::function<bool()> ready, std::function<void()> start);

    /// The command's result; the first call wins, later ones are ignored.
    void Finish(bool ok, const std::string& text);
    bool Finished() const { return result_.has_value(); }

    /// Calls `watcher` for every later log line (main thread).
    void WatchLog(std::function<void(const platform::LogLine&)> watcher);

    /// Calls `step` once per frame after the command started (main thread).
    void EveryFrame(std::function<void()> step) { everyFrame_.push_back(std::move(step)); }

    /// Text of a problem that kept the command from starting, for the time-limit message.
    void SetWaitingFor(std::string what) { waitingFor_ = std::move(what); }

private:
    class QueueSink;
    void DeliverLogLines();

    std::unique_ptr<platform::World> world_;
    std::shared_ptr<QueueSink> sink_;
    std::vector<std::function<void(const platform::LogLine&)>> watchers_;
    std::vector<std::function<void()>> everyFrame_;
    std::optional<std::pair<bool, std::string>> result_;
    double timeLimit_;
    std::string waitingFor_;
};
