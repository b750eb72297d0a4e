#pragma once
// QuietRepeatsSink: the terminal's log, without a line that comes back every
// few seconds. A service that cannot reach its server retries and logs the
// same request and the same error each time; at a terminal that is a wall of
// identical lines for as long as the game runs.
//
// A line (same level, same text) that comes again within `burstGap` seconds
// of its last coming is a repeat. A repeat is passed on at most once per
// `quietFor` seconds, with how many like it were held back since it was last
// shown; the others are held back. A line that comes back after a longer gap
// (a second victory a level later) is passed on as usual. The first time a
// line is held back, one line says so and where every line is kept (the
// log file). The sink holds what it counts for lines seen in the last
// `quietFor` seconds only. Called under the log's lock like every sink.

#include "platform/core/Log.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform {

class QuietRepeatsSink final : public LogSink {
public:
    /// `next`: the sink that prints; `logFile`: where every line is kept (named in the notice);
    /// `clock`: seconds, steady (the real clock unless a test gives one).
    explicit QuietRepeatsSink(std::shared_ptr<LogSink> next, std::string logFile, double burstGap = 10.0,
                              double quietFor = 60.0, std::function<double()> clock = {});

    void Write(const LogLine& line) override;

private:
    struct Seen {
        double lastCame = 0.0;  // the line's last coming
        double lastShown = 0.0; // when it was last passed on
        int held = 0;           // held back since then
    };
    void Forget(double now);

    std::shared_ptr<LogSink> next_;
    std::string logFile_;
    double burstGap_, quietFor_;
    std::function<double()> clock_;
    std::unordered_map<std::string, Seen> seen_; // by level and text
    bool noticed_ = false;
};

} // namespace platform
