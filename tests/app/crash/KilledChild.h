#pragma once
// Starts a program of the build as a child process and kills it with SIGKILL
// after a given delay (unless it has ended first), then collects what it
// printed. Standard output and error go to files, so every byte the child
// wrote before the kill is kept.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace crash_testing {

struct KilledRun {
    bool killed = false; ///< false when the child ended on its own before the delay
    int code = -1;       ///< the exit code when it ended on its own
    std::string out, err;
};

/// Runs `program` with `args` (environment: this one's, with `set` replaced
/// and `unset` removed), kills it after `delay` and waits for it.
KilledRun RunAndKill(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& scratch, std::chrono::microseconds delay,
                     const std::map<std::string, std::string>& set = {},
                     const std::vector<std::string>& unset = {});

/// Runs `program` like RunAndKill until a line containing `text` shows on its
/// standard error, then kills it. The real time from the start to that line,
/// or none when the child ended or `limit` passed first (`err` gets what it printed).
std::optional<std::chrono::milliseconds>
TimeUntilLine(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& scratch, const std::string& text, std::chrono::milliseconds limit,
              const std::map<std::string, std::string>& set, const std::vector<std::string>& unset,
              std::string& err);

/// The seed of the random kill moments: GIANTS_CRASH_SEED when set, else a fresh one.
std::uint32_t KillSeed();
/// How many kills a test makes: GIANTS_CRASH_RUNS when set, else `normal`
/// (`sanitized` in an AddressSanitizer build, whose children run several times slower).
int KillRuns(int normal, int sanitized);

/// The lines of `text` that end in a newline (a line cut off by the kill is left out).
std::vector<std::string> WholeLines(const std::string& text);

/// Names in `folder` that start with `prefix`.
std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder, const std::string& prefix);

} // namespace crash_testing
