/*
 * Runs HTTP connections on a few network threads and hands complete requests to a worker pool, so
 * a slow handler does not hold up the sockets. An accepted socket becomes a Session, which loops
 * through reading a header, taking the body whole or in chunks, running the handler or sink, and
 * writing the reply. Its socket steps run on one strand, and pending callbacks hold it by
 * shared_ptr, so it ends when no step is left. Past the connection cap a socket gets a fixed 503
 * instead. Listeners and reply headers must be set before Start, and Stop is final.
 */
#include "app/giants-devserver/HttpServer.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unordered_set>
#include <vector>

namespace devserver {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
/// How long a refused or over-cap connection is drained before it is closed.
constexpr std::chrono::milliseconds kDrainTime{5000};

const char* ReasonText(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 413:
        return "request body too large";
    case 431:
        return "request header too large";
    case 500:
        return "internal error";
    case 503:
        return "the server is busy; try again";
    default:
        return "error";
    }
}

/// A reply of the services' error form, {"code": S, "msg": "..."}.
HttpResponse ErrorReply(int status, const std::string& msg) {
    HttpResponse res;
    res.status = status;
    std::string text;
    // Exception text can end up here, so quotes and backslashes are escaped and control bytes
    // dropped; otherwise the body might not be valid JSON.
    for (const char c : msg) {
        if (c == '"' || c == '\\') text += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) text += c;
    }
    res.SetContent("{\"code\":" + std::to_string(status) + ",\"msg\":\"" + text + "\"}",
                   "application/json;charset=UTF-8");
    return res;
}

HttpRequest FromHeader(const http::request_header<>& h) {
    HttpRequest req;
    req.method = std::string(h.method_string());
    req.target = std::string(h.target());
    // The target is cut at "?" before decoding: "/a%3Fb?x=1" gives the path "/a?b" and x="1". A
    // "+" in the path stays a plus sign.
    const std::size_t q = req.target.find('?');
    req.path = http_text::Decode(std::string_view(req.target).substr(0, q), false);
    if (q != std::string::npos) http_text::ParseQuery(std::string_view(req.target).substr(q + 1), req.params);
    for (const auto& field : h)
        req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    return req;
}

// Compares the start of the type only, so "; charset=UTF-8" may follow. Lowering the text first
// makes the test case-blind.
bool IsForm(const HttpRequest& req) {
    std::string type = req.Header("Content-Type");
    for (char& c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

} // namespace

struct HttpServer::Impl {
    struct Listener {
        explicit Listener(net::io_context& ioc) : acceptor(ioc) {}
        tcp::acceptor acceptor;
        Handler handler;
        Opener opener;
    };
    class Session;

    Impl(HttpServerLimits l, Logger lg)
        : limits(l), log(std::move(lg)), pool(static_cast<std::size_t>(std::max(1, l.workerThreads))) {
        // Each connection takes one descriptor; leave room for files, the database and the listeners.
        rlimit lim{};
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
            // With a descriptor limit of 1024 the room is 1024 - 128 = 896, so a maxConnections of
            // 2048 is cut to 896. Limits of 256 and below give 128.
            const std::size_t room = lim.rlim_cur > 256 ? static_cast<std::size_t>(lim.rlim_cur) - 128 : 128;
            cap = std::min(limits.maxConnections, room);
        } else {
            cap = limits.maxConnections;
        }
    }

    void Accept(Listener& l);
    void RefuseOverCap(tcp::socket socket);
    void Logged(const HttpRequest& req, int status) {
        if (log) log(req, status);
    }

    HttpServerLimits limits;
    Logger log;
    std::vector<std::pair<std::string, std::string>> replyHeaders; ///< set before Start, then only read
    std::size_t cap = 0;
    std::atomic<bool> stopping{false};
    bool started = false, stopped = false;
    // Declared before the io_context: connections its pending handlers still
    // hold when it goes unregister themselves here.
    std::atomic<std::size_t> open{0}, overCap{0};
    // Guards `sessions`, which holds plain pointers. A session removes itself in its destructor
    // under this lock, so a pointer found here still points to an object, though perhaps one whose
    // last reference has gone.
    std::mutex sessionsMutex;
    std::condition_variable sessionsGone;
    std::unordered_set<Session*> sessions;

    net::io_context ioc;
    // Declared after the io_context, so the acceptors are destroyed before the context they belong
    // to.
    std::vector<std::unique_ptr<Listener>> listeners;
    net::thread_pool pool;
    std::vector<std::thread> threads;
};

