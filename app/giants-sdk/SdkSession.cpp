/*
 * Runs a command to its single result by stepping the world in real time on the calling thread.
 * Each turn of the loop asks whether the command may start, runs a frame, hands queued log lines
 * to the watchers and then calls the per-frame steps. The first result set along the way ends the
 * loop.
 */
#include "app/giants-sdk/SdkSession.h"

#include <chrono>
#include <cstdio>
#include <thread>

class SdkSession::QueueSink final : public platform::LogSink {
public:
    void Write(const platform::LogLine& line) override {
        std::fprintf(stderr, "%s%s\n", line.level == platform::LogLevel::Error ? "error: " : "",
                     line.text.c_str());
        std::fflush(stderr);
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    // Swapping empties the queue under the lock and lets the watchers run without it, so a line
    // that a watcher logs waits for the next delivery instead of locking the mutex twice.
    std::vector<platform::LogLine> Take() {
        std::lock_guard lock(mutex_);
        std::vector<platform::LogLine> out;
        out.swap(lines_);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<platform::LogLine> lines_;
};

SdkSession::SdkSession(double timeLimitSeconds)
    : world_(std::make_unique<platform::World>()), sink_(std::make_shared<QueueSink>()),
      timeLimit_(timeLimitSeconds) {
    platform::Log::AddSink(sink_);
}

SdkSession::~SdkSession() {
    // The world goes while the sink is still registered, so lines logged during its teardown still
    // reach stderr.
    world_.reset();
    platform::Log::RemoveSink(sink_);
}

void SdkSession::Finish(bool ok, const std::string& text) {
    if (!result_) result_ = std::make_pair(ok, text);
}

void SdkSession::WatchLog(std::function<void(const platform::LogLine&)> watcher) {
    watchers_.push_back(std::move(watcher));
}

void SdkSession::DeliverLogLines() {
    for (const platform::LogLine& line : sink_->Take())
        for (size_t i = 0; i < watchers_.size(); ++i)
            watchers_[i](line);
}

int SdkSession::Run(std::function<bool()> ready, std::function<void()> start) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    const auto deadline =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeLimit_));
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    auto last = begin;
    bool started = false;
    // The first frame runs at once so that the start-up objects are created and started.
    world_->Frame(1.0f / 60.0f);
    while (!result_ && Clock::now() < deadline) {
        if (!started && ready()) {
            started = true;
            start();
            if (result_) break;
        }
        // After a frame that overran this returns at once: a 50 ms frame makes the next delta
        // about 0.05 s, with no extra frames to catch up.
        std::this_thread::sleep_until(last + frame);
        const auto now = Clock::now();
        world_->Frame(static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
        DeliverLogLines();
        if (started)
            for (size_t i = 0; i < everyFrame_.size(); ++i)
                everyFrame_[i]();
    }
    // Lines written since the last delivery may still bring the result, even when the time limit
    // has just passed.
    DeliverLogLines();
    if (!result_) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", timeLimit_);
        std::string text = std::string("no result within ") + seconds + " s";
        if (!started && !waitingFor_.empty()) text += " (still waiting for " + waitingFor_ + ")";
        result_ = std::make_pair(false, text);
    }
    std::printf("%s %s\n", result_->first ? "true" : "false", result_->second.c_str());
    std::fflush(stdout);
    return result_->first ? 0 : 1;
}
