#pragma once
// Starts a helper program (the desktop's URL opener) without blocking the
// caller: the program is spawned directly (posix_spawnp: no shell, every
// argument one argv entry, so nothing in an address is ever interpreted) on a
// short-lived detached thread, which also waits for it so no zombie is left.
// Its standard streams go to /dev/null. A program that cannot be started, or
// that exits with a failure, is reported as one log line. Safe from any thread.

#include <chrono>
#include <string>
#include <vector>

namespace platform {

class ProcessLauncher {
public:
    /// Starts `program` (looked up in PATH unless it contains a '/') with
    /// `args`; returns at once. `missingHint` is added to the line logged when
    /// the program does not exist.
    static void Launch(std::string program, std::vector<std::string> args, std::string missingHint = {});
    /// Waits until every launch so far has ended, at most `timeout`; false on timeout (tests, shutdown).
    static bool WaitIdle(std::chrono::milliseconds timeout);
    /// Launches started so far in this process.
    static int LaunchCount();
};

} // namespace platform
