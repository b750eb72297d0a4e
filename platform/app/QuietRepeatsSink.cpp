/*
 * Passes log lines on to another sink while thinning out repeats. Write looks each line up in
 * seen_, then shows it, holds it back, or shows it with the number held. Forget keeps that table
 * from growing without bound.
 */
#include "platform/app/QuietRepeatsSink.h"

#include <chrono>
#include <cmath>

namespace platform {

QuietRepeatsSink::QuietRepeatsSink(std::shared_ptr<LogSink> next, std::string logFile, double burstGap,
                                   double quietFor, std::function<double()> clock)
    : next_(std::move(next)), logFile_(std::move(logFile)), burstGap_(burstGap), quietFor_(quietFor),
      clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

void QuietRepeatsSink::Write(const LogLine& line) {
    const double now = clock_();
    // Levels other than Error share the prefix "I", so the same text at two of them counts as one
    // line.
    const std::string key = (line.level == LogLevel::Error ? "E" : "I") + line.text;
    auto it = seen_.find(key);
    if (it == seen_.end()) {
        if (seen_.size() >= 512) Forget(now);
        seen_.emplace(key, Seen{now, now, 0});
        next_->Write(line);
        return;
    }
    Seen& s = it->second;
    // Must be worked out before lastCame is overwritten, or every line would look like a repeat.
    const bool repeat = now - s.lastCame < burstGap_;
    s.lastCame = now;
    if (repeat && now - s.lastShown < quietFor_) {
        ++s.held;
        if (!noticed_) {
            noticed_ = true;
            next_->Write(
                {LogLevel::Info, "(a line that comes back every few seconds is shown here once a minute; " +
                                     logFile_ + " has every line)"});
        }
        return;
    }
    // With the defaults, a line coming every 5 s is shown at 0, held 11 times from 5 to 55, and
    // shown at 60 with "(11 more like it in the last 60 s)".
    if (s.held == 0) {
        next_->Write(line);
    } else {
        LogLine shown = line;
        shown.text += " (" + std::to_string(s.held) + " more like it in the last " +
                      std::to_string(static_cast<long>(std::lround(now - s.lastShown))) + " s)";
        next_->Write(shown);
    }
    s.lastShown = now;
    s.held = 0;
}

void QuietRepeatsSink::Forget(double now) {
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (now - it->second.lastCame >= quietFor_)
            it = seen_.erase(it);
        else
            ++it;
    }
    if (seen_.size() >= 512) seen_.clear(); // that many different lines a minute: none of them repeats
}

} // namespace platform
