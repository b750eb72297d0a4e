#pragma once
// Benchmark helpers for network code: a loopback server in a child process
// (so its threads and memory do not count against the client being measured),
// and the process's peak resident memory.

#include "tests/support/http/RawHttpServer.h"

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_support {

/// Peak resident memory of this process so far, in kB.
inline long MaxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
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