/// One served connection, every step on its own strand.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    // Accept has already counted this connection in `open`; the destructor takes it off again. The
    // object must be owned by a shared_ptr before Run, which calls shared_from_this.
    Session(Impl& server, Listener& listener, tcp::socket socket)
        : server_(server), listener_(listener), stream_(std::move(socket)) {
        std::lock_guard lock(server_.sessionsMutex);
        server_.sessions.insert(this);
    }
    ~Session() {
        // Notifying with the lock held keeps Stop from seeing the empty set and moving on before
        // this thread is done with the condition variable.
        std::lock_guard lock(server_.sessionsMutex);
        server_.sessions.erase(this);
        --server_.open;
        server_.sessionsGone.notify_all();
    }

    void Run() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
    }

    /// The server stops: a connection waiting for a request closes now; one
    /// with a request in flight closes after its reply.
    void OnStop() {
        // `waiting_` is set from the start of ReadHeader until the header is in, so a connection
        // that has sent half a header is closed too.
        if (waiting_) Close();
    }
    net::any_io_executor Executor() { return stream_.get_executor(); }
    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

private:
    void ReadHeader() {
        if (server_.stopping) return Close();
        waiting_ = true;
        // A Beast parser reads one message, so every request gets a new one. `buffer_` is kept,
        // since it may already hold the start of the next request.
        head_.emplace();
        head_->header_limit(kHeaderLimit);
        // Not boost::none: this Beast compares a length with an empty limit as larger.
        head_->body_limit(kNoLimit);
        // This deadline also bounds how long a kept-alive connection may sit idle between
        // requests.
        stream_.expires_after(server_.limits.requestTimeout);
        http::async_read_header(
            stream_, buffer_, *head_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        waiting_ = false;
        // A deadline that passed closes the socket (tcp_stream does); so does a client that went.
        if (ec == http::error::header_limit) return Fail(431);
        if (ec) return Close();
        req_ = FromHeader(head_->get());
        keepAlive_ = head_->get().keep_alive();
        const bool expectContinue = beast::iequals(head_->get()[http::field::expect], "100-continue");
        const bool hasBody = head_->get().has_content_length() || head_->get().chunked();
        // The body gets the time limit again, plus a second for each MiB it says it has (a
        // chunked body: for as many as a streamed body may hold), so a large upload on a fair
        // line completes while a trickle is still cut off.
        const auto declared = head_->content_length();
        // Rounded up: a declared 10.5 MiB counts as 11, so with a request timeout of 10 s the body
        // gets 21 s. A request without a body adds nothing.
        const std::uint64_t mib = declared ? (*declared + kMiB - 1) / kMiB
                                           : (head_->get().chunked() ? server_.limits.chunkedBodyMiB : 0);
        bodyTime_ = server_.limits.requestTimeout + std::chrono::seconds(mib);
        if (hasBody) stream_.expires_after(bodyTime_);

        // The opener runs on the network thread before any of the body is read. It has three
        // outcomes: a sink takes the body in chunks, a filled refusal is sent at once, and neither
        // means the body is read whole below.
        if (hasBody && listener_.opener) {
            HttpResponse refusal;
            try {
                sink_ = listener_.opener(req_, refusal);
            } catch (const std::exception& e) {
                refusal = ErrorReply(500, std::string("internal error: ") + e.what());
            }
            if (sink_) {
                // The new parser takes over the header parser's state, so everything needed from
                // `head_` was copied out before. Body bytes that arrived with the header are still
                // in `buffer_`.
                streamed_.emplace(std::move(*head_));
                streamed_->body_limit(kNoLimit); // the sink keeps its own limits
                if (expectContinue) return SendContinue([this] { ReadChunk(); });
                return ReadChunk();
            }
            if (refusal.status != 0) return Reply(std::move(refusal), true);
        }
        // Checked before 100 Continue goes out, so a client that waits for it gets the 413 without
        // being asked for the body.
        if (declared && *declared > server_.limits.maxBodyBytes)
            return Reply(ErrorReply(413, "request body larger than " +
                                             std::to_string(server_.limits.maxBodyBytes) + " bytes"),
                         true);
        whole_.emplace(std::move(*head_));
        whole_->body_limit(server_.limits.maxBodyBytes);
        if (expectContinue && hasBody) return SendContinue([this] { ReadBody(); });
        ReadBody();
    }

    template <typename Next>
    void SendContinue(Next next) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        // `next` captures a bare `this`; the `self` held by the same callback is what keeps the
        // session alive while it runs.
        net::async_write(stream_, net::buffer(kContinue),
                         [self = shared_from_this(), next](beast::error_code ec, std::size_t) {
                             if (ec) return self->Close();
                             next();
                         });
    }

    void ReadBody() {
        http::async_read(
            stream_, buffer_, *whole_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    }

    void OnBody(beast::error_code ec) {
        // This is how a chunked body over the limit is caught, because its size is not known when
        // the header arrives.
        if (ec == http::error::body_limit)
            return Reply(ErrorReply(413, "request body larger than " +
                                             std::to_string(server_.limits.maxBodyBytes) + " bytes"),
                         true);
        if (ec) return Close();
        req_.body = std::move(whole_->get().body());
        whole_.reset();
        // The query's values are in `params` already, so for a name used in both places the form's
        // value comes second.
        if (IsForm(req_)) http_text::ParseQuery(req_.body, req_.params);
        Dispatch();
    }

    void ReadChunk() {
        // The parser writes straight into `chunk_`. Both fields are set before each read because
        // the parser moves them on as it fills the buffer.
        auto& body = streamed_->get().body();
        body.data = chunk_;
        body.size = sizeof chunk_;
        http::async_read(
            stream_, buffer_, *streamed_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnChunk(ec); });
    }

    void OnChunk(beast::error_code ec) {
        // need_buffer only says that the chunk is full while more of the body is to come, so it
        // counts as success.
        if (ec == http::error::need_buffer) ec = {};
        if (ec) {
            sink_.reset();
            return Close();
        }
        // `size` now holds the room left over: if 25536 of the 65536 bytes are free, 40000
        // arrived. The last read may bring none, and then Write is skipped.
        const std::size_t got = sizeof chunk_ - streamed_->get().body().size;
        HttpResponse refusal;
        if (got > 0) {
            bool ok = false;
            try {
                ok = sink_->Write(chunk_, got, refusal);
            } catch (const std::exception& e) {
                refusal = ErrorReply(500, std::string("internal error: ") + e.what());
            }
            if (!ok) {
                // Destroying the sink before Finish makes it remove what it wrote. The connection
                // needs draining only if part of the body is still to come.
                sink_.reset();
                return Reply(std::move(refusal), !streamed_->is_done());
            }
        }
        if (!streamed_->is_done()) return ReadChunk();
        streamed_.reset();
        // Write runs on the network thread, but Finish goes to the pool, as completing an upload
        // may take long. No read or write is pending meanwhile, so `req_` and `sink_` are used by
        // one thread at a time.
        net::post(server_.pool, [self = shared_from_this()] {
            HttpResponse res;
            try {
                self->sink_->Finish(self->req_, res);
            } catch (const std::exception& e) {
                res = ErrorReply(500, std::string("internal error: ") + e.what());
            }
            if (res.status == 0) res = ErrorReply(500, "internal error: no reply");
            self->sink_.reset();
            net::post(self->stream_.get_executor(),
                      [self, res = std::move(res)]() mutable { self->Reply(std::move(res), false); });
        });
    }

    void Dispatch() {
        // The handler may block here without stopping other connections' traffic. The reply is
        // posted back to the strand, because the stream may be touched only there.
        net::post(server_.pool, [self = shared_from_this()] {
            HttpResponse res;
            try {
                self->listener_.handler(self->req_, res);
            } catch (const std::exception& e) {
                res = ErrorReply(500, std::string("internal error: ") + e.what());
            } catch (...) {
                res = ErrorReply(500, "internal error");
            }
            // A handler that returns without setting a status would otherwise send an invalid
            // status of 0.
            if (res.status == 0) res = ErrorReply(500, "internal error: no reply");
            net::post(self->stream_.get_executor(),
                      [self, res = std::move(res)]() mutable { self->Reply(std::move(res), false); });
        });
    }

    /// A request that cannot be read: a short reply, then the connection closes.
    void Fail(int status) { Reply(ErrorReply(status, ReasonText(status)), true); }

    /// Sends `res`. With `drain` the rest of the request was not read: the
    /// connection closes after the reply, once the client has sent it all.
    void Reply(HttpResponse res, bool drain) {
        // The asynchronous write refers to the message until it completes, so the callback shares
        // ownership of it.
        auto out = std::make_shared<http::response<http::string_body>>();
        out->version(11);
        out->result(static_cast<unsigned>(res.status));
        if (!res.contentType.empty()) out->set(http::field::content_type, res.contentType);
        for (const auto& [name, value] : res.headers)
            out->insert(name, value);
        // `set` replaces a header of the same name, so the server-wide value wins over the
        // service's. The service's own headers use `insert`, which allows repeats.
        for (const auto& [name, value] : server_.replyHeaders)
            out->set(name, value);
        // After a drain the unread rest of the body would be taken for the next request, so such a
        // connection is never kept.
        const bool keep = keepAlive_ && !drain && !server_.stopping;
        out->keep_alive(keep);
        // A HEAD reply states the length the body would have had but sends no body.
        if (req_.method == "HEAD") {
            out->content_length(res.body.size());
        } else {
            out->body() = std::move(res.body);
            out->prepare_payload();
        }
        const int status = res.status;
        stream_.expires_after(server_.limits.requestTimeout);
        http::async_write(
            stream_, *out,
            [self = shared_from_this(), out, keep, drain, status](beast::error_code ec, std::size_t) {
                // Logged once the write has ended, even if it failed. An empty method means that
                // no header could be read, so there is no request to name.
                if (!self->req_.method.empty()) self->server_.Logged(self->req_, status);
                if (ec) return self->Close();
                if (drain) return self->Drain();
                if (!keep) {
                    beast::error_code ignored;
                    self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                    return self->Drain();
                }
                // Cleared so that a header that fails on the next round is not logged under this
                // request's name.
                self->req_ = HttpRequest{};
                self->ReadHeader();
            });
    }

    /// Reads and drops whatever the client still sends, then closes.
    void Drain() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        buffer_.consume(buffer_.size());
        // One deadline for the whole drain, not for each read. It is at least 5 s, and longer
        // where the body was granted more, so a large refused upload can still run to its end.
        stream_.expires_after(std::max<std::chrono::milliseconds>(kDrainTime, bodyTime_));
        DrainNext({});
    }
    void DrainNext(beast::error_code ec) {
        // The client closing its side and the deadline passing both arrive as an error, which is
        // how the loop ends.
        if (ec) return Close();
        stream_.async_read_some(
            net::buffer(chunk_),
            [self = shared_from_this()](beast::error_code e, std::size_t) { self->DrainNext(e); });
    }

    Impl& server_;
    Listener& listener_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> head_;
    std::optional<http::request_parser<http::string_body>> whole_;
    std::optional<http::request_parser<http::buffer_body>> streamed_;
    std::unique_ptr<BodySink> sink_;
    HttpRequest req_;
    std::chrono::milliseconds bodyTime_{0};
    bool keepAlive_ = false;
    bool waiting_ = false;
    char chunk_[kChunkBytes];
};

