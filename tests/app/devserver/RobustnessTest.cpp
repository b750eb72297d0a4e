// The server against slow, idle, many and heavy clients, over raw sockets on
// 127.0.0.1: trickling headers, a full house of connections, large uploads
// against the folder quota, and a SIGTERM while clients hang on.

#include "tests/app/devserver/DevServerFixture.h"
#include "tests/app/devserver/ServerProcess.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace devserver_test {
namespace {

using Clock = std::chrono::steady_clock;

/// A blocking TCP connection to 127.0.0.1:port; closed when it goes.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect throws nothing. It leaves fd_ at -1, which Connected() reports and
        // which keeps the destructor from closing the same number twice.
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time. Deleting the copies also leaves no
    // implicit move, so the tests keep these clients in a vector of unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // Lets a test read one reply on a connection that stays open, where ReadAll() would wait for
    // the close.
    int Fd() const { return fd_; }
    /// Sends all of `data`; false (with errno) when the connection refused it.
    bool Send(std::string_view data) {
        while (!data.empty()) {
            // send() may take only part of the data, so the loop drops what went out and goes on.
            // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE
            // would kill the whole test process.
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    /// Reads until the peer closes or `timeout` passes; `reset` tells whether it ended in a reset.
    std::string ReadAll(std::chrono::milliseconds timeout, bool* reset = nullptr) {
        std::string out;
        const auto deadline = Clock::now() + timeout;
        // Cleared first, so the caller gets an answer for this read alone.
        if (reset) *reset = false;
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The wait is at least 1 ms: with 0.4 ms left the cast gives 0, and if the deadline
            // has just passed it could give a negative number, which poll() takes as "wait for
            // ever". A timeout or an interrupted poll goes back to the deadline test.
            if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
            char buf[16384];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // A reset ends the read, but bytes that came before it are still returned, so a reply
            // followed by a reset keeps its status.
            if (n < 0 && errno == ECONNRESET && reset) *reset = true;
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    /// True once the server closed its side (within `timeout`).
    bool ClosedWithin(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // Waits in slices of 50 ms, so the deadline is overrun by about one slice at most.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            // Zero bytes is an orderly close, and an error such as ECONNRESET counts as closed
            // too. EAGAIN and EINTR say nothing about the peer, so the loop goes on. Data that
            // arrives is thrown away: a reply sent before the close does not matter here.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
        }
        return false;
    }

private:
    int fd_ = -1;
};

/// The status of a raw HTTP reply ("HTTP/1.1 503 ..." -> 503), or 0.
int StatusOf(const std::string& reply) {
    // "HTTP/1.1 " is 9 characters and the status 3 more, so a reply under 12 characters cannot
    // hold one, and the digits start at offset 9.
    if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
    return std::atoi(reply.c_str() + 9);
}

/// Lets this process open as many descriptors as it may (the server's and the clients' ends).
void RaiseFileLimit() {
    rlimit files{};
    // Raising the soft limit as far as the hard one needs no privilege. When it cannot be raised
    // the old limit stays, and a test that needs more fails on its own count of connections.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

/// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"), or -1.
long StatusKb(pid_t pid, const char* field) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return -1;
    long kb = -1;
    char line[256];
    const std::size_t n = std::strlen(field);
    // The colon must follow the name directly, so a field whose name only begins with `field` does
    // not match. strtol skips the blanks after the colon and stops before the "kB".
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb;
}

/// Milliseconds a GET of the server time takes on a fresh connection; -1 without a 200.
long ProbeMs(int port) {
    const auto start = Clock::now();
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5);
    c.set_read_timeout(5);
    const auto r = c.Get("/app/v1/game/gettime");
    if (!r || r->status != 200) return -1;
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

/// Clients that send a request header one line every `every`, never finishing it.
class Tricklers {
public:
    // The request lines go out from the constructor, before the thread starts, so every client
    // that connected has begun its request when the constructor returns. From then on only the
    // thread writes to the sockets.
    Tricklers(int port, int count, std::chrono::milliseconds every) {
        for (int i = 0; i < count; ++i) {
            clients_.push_back(std::make_unique<RawClient>(port));
            if (clients_.back()->Connected()) clients_.back()->Send("GET /app/v1/game/gettime HTTP/1.1\r\n");
        }
        thread_ = std::thread([this, every] {
            int line = 0;
            while (!stop_) {
                // The result of Send() is ignored: once the server has cut a client off, further
                // lines just fail, and the other clients go on.
                for (auto& c : clients_)
                    if (c->Connected()) c->Send("X-Slow-" + std::to_string(line) + ": a\r\n");
                ++line;
                // Sleeps in steps of 10 ms and looks at stop_ between them, so the destructor need
                // not sit out a whole `every`.
                for (auto waited = std::chrono::milliseconds(0); waited < every && !stop_;
                     waited += std::chrono::milliseconds(10))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    // The thread must be joined before the members go, because it uses clients_ and stop_. The
    // sockets close only after that, so the server sees the clients hang on until the end.
    ~Tricklers() {
        stop_ = true;
        thread_.join();
    }
    // Counts the clients whose connect succeeded. It does not notice a later close by the server;
    // the tests ask OpenConnections() for that.
    int Connected() const {
        int n = 0;
        for (const auto& c : clients_)
            n += c->Connected() ? 1 : 0;
        return n;
    }

private:
    std::vector<std::unique_ptr<RawClient>> clients_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(DevServerTest, TwoHundredSlowClientsLeaveOthersAnsweredWithinASecond) {
    RaiseFileLimit();
    Start();
    Tricklers slow(server->AccountPort(), 200, std::chrono::milliseconds(500));
    ASSERT_EQ(slow.Connected(), 200);
    // A connect succeeds as soon as the kernel has queued it, so the server may still be
    // accepting. This gives it up to half a second, and the probes start either way.
    for (int i = 0; i < 5 && server->OpenConnections() < 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 6; ++i) {
        const long ms = ProbeMs(server->AccountPort());
        // ProbeMs() gives -1 on failure, which would pass the upper bound below, so the lower
        // bound is needed as well.
        EXPECT_GE(ms, 0) << "probe " << i << " got no answer";
        EXPECT_LT(ms, 1000) << "probe " << i;
        // The pauses spread the six probes over more than a second, so the slow clients send
        // further header lines in between.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

TEST_F(DevServerTest, AThousandConcurrentConnectionsAreAllAnswered) {
    RaiseFileLimit();
    Start();
    constexpr int kClients = 1000;
    std::vector<std::unique_ptr<RawClient>> clients;
    // All connected before any request goes: the listen backlog and the cap take them together.
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<RawClient>(server->AccountPort()));
    int sent = 0;
    // "Connection: close" matters: ReadAll() returns when the server closes, and on a kept
    // connection it would go on waiting after the full reply.
    for (auto& c : clients)
        if (c->Connected() &&
            c->Send("GET /app/v1/game/gettime HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"))
            ++sent;
    ASSERT_EQ(sent, kClients);
    int answered = 0, ok = 0;
    // One deadline for all the clients together. They are read in turn, and replies to the later
    // ones wait in their socket buffers meanwhile. Past the deadline each still gets 1 ms.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (auto& c : clients) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const std::string reply = c->ReadAll(std::max(left, std::chrono::milliseconds(1)));
        // `answered` counts a reply with any status and `ok` only a 200, so a failure shows
        // whether clients were refused or heard nothing.
        answered += StatusOf(reply) != 0 ? 1 : 0;
        ok += StatusOf(reply) == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, kClients);
    EXPECT_EQ(ok, kClients) << "the default cap is above a thousand";
}

TEST_F(DevServerTest, AConnectionPastTheCapGetsAnImmediate503) {
    options.maxConnections = 5;
    Start();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 5; ++i)
        idle.push_back(std::make_unique<RawClient>(server->AccountPort()));
    // Waits up to 2 s until the server itself counts all five. Were the extra client to come
    // sooner, it could be let in below the cap and get no refusal.
    for (int i = 0; i < 200 && server->OpenConnections() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server->OpenConnections(), 5u);

    RawClient extra(server->AccountPort());
    ASSERT_TRUE(extra.Connected());
    const auto start = Clock::now();
    // Nothing sent: the refusal does not wait for a request.
    const std::string reply = extra.ReadAll(std::chrono::seconds(5));
    // ReadAll() comes back early only when the connection ends, so staying under a second shows
    // that the server also closed it, not just that it answered.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(StatusOf(reply), 503) << reply;
    EXPECT_NE(reply.find("connection limit"), std::string::npos) << reply;

    // Closes the five sockets. The server needs a moment to notice, hence the wait before the next
    // request.
    idle.clear();
    for (int i = 0; i < 200 && server->OpenConnections() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Get(server->AccountPort(), "/app/v1/game/gettime").status, 200) << "served again below the cap";
}

TEST_F(DevServerTest, AHeaderOrBodyThatTakesTooLongIsCutOff) {
    options.requestTimeout = std::chrono::milliseconds(1000);
    Start();
    struct Case {
        const char* what;
        std::string sent;
    };
    for (const Case& c :
         {Case{"idle", ""}, Case{"half a header", "GET /app/v1/game/gettime HTTP/1.1\r\nHost:"},
          Case{"half a body", "POST /app/v1/mobile/register HTTP/1.1\r\nHost: t\r\nContent-Type: "
                              "application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\nimei="}}) {
        RawClient client(server->AccountPort());
        ASSERT_TRUE(client.Connected()) << c.what;
        // For the idle case this sends nothing at all. The half body promises 100 bytes and
        // delivers the 5 of "imei=".
        client.Send(c.sent);
        const auto start = Clock::now();
        EXPECT_TRUE(client.ClosedWithin(std::chrono::seconds(5))) << c.what;
        // The close has to come from the time limit and not from an instant refusal. The bound is
        // 800 ms and not the full 1000 because the clock here starts after the connection was
        // made.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(800)) << c.what;
    }
    // A trickle keeps no connection past the limit either, however steady.
    Tricklers slow(server->AccountPort(), 3, std::chrono::milliseconds(100));
    // Two and a half times the limit, while a header line goes out about every 100 ms. A limit
    // that began again with each line would never run out, and the three connections would still
    // be open.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(server->OpenConnections(), 0u);
}

TEST_F(DevServerTest, KeepAliveConnectionsServeOneRequestAfterAnother) {
    Start();
    RawClient c(server->AccountPort());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.Send("GET /app/v1/game/gettime HTTP/1.1\r\nHost: t\r\n\r\n"));
        std::string reply;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        // The connection stays open, so there is no close to mark the end of a reply; the first
        // "}" of the JSON body does. Bytes left unread would stand at the front of the next reply,
        // and StatusOf() would then give 0.
        while (reply.find("}") == std::string::npos && Clock::now() < deadline) {
            pollfd p{c.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(c.Fd(), buf, sizeof buf, 0);
            if (n <= 0) break;
            reply.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(StatusOf(reply), 200) << "request " << i << ": " << reply;
    }
}

/// One upload of `size` bytes of file over a raw socket, the body written in 1 MiB pieces.
struct UploadOutcome {
    // Stays 0 when no HTTP reply came back.
    int status = 0;
    bool reset = false;
};
// Builds the multipart request by hand, so the file is never held in memory as a whole. The reply
// is read even if sending broke off, since the server may refuse before the body is complete.
UploadOutcome RawUpload(int port, std::size_t size, const std::string& name) {
    UploadOutcome out;
    RawClient c(port);
    if (!c.Connected()) {
        out.reset = true;
        return out;
    }
    const std::string head = "\r\n--BOUNDARY\r\nContent-Disposition:form-data;name=\"file\";filename=\"" +
                             name + "\"\r\nContent-Type:application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--BOUNDARY--\r\n";
    // Content-Length must cover the part header, the file and the closing boundary. Were it too
    // small the server would stop reading early; were it too large it would wait for bytes that
    // never come.
    const std::string request = "POST /app/v1/upload/image HTTP/1.1\r\nHost: t\r\nContent-Type: "
                                "multipart/form-data;charset=utf-8;boundary=BOUNDARY\r\nContent-Length: " +
                                std::to_string(head.size() + size + tail.size()) + "\r\n\r\n";
    // Shared by all the upload threads, which only read it, so fourteen uploads need one block of
    // filler between them.
    static const std::string piece(1024 * 1024, 'u');
    bool sent = c.Send(request) && c.Send(head);
    for (std::size_t left = size; sent && left > 0;) {
        // The last piece is whatever is left: 64 MiB + 1 goes out as 64 full pieces and one of a
        // single byte.
        const std::size_t n = std::min(left, piece.size());
        sent = c.Send(std::string_view(piece).substr(0, n));
        left -= n;
    }
    if (sent) sent = c.Send(tail);
    if (!sent) out.reset = errno == ECONNRESET || errno == EPIPE;
    const std::string reply = c.ReadAll(std::chrono::seconds(60), &out.reset);
    out.status = StatusOf(reply);
    return out;
}

TEST_F(DevServerTest, FourteenLargeUploadsEachGetAReplyWithinTheQuotaAndTheServersMemory) {
    constexpr std::size_t kMiB = 1024 * 1024, kSize = 60 * kMiB;
    const std::filesystem::path uploads = options.dataDir / "uploads";
    // A process of its own, so that its memory can be measured apart from that of the clients.
    // With port 0 the system chooses the port, which is then read from the start line.
    Process p({"--port", "0", "--data-dir", options.dataDir.string(), "--bundle-dir", bundles.Str(),
               "--upload-quota", "200M"});
    const int port = PortIn(p.ReadLine());
    ASSERT_GT(port, 0);
    const long before = StatusKb(p.Pid(), "VmRSS");
    // First one just over the per-file cap: refused while it streams, nothing kept.
    const UploadOutcome tooBig = RawUpload(port, 64 * kMiB + 1, "huge.bin");

    // Sized before the threads start and never resized. Each thread writes only its own element,
    // so no lock is needed, and the results are read after the joins.
    std::vector<UploadOutcome> outcomes(14);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        threads.emplace_back(
            [&, i] { outcomes[i] = RawUpload(port, kSize, "big" + std::to_string(i) + ".bin"); });
    for (auto& t : threads)
        t.join();
    // VmHWM is the highest resident size so far, so reading it once at the end also catches a peak
    // in the middle of the uploads.
    const long peak = StatusKb(p.Pid(), "VmHWM");

    int stored = 0, refused = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_FALSE(outcomes[i].reset) << "upload " << i << " was reset";
        EXPECT_TRUE(outcomes[i].status == 200 || outcomes[i].status == 413 || outcomes[i].status == 507)
            << "upload " << i << " got " << outcomes[i].status;
        stored += outcomes[i].status == 200 ? 1 : 0;
        refused += outcomes[i].status == 507 ? 1 : 0;
    }
    // At most three files of 60 MiB fit, 180 of the 200 MiB, out of the 840 MiB sent.
    EXPECT_GE(stored, 1);
    EXPECT_GE(refused, 1) << "14 x 60 MiB do not fit in 200 MiB";
    EXPECT_EQ(tooBig.status, 413);
    EXPECT_FALSE(tooBig.reset);
    // Only whole files are left, and no more than the quota.
    std::uintmax_t total = 0;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(uploads)) {
        EXPECT_EQ(e.path().filename().string()[0] == '.', false) << "a part was left: " << e.path();
        // An exact size rules out a cut-off file, and also any remains of the oversized first
        // upload.
        EXPECT_EQ(e.file_size(), kSize) << e.path();
        total += e.file_size();
        ++files;
    }
    // Fails both when a 200 was given for a file that is not there and when a refused upload left
    // one behind.
    EXPECT_EQ(files, stored);
    EXPECT_LE(total, 200 * kMiB);
    // The bodies went to disk as they came: the server grew by far less than one of them. (Not
    // under the sanitizers, whose allocators hold freed memory back by design.)
    EXPECT_GT(before, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Both values are in kB, so the bound is 48 MiB: holding even one 60 MiB body in memory would
    // break it.
    EXPECT_LT(peak - before, 48 * 1024) << "server peak " << peak << " kB, at start " << before << " kB";
#endif
    std::printf("server resident memory: %ld kB at start, %ld kB at the peak\n", before, peak);

    p.Signal(SIGTERM);
    // Wait() gives -1 for a process that a signal killed, so 0 means that the server caught
    // SIGTERM and ended by itself.
    EXPECT_EQ(p.Wait(), 0);
}

TEST_F(DevServerTest, SigtermWithTricklingClientsExitsWithinFiveSeconds) {
    Process p({"--port", "0", "--data-dir", options.dataDir.string(), "--bundle-dir", bundles.Str()});
    const int port = PortIn(p.ReadLine());
    ASSERT_GT(port, 0);
    // Declared after the process, like the client below, so both are destroyed before it and keep
    // their connections open through the whole shutdown.
    Tricklers slow(port, 10, std::chrono::milliseconds(500));
    ASSERT_EQ(slow.Connected(), 10);
    // And one whose body trickles: a request in flight that will never complete.
    RawClient body(port);
    ASSERT_TRUE(body.Send("POST /app/v1/mobile/register HTTP/1.1\r\nHost: t\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\nimei="));
    // Gives the server time to accept the clients and start on their requests, so the signal meets
    // work in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_P(BackendTest, AnIdNextToOnesOwnFindsNoAccount) {
    Start();
    const std::string mine = Account("me");
    ASSERT_TRUE(IsRandomId(mine, "kxa")) << mine;
    ASSERT_EQ(UploadScore(mine, "Me", "10").Code(), "0");
    // With ids handed out in sequence, one of these accounts could sit right next to the first,
    // and the guess below would hit it.
    for (const std::string& other : {Account("other-1"), Account("other-2")})
        EXPECT_EQ(UploadScore(other, "Other", "5").Code(), "0");
    const auto neighbour = [&](int step) {
        std::string id = mine;
        char& last = id.back();
        const std::string hex = "0123456789abcdef";
        // Moves the last hex digit by one, wrapping at both ends: "0" with step -1 gives (0 + 16 -
        // 1) % 16 = 15, "f", and "f" with step 1 gives 32 % 16 = 0, "0". The digit must be
        // lower-case hex, or find() has no position to give.
        last = hex[(hex.find(last) + 16 + step) % 16];
        return id;
    };
    for (const int step : {-1, 1}) {
        const std::string id = neighbour(step);
        // The score is far above the 10 and 5 already stored, so had it landed it would show at
        // the head of the ranking read below.
        EXPECT_EQ(UploadScore(id, "HACKED", "999999").Code(), "2001") << id;
        EXPECT_EQ(Rank("total", id).Code(), "2001") << id;
    }
    const Reply board = Rank("total", mine);
    ASSERT_EQ(board.Code(), "0") << board.body;
    EXPECT_EQ(board.doc["content"]["list"][0]["userName"], "Me") << "no upload through a guessed id landed";
    EXPECT_EQ(board.body.find("kxa"), std::string::npos)
        << "no id of any account in a ranking: " << board.body;
}

} // namespace
} // namespace devserver_test
