/*
 * Serves exact bytes over loopback sockets, with one accept thread and one thread per connection.
 * Serve reads one request, records it, waits while the server is silent, then sends either the
 * streaming reply or what NextReply picks, and closes. Settings, records and the list of open
 * sockets share one mutex, and one condition variable announces new requests, the end of silence
 * and the stop. Stop ends the accept thread before it touches the connections, so none can be
 * added behind its back.
 */
#include "tests/support/http/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <stdexcept>

namespace testing_support {
namespace {

int BindLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below tells which.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Content-Length of a request head, 0 when absent.
std::size_t ContentLength(std::string_view head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The leading line break keeps the name from matching in the middle of another header. It is
    // part of the 17 characters skipped below: 2 for the break and 15 for the name with its colon.
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    std::size_t i = at + 17;
    while (i < lower.size() && lower[i] == ' ')
        ++i;
    std::size_t n = 0;
    while (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])))
        n = n * 10 + static_cast<std::size_t>(lower[i++] - '0');
    return n;
}

} // namespace

RawHttpServer::RawHttpServer() : RawHttpServer(Reply(200, "OK")) {}

RawHttpServer::RawHttpServer(std::string defaultReply) : defaultReply_(std::move(defaultReply)) {
    listenFd_ = BindLoopback(&port_);
    if (listenFd_ < 0 || ::listen(listenFd_, SOMAXCONN) != 0)
        throw std::runtime_error("RawHttpServer: cannot listen on 127.0.0.1");
    // The thread starts last, once the socket listens and the port is known.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
    Stop();
}

// Any extra headers must bring their own line ends, since the blank line that closes the head is
// added straight after them. Reply(404, "no") gives a head with Content-Length 2 and then the two
// body bytes.
std::string RawHttpServer::Reply(int status, std::string_view body, std::string_view extraHeaders) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    out += extraHeaders;
    out += "\r\n";
    out += body;
    return out;
}

std::string RawHttpServer::RequestLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

std::string RawHttpServer::Target(const std::string& request) {
    const std::string line = RequestLine(request);
    const auto a = line.find(' ');
    const auto b = line.rfind(' ');
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the six characters from 4 on are
    // returned. A line with fewer than two spaces gives an empty string.
    return a == std::string::npos || b <= a ? std::string() : line.substr(a + 1, b - a - 1);
}

std::string RawHttpServer::Path(const std::string& request) {
    const std::string target = Target(request);
    return target.substr(0, target.find('?'));
}

std::string RawHttpServer::Header(const std::string& request, std::string_view name) {
    const std::string head = request.substr(0, request.find("\r\n\r\n"));
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos) {
        const std::size_t start = at + 2;
        // When no line break follows, find returns the largest value, so min picks the end of the
        // head.
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        const std::string line = head.substr(start, end - start);
        const auto colon = line.find(':');
        // The colon has to sit right after the name, so "Host" does not match "Hostname: x". Case
        // is ignored, and the first match wins when a header is repeated.
        if (colon != std::string::npos && colon == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            std::size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            return line.substr(v);
        }
        at = end < head.size() ? end : std::string::npos;
    }
    return {};
}

std::string RawHttpServer::Body(const std::string& request) {
    const auto at = request.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : request.substr(at + 4);
}

void RawHttpServer::SetDefaultReply(std::string bytes) {
    std::lock_guard lock(mutex_);
    defaultReply_ = std::move(bytes);
}

void RawHttpServer::QueueReply(std::string bytes) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(bytes));
}

void RawHttpServer::SetSilent(bool silent) {
    {
        std::lock_guard lock(mutex_);
        silent_ = silent;
    }
    // Connections held back in Serve sleep on this condition and need the wake-up to send their
    // replies.
    changed_.notify_all();
}

void RawHttpServer::SetStreamingReply(std::string head, std::string chunk, std::uint64_t bodyBytes,
                                      std::string path) {
    // The settings are replaced as a whole and never edited, so a connection already streaming
    // keeps its own copy. A bodyBytes of 0 means no end: the chunk repeats until the client leaves
    // or the server stops. An empty path applies to every request.
    auto s = std::make_shared<Streaming>();
    s->path = std::move(path);
    s->head = std::move(head);
    s->chunk = std::move(chunk);
    s->bodyBytes = bodyBytes;
    std::lock_guard lock(mutex_);
    streaming_ = std::move(s);
}

void RawHttpServer::ClearStreamingReply() {
    std::lock_guard lock(mutex_);
    streaming_.reset();
}

int RawHttpServer::PeakConnections() const {
    std::lock_guard lock(mutex_);
    return peakConnections_;
}

int RawHttpServer::Accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::string RawHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> RawHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int RawHttpServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
}

bool RawHttpServer::WaitForRequests(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return static_cast<int>(requests_.size()) >= count; });
}

void RawHttpServer::Stop() {
    // Only the first call does the work; a later one returns at once, even if the first is still
    // joining.
    if (stopping_.exchange(true)) return;
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    ::close(listenFd_);
    // The threads are moved out and joined without the lock, because Serve takes the same lock to
    // finish and joining under it would deadlock.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
        for (Connection& c : connections_)
            threads.push_back(std::move(c.thread));
        connections_.clear();
    }
    // The stop flag was set before the lock above was taken, so a silent connection either sees it
    // when checking or is already asleep and woken here.
    changed_.notify_all();
    for (auto& t : threads)
        t.join();
}

void RawHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms limit lets the loop notice a stop even when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            break;
        }
        // Join the connections that have finished, so a long run keeps few threads.
        for (auto it = connections_.begin(); it != connections_.end();) {
            // The flag is set after Serve has returned and given up the lock, so joining here
            // while holding it cannot deadlock.
            if (it->done->load()) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        // The socket is listed before its thread starts, so that Serve finds the entry when it
        // removes it.
        openFds_.push_back(fd);
        ++accepted_;
        peakConnections_ = std::max(peakConnections_, static_cast<int>(openFds_.size()));
        // The thread shares ownership of the flag because Stop clears the connection list while
        // threads may still be running.
        auto done = std::make_shared<std::atomic<bool>>(false);
        connections_.push_back({std::thread([this, fd, done] {
                                    Serve(fd);
                                    done->store(true);
                                }),
                                done});
    }
}

void RawHttpServer::SetResponder(std::function<std::string(const std::string& request)> responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::string RawHttpServer::NextReply(const std::string& request) {
    std::function<std::string(const std::string&)> responder;
    {
        std::lock_guard lock(mutex_);
        // The responder is copied and then called without the lock, so it may ask this server for
        // its requests, and a slow one does not hold up other connections. Several connections may
        // run it at the same time.
        responder = responder_;
    }
    if (responder) return responder(request);
    std::lock_guard lock(mutex_);
    // A responder comes first, then the queued replies in order, each used once, and the default
    // reply when the queue is empty.
    if (queued_.empty()) return defaultReply_;
    std::string r = std::move(queued_.front());
    queued_.pop_front();
    return r;
}

void RawHttpServer::Serve(int fd) {
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    char buffer[16 * 1024];
    bool complete = false;
    while (!stopping_) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A client that leaves before its request is complete is neither recorded nor answered.
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos) {
            // The search covers all the data so far, as the blank line may be split between two
            // reads.
            headEnd = data.find("\r\n\r\n");
            // The part handed over keeps the line break of the last header. For "GET / HTTP/1.1"
            // with only "Content-Length: 5" the head ends at 33, so 33 + 4 + 5 = 42 bytes are
            // wanted.
            if (headEnd != std::string::npos)
                wanted = headEnd + 4 + ContentLength(data.substr(0, headEnd + 2));
        }
        if (headEnd != std::string::npos && data.size() >= wanted) {
            complete = true;
            break;
        }
    }
    if (complete) {
        {
            // Recording comes before the reply, so a test that has its answer can already find the
            // request.
            std::lock_guard lock(mutex_);
            requests_.push_back(data);
        }
        changed_.notify_all();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !silent_ || stopping_.load(); });
        }
        std::shared_ptr<const Streaming> streaming;
        {
            std::lock_guard lock(mutex_);
            streaming = streaming_;
        }
        // A streaming reply meant for another path is put aside and the ordinary reply is used.
        // The query is not part of the comparison.
        if (streaming && !streaming->path.empty() && Path(data) != streaming->path) streaming.reset();
        if (!stopping_ && streaming) {
            auto sendAll = [&](std::string_view bytes) {
                std::size_t sent = 0;
                while (sent < bytes.size() && !stopping_) {
                    // Without MSG_NOSIGNAL, a client that has closed its end could stop the whole
                    // test process with SIGPIPE instead of giving an error here.
                    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) return false;
                    sent += static_cast<std::size_t>(n);
                }
                return sent == bytes.size();
            };
            bool open = sendAll(streaming->head);
            std::uint64_t body = 0;
            while (open && !stopping_ && !streaming->chunk.empty() &&
                   (streaming->bodyBytes == 0 || body < streaming->bodyBytes)) {
                std::string_view piece = streaming->chunk;
                // The last piece is cut to fit: a 4-byte chunk and 10 body bytes go out as 4, 4
                // and 2.
                if (streaming->bodyBytes != 0 && streaming->bodyBytes - body < piece.size())
                    piece = piece.substr(0, static_cast<std::size_t>(streaming->bodyBytes - body));
                open = sendAll(piece);
                body += piece.size();
            }
            ::shutdown(fd, SHUT_WR);
        } else if (!stopping_) {
            const std::string reply = NextReply(data);
            std::size_t sent = 0;
            while (sent < reply.size()) {
                const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            // Let the client read to the end before the socket goes.
            pollfd p{fd, POLLIN, 0};
            // Closing with unread input can make the system reset the connection and lose the end
            // of the reply, so input is read and dropped until the client closes or the server
            // stops.
            while (!stopping_ && ::poll(&p, 1, 50) >= 0) {
                if (p.revents == 0) continue;
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
            }
        }
    }
    // Removing and closing the socket under one lock keeps Stop from shutting down a number the
    // system has already given to something else.
    std::lock_guard lock(mutex_);
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    ::close(fd);
}

int UnusedLoopbackPort() {
    int port = 0;
    const int fd = BindLoopback(&port);
    // The port is free again from here and nothing reserves it, so another process could take it.
    // The result is 0 when no socket could be bound.
    if (fd >= 0) ::close(fd);
    return port;
}

} // namespace testing_support
