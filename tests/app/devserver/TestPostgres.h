#pragma once
// A throw-away PostgreSQL server for tests and benchmarks: Debian's
// postgresql binaries, a cluster made with initdb in a temporary folder, a
// free port on 127.0.0.1, stopped and removed at the end. Run as root (as CI
// is) it runs as the "postgres" system user the package creates, since the
// server refuses to run as root.
//
//   std::string why;
//   TestPostgres* pg = TestPostgres::Shared(why);   one per process, or null (why says)
//   std::string url = pg->NewDatabase(why);          a fresh empty database
//
// When the binaries are missing, Shared says so in one line and callers
// skip: nothing is faked.

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {

class TestPostgres {
public:
    ~TestPostgres() { Stop(); }

    /// The folder with Debian's initdb and postgres (the highest version), or empty.
    static std::filesystem::path BinDir() {
        std::error_code ec;
        std::filesystem::path best;
        for (auto it = std::filesystem::directory_iterator("/usr/lib/postgresql", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const auto bin = it->path() / "bin";
            if (std::filesystem::exists(bin / "initdb", ec) && std::filesystem::exists(bin / "postgres", ec))
                if (best.empty() || std::stoi(it->path().filename().string()) >
                                        std::stoi(best.parent_path().filename().string()))
                    best = bin;
        }
        return best;
    }

    /// The process's server, started at first use and stopped when the
    /// process exits; null with `why` when it cannot run here.
    static TestPostgres* Shared(std::string& why) {
        static std::mutex m;
        static std::unique_ptr<TestPostgres> shared;
        static std::string failure;
        std::lock_guard lock(m);
        if (!shared && failure.empty()) {
            auto pg = std::make_unique<TestPostgres>();
            if (pg->Start(failure)) {
                shared = std::move(pg);
                std::atexit([] { shared.reset(); });
            }
        }
        why = failure;
        return shared.get();
    }

    /// initdb and start; false with `why` on failure.
    bool Start(std::string& why) {
        const std::filesystem::path bin = BinDir();
        if (bin.empty()) {
            why = "PostgreSQL server binaries not found under /usr/lib/postgresql (Debian's postgresql "
                  "package)";
            return false;
        }
        char pattern[] = "/tmp/giants-pg-XXXXXX";
        if (!::mkdtemp(pattern)) {
            why = "cannot make a temporary folder for PostgreSQL";
            return false;
        }
        dir_ = pattern;
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                why = "running as root and there is no \"postgres\" user to run PostgreSQL as";
                return false;
            }
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            if (::chown(dir_.c_str(), uid_, gid_) != 0) {
                why = "cannot hand " + dir_.string() + " to the postgres user";
                return false;
            }
        }
        const std::string data = (dir_ / "data").string();
        if (Run({(bin / "initdb").string(), "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
                 "--locale=C", "--no-sync"},
                dir_ / "initdb.log", true) != 0) {
            why = "initdb failed (see " + (dir_ / "initdb.log").string() + ")";
            return false;
        }
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreePort();
            pid_ = Spawn({(bin / "postgres").string(), "-D", data, "-p", std::to_string(port_), "-h",
                          "127.0.0.1", "-k", dir_.string(), "-F", "-c", "max_connections=300", "-c",
                          "shared_buffers=256MB", "-c", "synchronous_commit=off"},
                         dir_ / "postgres.log");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < deadline) {
                if (PQping(Url().c_str()) == PQPING_OK) return true;
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break; // the port was taken in between: try another
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            Stop(false);
        }
        why = "the PostgreSQL server did not start (see " + (dir_ / "postgres.log").string() + ")";
        return false;
    }

    /// Stops the server (fast shutdown) and, unless `keepFolder`, removes its folder.
    void Stop(bool removeFolder = true) {
        if (pid_ > 0) {
            ::kill(pid_, SIGINT);
            int status = 0;
            for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) != pid_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
            pid_ = -1;
        }
        if (removeFolder && !dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }

    int Port() const { return port_; }
    std::string Url(const std::string& db = "postgres") const {
        return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + db;
    }

    /// A new empty database; its URL, or empty with `why`.
    std::string NewDatabase(std::string& why) {
        static std::atomic<int> n{0};
        const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        PGconn* c = PQconnectdb(Url().c_str());
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) why = std::string("CREATE DATABASE failed: ") + PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return ok ? Url(name) : std::string();
    }

private:
    /// Binds port 0 on loopback and hands back what the system chose.
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }

    pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            const int in = ::open("/dev/null", O_RDONLY);
            if (in >= 0) ::dup2(in, 0);
            ::setsid(); // a Ctrl-C in the test's terminal is the test's, not the server's
            if (uid_ != 0 && (::setgid(gid_) != 0 || ::setuid(uid_) != 0)) ::_exit(126);
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    int Run(const std::vector<std::string>& args, const std::filesystem::path& log, bool) {
        const pid_t pid = Spawn(args, log);
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

} // namespace testing_support
