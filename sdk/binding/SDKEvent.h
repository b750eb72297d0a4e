#pragma once
// SDKEvent<Args...>: a multicast callback that adapters raise and callers
// subscribe to. Subscribing returns a token; unsubscribing takes it.
// Main thread only.

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class SDKEvent {
public:
    using Callback = std::function<void(Args...)>;

    /// Adds a subscriber; returns its token.
    int Add(Callback callback) {
        subscribers_.emplace_back(next_, std::move(callback));
        return next_++;
    }
    /// Removes the subscriber of `token`; unknown tokens are ignored.
    void Remove(int token) {
        for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it)
            if (it->first == token) {
                subscribers_.erase(it);
                return;
            }
    }
    /// Calls every subscriber in the order they subscribed (a copy, so they may unsubscribe).
    void Invoke(Args... args) const {
        const auto copy = subscribers_;
        for (const auto& [token, callback] : copy)
            if (callback) callback(args...);
    }
    std::size_t Count() const { return subscribers_.size(); }

private:
    std::vector<std::pair<int, Callback>> subscribers_;
    int next_ = 1;
};