void HttpServer::Impl::Accept(Listener& l) {
    // Each socket gets a strand of its own, so one session's callbacks never overlap even with
    // several network threads.
    l.acceptor.async_accept(net::make_strand(ioc), [this, &l](beast::error_code ec, tcp::socket socket) {
        // Returning without another Accept ends the loop; closing the acceptor in Stop completes
        // the pending accept and leads here.
        if (stopping) return;
        if (!ec) {
            // `open` is raised before the session exists, because its destructor lowers it. A
            // refused or failed accept still goes on to the next one.
            if (open.load() >= cap) {
                RefuseOverCap(std::move(socket));
            } else {
                ++open;
                std::make_shared<Session>(*this, l, std::move(socket))->Run();
            }
        }
        Accept(l);
    });
}

/// A connection past the cap: a 503, then what the client sent is read and
/// dropped until it closes, so it reads the reply rather than a reset.
class OverCapReply : public std::enable_shared_from_this<OverCapReply> {
public:
    OverCapReply(tcp::socket s, std::atomic<std::size_t>& count, std::size_t cap,
                 const std::vector<std::pair<std::string, std::string>>& headers)
        : stream_(std::move(s)), count_(count) {
        std::string extra;
        for (const auto& [name, value] : headers)
            extra += name + ": " + value + "\r\n";
        const std::string body = "{\"code\":503,\"msg\":\"the server is at its connection limit (" +
                                 std::to_string(cap) + "); try again\"}";
        // Kept as a member because the write refers to it until it completes. The body is built
        // first, since Content-Length needs its size.
        text_ = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json;charset=UTF-8\r\n"
                "Connection: close\r\nRetry-After: 1\r\n" +
                extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    ~OverCapReply() { --count_; }
    void Run() {
        // Set once, so the 5 s cover the write and all the reads after it.
        stream_.expires_after(kDrainTime);
        net::async_write(stream_, net::buffer(text_),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return;
                             beast::error_code ignored;
                             self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                             self->Next();
                         });
    }

private:
    void Next() {
        stream_.async_read_some(net::buffer(sink_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (!ec) self->Next();
                                });
    }
    beast::tcp_stream stream_;
    std::atomic<std::size_t>& count_;
    std::string text_;
    char sink_[4096];
};

