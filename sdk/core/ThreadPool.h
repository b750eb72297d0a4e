#pragma once
// ThreadPool: the worker threads behind UFThreadLoom::RunAsync.
//
// Workers are started on demand, when a job arrives and none is idle, and
// then wait for the next job instead of ending, so a steady trickle of
// RunAsync actions reuses a few threads. The process-wide pool is never torn
// down: an action still running at exit must not block the exit.
// Submit is safe from any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ThreadPool {
public:
    using Job = std::function<void()>;

    /// The process-wide pool.
    static ThreadPool& Shared();

    /// Runs `job` on a worker thread; a job must not throw.
    void Submit(Job job);
    /// Worker threads started so far, and those waiting for a job (for tests).
    std::size_t WorkerCount();
    std::size_t IdleCount();

private:
    void WorkerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
};
