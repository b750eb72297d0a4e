/*
 * Runs a helper program without blocking the caller: Launch counts it and starts a detached
 * thread, which spawns the program, waits for its exit and logs failures. The counters in S() are
 * shared by callers and launch threads and are touched only under its mutex. When running falls to
 * 0, idle wakes WaitIdle.
 */
#include "platform/services/ProcessLauncher.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// Never destroyed: a detached launch thread may still finish while the
// process exits, and must not find its lock gone.
struct State {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    int launched = 0;
};
State& S() {
    static State* state = new State;
    return *state;
}

void RunAndWait(const std::string& program, const std::vector<std::string>& args, const std::string& hint) {
    // These pointers refer to strings in program and args, which outlive the spawn, and the array
    // must end with a null pointer. No shell is involved, so each argument arrives as it is.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads as empty and both output streams are discarded, so the helper's output
    // does not mix with the game's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns the error number itself, so err is tested rather than errno.
    const int err = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    const std::string what = args.empty() ? program : program + " " + args.back();
    if (err != 0) {
        if (err == ENOENT)
            Log::Error("cannot run " + program + ": it was not found" +
                       (hint.empty() ? "" : " (" + hint + ")"));
        else
            Log::Error("cannot run " + program + ": " + std::strerror(err));
        return;
    }
    int status = 0;
    // A signal can interrupt the wait, so it is retried; collecting the status also keeps the
    // child from staying a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        Log::Error(what + " failed with exit status " + std::to_string(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status))
        Log::Error(what + " ended by signal " + std::to_string(WTERMSIG(status)));
}

} // namespace

void ProcessLauncher::Launch(std::string program, std::vector<std::string> args, std::string missingHint) {
    {
        // Counted before the thread exists, so a WaitIdle right after Launch already sees this
        // run.
        std::lock_guard lock(S().mutex);
        ++S().running;
        ++S().launched;
    }
    try {
        std::thread([program = std::move(program), args = std::move(args), hint = std::move(missingHint)] {
            RunAndWait(program, args, hint);
            std::lock_guard lock(S().mutex);
            if (--S().running == 0) S().idle.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        Log::Error(std::string("cannot start a thread to run a helper program: ") + e.what());
        // No thread will lower the count, so it is undone here; launched keeps the attempt.
        std::lock_guard lock(S().mutex);
        if (--S().running == 0) S().idle.notify_all();
    }
}

bool ProcessLauncher::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(S().mutex);
    // True at once when nothing runs, false if something still runs at the timeout; the predicate
    // also covers spurious wake-ups.
    return S().idle.wait_for(lock, timeout, [] { return S().running == 0; });
}

int ProcessLauncher::LaunchCount() {
    std::lock_guard lock(S().mutex);
    return S().launched;
}

} // namespace platform