void HttpServer::Impl::RefuseOverCap(tcp::socket socket) {
    // As many refusals under way as served connections at most; past that a plain close.
    if (overCap.load() >= cap) {
        beast::error_code ec;
        socket.close(ec);
        return;
    }
    // Raised here and lowered by the OverCapReply destructor, so refusals under way are counted
    // apart from `open`.
    ++overCap;
    std::make_shared<OverCapReply>(std::move(socket), overCap, cap, replyHeaders)->Run();
}

HttpServer::HttpServer(HttpServerLimits limits, Logger log)
    : impl_(std::make_unique<Impl>(limits, std::move(log))) {}

HttpServer::~HttpServer() {
    Stop();
}

// Returns the bound port, or 0 with `error` set; on failure the half-made listener is dropped and
// its socket closes. Call it before Start, which begins accepting only on the listeners present
// then.
int HttpServer::Listen(const std::string& host, int port, Handler handler, Opener opener,
                       std::string& error) {
    auto l = std::make_unique<Impl::Listener>(impl_->ioc);
    l->handler = std::move(handler);
    l->opener = std::move(opener);
    beast::error_code ec;
    const auto address = net::ip::make_address(host, ec);
    if (ec) {
        error = "cannot listen on " + host + ": not an address";
        return 0;
    }
    const tcp::endpoint at(address, static_cast<unsigned short>(port));
    l->acceptor.open(at.protocol(), ec);
    // SO_REUSEADDR alone: a quick restart binds again, yet a second server cannot share the port.
    if (!ec) l->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) l->acceptor.bind(at, ec);
    if (!ec) l->acceptor.listen(impl_->limits.backlog, ec);
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) +
                (port == 0 ? " (no free port)" : " (is another server using the port?)") + ": " +
                ec.message();
        return 0;
    }
    // Read back from the socket, because port 0 lets the system choose.
    const int bound = l->acceptor.local_endpoint().port();
    impl_->listeners.push_back(std::move(l));
    return bound;
}

