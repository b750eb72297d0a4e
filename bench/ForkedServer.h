#pragma once
// Benchmark helpers for network code: a loopback server in a child process
// (so its threads and memory do not count against the client being measured),
// the process's peak resident memory, and one batch measured in a process of
// its own.

#include "tests/support/http/RawHttpServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench_support {

/// Peak resident memory of this process's image so far, in kB (VmHWM).
/// Unlike getrusage's maxrss it starts afresh at exec: maxrss carries over
/// the peak of the process that spawned this one. -1 if unreadable.
inline long MaxRssKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    long kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

/// The first argument that makes a benchmark program measure one batch in a
/// process of its own (see RunInFreshProcess) instead of running benchmarks.
inline constexpr std::string_view kFreshProcessFlag = "--fresh-process-batch";

/// Runs this program again as a new process (a fresh exec, so nothing of this
/// process's heap or threads is in it) with kFreshProcessFlag followed by
/// `args`, and returns the whole number it prints on its standard output,
/// or -1 when it could not be started, failed or printed nothing.
///
/// A peak-memory figure taken this way belongs to that one batch: the peak
/// of a long-running process only rises, so a later batch measured in it
/// against a fresh baseline would under-report.
inline long RunInFreshProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> all{"/proc/self/exe", std::string(kFreshProcessFlag)};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[256];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    char* end = nullptr;
    const long value = std::strtol(out.c_str(), &end, 10);
    return end == out.c_str() ? -1 : value;
}

/// A loopback server that answers every request with `reply`, in a child
/// process forked at construction (make it before any worker thread exists);
/// the parent learns its port.
class ForkedServer {
public:
    explicit ForkedServer(const std::string& reply) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            testing_support::RawHttpServer server(testing_support::RawHttpServer::Reply(200, reply));
            const int port = server.Port();
            if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
            close(fds[1]);
            for (;;)
                pause();
        }
        close(fds[1]);
        if (read(fds[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        close(fds[0]);
    }
    ~ForkedServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ForkedServer(const ForkedServer&) = delete;
    ForkedServer& operator=(const ForkedServer&) = delete;

    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool Ok() const { return pid_ > 0 && port_ > 0; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace bench_support
