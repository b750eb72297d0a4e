/*
 * Runs a program as a child process, ends it with SIGKILL at a chosen moment and reads back the
 * files that took its output. Both runners share one pattern: start the child, poll it without
 * blocking, kill it only if it has not been reaped, then wait for it before reading its output.
 * The remaining helpers choose the seed and number of kills from the environment, and pick whole
 * lines or matching file names out of what a killed child left.
 */
#include "tests/app/crash/KilledChild.h"

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace crash_testing {

KilledRun RunAndKill(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& scratch, std::chrono::microseconds delay,
                     const std::map<std::string, std::string>& set, const std::vector<std::string>& unset) {
    std::filesystem::create_directories(scratch);
    const auto outPath = scratch / "killed.stdout", errPath = scratch / "killed.stderr";
    KilledRun run;
    const int child =
        testing_support::StartChild(program, args, {set, unset, ""}, "/dev/null", outPath, errPath);
    // A failed start returns the defaults: not killed, code -1, no output.
    if (child < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, which
        // also reaps it and fills status.
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        // The child may exit by itself between the last poll and the kill; status then shows a
        // normal exit, so killed stays false and the exit code is taken below.
        run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    run.out = testing_support::ReadAll(outPath);
    run.err = testing_support::ReadAll(errPath);
    return run;
}

std::optional<std::chrono::milliseconds>
TimeUntilLine(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& scratch, const std::string& text, std::chrono::milliseconds limit,
              const std::map<std::string, std::string>& set, const std::vector<std::string>& unset,
              std::string& err) {
    std::filesystem::create_directories(scratch);
    const auto outPath = scratch / "timed.stdout", errPath = scratch / "timed.stderr";
    const auto start = std::chrono::steady_clock::now();
    const int child =
        testing_support::StartChild(program, args, {set, unset, ""}, "/dev/null", outPath, errPath);
    if (child < 0) return std::nullopt;
    std::optional<std::chrono::milliseconds> found;
    int status = 0;
    bool ended = false;
    while (!ended && !found && std::chrono::steady_clock::now() - start < limit) {
        // Read before asking whether the child ended: a line written just before its end still counts.
        if (testing_support::ReadAll(errPath).find(text) != std::string::npos)
            found = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          start);
        else
            ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!found && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Finding the text leaves the child running, so this ends it after a match as well as after
    // the limit.
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    err = testing_support::ReadAll(errPath);
    return found;
}

std::uint32_t KillSeed() {
    if (const char* env = std::getenv("GIANTS_CRASH_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(env, nullptr, 10));
    return std::random_device{}();
}

int KillRuns(int normal, int sanitized) {
    if (const char* env = std::getenv("GIANTS_CRASH_RUNS")) {
        const int n = std::atoi(env);
        // Zero, a negative number or text that is not a number falls through to the build's own
        // count.
        if (n > 0) return n;
    }
#if defined(__SANITIZE_ADDRESS__)
    (void)normal;
    return sanitized;
#else
    (void)sanitized;
    return normal;
#endif
}

std::vector<std::string> WholeLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\nbc" this yields only "a": no newline follows "bc", so the loop stops there. Empty
    // lines are kept.
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

} // namespace crash_testing
