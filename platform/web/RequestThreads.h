#pragma once
// RequestThreads: a bounded set of worker threads that runs request jobs in
// the order they were handed in.
//
// At most Limit() jobs run at once; a job handed in while every thread is busy
// waits in a queue until one is free. Threads are started on demand up to the
// limit, wait for more work when idle and live as long as the process (the
// object is meant to be one per request family, never destroyed, because
// jobs may still finish while the process exits).
//
// A job must not block waiting for another job of the same set (it could
// wait behind itself). Exceptions leaving a job are caught and logged.
//
// Threading: every method may be called from any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

class RequestThreads {
public:
    /// A set named `name` (for its log lines) running at most `limit` jobs at once (at least 1).
    RequestThreads(std::string name, int limit);
    RequestThreads(const RequestThreads&) = delete;
    RequestThreads& operator=(const RequestThreads&) = delete;

    /// Hands `job` in. False when no thread exists and none could be started: the job was not taken.
    [[nodiscard]] bool Submit(std::function<void()> job);
    /// Changes the bound (at least 1); running jobs finish, later ones follow the new bound.
    void SetLimit(int limit);
    /// The bound on threads running at once.
    int Limit() const;
    /// Threads started so far and still alive (never more than the largest limit set).
    int Threads() const;
    /// Jobs running right now.
    int Running() const;
    /// The most jobs that ran at once since the set was made (for tests).
    int PeakRunning() const;
    /// Jobs waiting for a thread.
    std::size_t Queued() const;

private:
    void Loop();

    const std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::function<void()>> queue_;
    int limit_ = 1;
    int threads_ = 0;
    int idle_ = 0;
    int running_ = 0;
    int peak_ = 0;
};

} // namespace platform
