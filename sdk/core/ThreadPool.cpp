/*
 * Worker threads take jobs from one queue in arrival order, with mutex_ guarding the queue, the
 * worker list and the idle count.
 */
#include "sdk/core/ThreadPool.h"

ThreadPool& ThreadPool::Shared() {
    static ThreadPool* pool = new ThreadPool(); // never destroyed, see the header
    return *pool;
}

void ThreadPool::Submit(Job job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    // A notified worker counts as idle until it wakes, so idle_ is compared with the whole queue:
    // with one idle worker, a second quick Submit sees 1 < 2 and starts a thread.
    if (idle_ < jobs_.size())
        workers_.emplace_back([this] { WorkerLoop(); });
    else
        wake_.notify_one();
}

std::size_t ThreadPool::WorkerCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return workers_.size();
}

std::size_t ThreadPool::IdleCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return idle_;
}

void ThreadPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        --idle_;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr; // what the job captured goes before the worker waits again
        lock.lock();
    }
}
