#include "platform/web/RequestThreads.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace platform {

RequestThreads::RequestThreads(std::string name, int limit)
    : name_(std::move(name)), limit_(std::max(limit, 1)) {}

bool RequestThreads::Submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(job));
    // Waiting threads take queued jobs; when there are more jobs than waiting
    // threads (a woken thread counts as waiting until it runs), start one
    // while under the bound.
    if (idle_ > 0) work_.notify_one();
    if (static_cast<int>(queue_.size()) <= idle_) return true;
    if (threads_ >= limit_) return true; // waits for a running job to end
    ++threads_;
    try {
        std::thread([this] { Loop(); }).detach();
    } catch (const std::system_error& e) {
        --threads_;
        if (threads_ > 0) return true; // the threads there are will get to it
        queue_.pop_back();
        lock.unlock();
        Log::Error(name_ + ": cannot start a request thread: " + e.what());
        return false;
    }
    return true;
}

void RequestThreads::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A thread beyond a lowered bound ends instead of taking more work.
        if (threads_ > limit_) break;
        if (queue_.empty()) {
            ++idle_;
            work_.wait(lock, [this] { return !queue_.empty() || threads_ > limit_; });
            --idle_;
            continue;
        }
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        peak_ = std::max(peak_, running_);
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(name_ + ": a request job failed: " + e.what());
        } catch (...) {
            Log::Error(name_ + ": a request job failed");
        }
        job = nullptr; // its captures go before the job counts as ended
        lock.lock();
        --running_;
    }
    --threads_;
}

void RequestThreads::SetLimit(int limit) {
    std::unique_lock lock(mutex_);
    const int old = limit_;
    limit_ = std::max(limit, 1);
    if (limit_ < old) {
        work_.notify_all();
        return;
    }
    // A raised bound starts threads for jobs that were waiting.
    int missing = std::min<int>(static_cast<int>(queue_.size()) - idle_, limit_ - threads_);
    for (; missing > 0; --missing) {
        ++threads_;
        try {
            std::thread([this] { Loop(); }).detach();
        } catch (const std::system_error&) {
            --threads_;
            break;
        }
    }
}

int RequestThreads::Limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

int RequestThreads::Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

int RequestThreads::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int RequestThreads::PeakRunning() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

std::size_t RequestThreads::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace platform
