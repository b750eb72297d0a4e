/*
 * Finds an X display for the test process, preferring the one in DISPLAY and otherwise starting
 * Xvfb, which picks a free number and reports it through a pipe. The static object in
 * EnsureXDisplay does this on the first call and stops its own Xvfb at process exit.
 */
#include "tests/support/XvfbDisplay.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

class Display {
public:
    Display() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            name_ = d;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ < 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        if (pid_ == 0) {
            close(fds[0]);
            // Xvfb reports every display number it finds taken on its way to a free one.
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x2048x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must close its write end, or the read below would never see the end of the
        // pipe if Xvfb dies.
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        // No number means Xvfb did not start; the child is reaped and the name stays empty.
        if (number.empty()) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return;
        }
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
    }
    ~Display() {
        // pid_ is still -1 for a display taken from the environment, so that one is left running.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace

const std::string& EnsureXDisplay() {
    static Display display;
    return display.Name();
}

} // namespace testing_support