void HttpServer::SetReplyHeaders(std::vector<std::pair<std::string, std::string>> headers) {
    impl_->replyHeaders = std::move(headers);
}

void HttpServer::Start() {
    // Does nothing on a second call or after Stop: the io_context is not restarted, so serving
    // again takes a new HttpServer.
    if (impl_->started || impl_->stopped) return;
    impl_->started = true;
    for (auto& l : impl_->listeners)
        impl_->Accept(*l);
    for (int i = 0; i < std::max(1, impl_->limits.networkThreads); ++i)
        impl_->threads.emplace_back([this] { impl_->ioc.run(); });
}

// Must not be called from a handler or a network callback, since it joins the threads those run
// on.
void HttpServer::Stop() {
    Impl& s = *impl_;
    if (s.stopped) return;
    s.stopped = true;
    // Set before the acceptors close, so their callbacks see it and do not accept again.
    s.stopping = true;
    if (s.started) {
        // Close the listeners on the network threads, then tell each connection.
        std::promise<void> closed;
        net::post(s.ioc, [&s, &closed] {
            for (auto& l : s.listeners) {
                beast::error_code ec;
                l->acceptor.close(ec);
            }
            closed.set_value();
        });
        closed.get_future().wait();
        const auto tell = [&s](bool force) {
            // Held outside the lock: the last reference may go here, and a session's end takes the lock.
            std::vector<std::shared_ptr<Impl::Session>> alive;
            {
                std::lock_guard lock(s.sessionsMutex);
                // lock() gives null for a session whose destructor is already waiting for this
                // mutex; that one needs no message.
                for (Impl::Session* session : s.sessions)
                    if (auto held = session->weak_from_this().lock()) alive.push_back(std::move(held));
            }
            for (auto& session : alive)
                net::post(session->Executor(),
                          [session, force] { force ? session->Close() : session->OnStop(); });
        };
        tell(false);
        {
            std::unique_lock lock(s.sessionsMutex);
            // Ends as soon as the last session is gone, or when the grace time is over. Sessions
            // that remain are then closed by force and get another 500 ms to finish.
            s.sessionsGone.wait_for(lock, s.limits.stopGrace, [&s] { return s.sessions.empty(); });
        }
        tell(true);
        {
            std::unique_lock lock(s.sessionsMutex);
            s.sessionsGone.wait_for(lock, std::chrono::milliseconds(500),
                                    [&s] { return s.sessions.empty(); });
        }
        s.ioc.stop();
        for (auto& t : s.threads)
            t.join();
        s.threads.clear();
    }
    // Waits for handlers still running, even past the grace time. Their replies go to a stopped
    // io_context and are not sent.
    s.pool.join();
}

std::size_t HttpServer::OpenConnections() const {
    // Counts connections being drained too, but not those refused over the cap.
    return impl_->open.load();
}

std::size_t HttpServer::ConnectionCap() const {
    // May be lower than the configured maximum when the descriptor limit is the tighter one.
    return impl_->cap;
}

} // namespace devserver
