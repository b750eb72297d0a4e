#pragma once
// The built giants-devserver as a child process: its stdout read line by
// line, signals sent to it, its exit awaited.

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace devserver_test {

/// A running giants-devserver whose stdout is read line by line.
class Process {
public:
    explicit Process(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) return;
        const int errFd = ::open("/dev/null", O_WRONLY);
        std::vector<char*> argv{const_cast<char*>(GIANTS_DEVSERVER_EXE)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(errFd, 2);
            ::close(out[0]);
            ::execv(GIANTS_DEVSERVER_EXE, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(errFd);
        fd_ = out[0];
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (fd_ >= 0) ::close(fd_);
    }

    /// The next stdout line; empty at the end of output or after 20 s without one.
    std::string ReadLine(int timeoutMs = 20000) {
        while (true) {
            if (const std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void Signal(int sig) { ::kill(pid_, sig); }
    pid_t Pid() const { return pid_; }
    /// The exit code, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        const bool exited = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status);
        pid_ = -1;
        return exited ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

/// The account port in a start line, or -1.
inline int PortIn(const std::string& startLine) {
    const std::string mark = "account http://127.0.0.1:";
    const std::size_t at = startLine.find(mark);
    return at == std::string::npos ? -1 : std::atoi(startLine.c_str() + at + mark.size());
}

} // namespace devserver_test
