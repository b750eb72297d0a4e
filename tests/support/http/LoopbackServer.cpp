#include "tests/support/http/LoopbackServer.h"

#include <stdexcept>

#if defined(__SANITIZE_THREAD__)
// The server library is prebuilt without ThreadSanitizer instrumentation: the
// memory its own threads touch through intercepted calls (memcpy, memcmp)
// looks unsynchronised. Reports whose calls come from inside it are dropped;
// races in the code of a test or of the system are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace testing_support {

std::string LoopbackServer::Recorded::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string LoopbackServer::Recorded::Param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
    // Called for every reply (404 included) after the body was read and
    // before the reply is written, so the record exists before the client
    // sees an answer.
    server_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        Recorded r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        r.version = req.version;
        for (const auto& [k, v] : req.headers)
            r.headers.emplace(k, v);
        r.body = req.body;
        r.params = req.params;
        // Form bodies are parsed only for routes that ask for it; parse them here for every one.
        if (r.params.empty() &&
            req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            httplib::detail::parse_query_text(req.body, r.params);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
        }
        arrived_.notify_all();
    });
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

void LoopbackServer::Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens; wait for the accept loop so Stop() cannot race its start.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::Stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

std::string LoopbackServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::Url(std::string_view path) const {
    return BaseUrl() + std::string(path);
}

std::vector<LoopbackServer::Recorded> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int LoopbackServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
}

bool LoopbackServer::WaitForRequests(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return static_cast<int>(requests_.size()) >= count; });
}

} // namespace testing_support
