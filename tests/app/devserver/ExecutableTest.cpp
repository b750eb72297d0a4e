// The built giants-devserver executable: its options, its start line, one
// line per request on stdout, and a clean stop on SIGTERM.

#include "tests/app/devserver/DevServerFixture.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace devserver_test {
namespace {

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
    std::string ReadLine() {
        while (true) {
            if (const std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void Signal(int sig) { ::kill(pid_, sig); }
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

int PortIn(const std::string& startLine) {
    const std::string mark = "account http://127.0.0.1:";
    const std::size_t at = startLine.find(mark);
    return at == std::string::npos ? -1 : std::atoi(startLine.c_str() + at + mark.size());
}

TEST_F(DevServerTest, TheExecutableServesUntilSigterm) {
    WriteFile(data.Path() / "seed.json", R"({"ShowBanner":"1"})");
    Process p({"--port", "0", "--data-dir", options.dataDir.string(), "--bundle-dir", bundles.Str(),
               "--params", (data.Path() / "seed.json").string(), "--fixed-time", "1700000000000"});
    const std::string start = p.ReadLine();
    const int port = PortIn(start);
    ASSERT_GT(port, 0) << start;
    EXPECT_NE(start.find("data " + options.dataDir.string()), std::string::npos) << start;

    EXPECT_EQ(Get(port, "/app/v1/game/gettime").doc["content"], 1700000000000);
    EXPECT_EQ(Get(port, std::string("/gameserver/app/v1/gameParam/") + kKey).doc["dataList"][0]["value"],
              "1");
    // Each line is written after its reply went out, so two requests may log in either order.
    std::vector<std::string> lines = {p.ReadLine(), p.ReadLine()};
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"GET /app/v1/game/gettime -> 200",
                                               "GET /gameserver/app/v1/gameParam/*** -> 200"}));
    p.Signal(SIGTERM);
    EXPECT_EQ(p.ReadLine(), "giants-devserver: stopping (SIGTERM)");
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(options.dataDir / "params.json"));
}

TEST_F(DevServerTest, TheExecutableRefusesBadOptions) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const std::vector<Case> cases = {
        {{"--port", "0", "--account-port", "1"}, 2},
        {{"--account-port", "70000"}, 2},
        {{"--params-port", "-1"}, 2},
        {{"--update-port", "80a"}, 2},
        {{"--fail-register", "many"}, 2},
        {{"--fixed-time", "soon"}, 2},
        {{"--no-such-option"}, 2},
        {{"serve"}, 2},
        {{"--port", "0", "--bundle-dir", (data.Path() / "nowhere").string()}, 1},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", options.dataDir.string()});
        Process p(args);
        EXPECT_EQ(p.Wait(), c.code) << ::testing::PrintToString(c.args);
    }
}

} // namespace
} // namespace devserver_test
