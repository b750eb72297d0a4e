#pragma once
// A GL context for benchmarks that draw: the display named by DISPLAY, or an
// Xvfb started for the run (stopped by StopDisplay at the end of main), and
// the platform's hidden window with an OpenGL 3.3 core context on it.

#include "platform/app/HiddenGlContext.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_display {

inline pid_t& XvfbPid() {
    static pid_t pid = -1;
    return pid;
}

/// Starts an Xvfb on a free display and points DISPLAY at it.
inline bool StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) return false;
    XvfbPid() = pid;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

/// A current GL context for the rest of the process (an Xvfb first when there is no display).
inline bool MakeContext(const std::string& title, std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !StartXvfb()) {
        error = "no display and Xvfb did not start";
        return false;
    }
    // Kept to the end of the process: the Xvfb of the run may be gone before static destructors.
    static platform::HiddenGlContext* context = new platform::HiddenGlContext;
    return context->Open(title, error);
}

/// Stops the Xvfb this run started, if any.
inline void StopDisplay() {
    if (XvfbPid() > 0) {
        kill(XvfbPid(), SIGTERM);
        waitpid(XvfbPid(), nullptr, 0);
        XvfbPid() = -1;
    }
}

} // namespace bench_display
