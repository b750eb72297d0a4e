#pragma once
// Pieces the account client's tests share: canned replies per path for the
// loopback server, and a recorder of a result callback's calls.

#include "services/account/SDKService.h"
#include "tests/support/http/RawHttpServer.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

/// Replies per path (the default for any other path is a 404). Set from the
/// test's thread, read from the server's.
class Routes {
public:
    void Set(const std::string& path, std::string reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }
    std::string Respond(const std::string& request) {
        std::lock_guard lock(mutex_);
        auto it = replies_.find(RawHttpServer::Path(request));
        return it == replies_.end() ? RawHttpServer::Reply(404, "") : it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> replies_;
};

/// Every call of one result callback, with the thread it came on.
struct Backs {
    struct Call {
        bool ok;
        std::string text;
        std::thread::id thread;
    };
    std::vector<Call> calls;
    SDKService::Back Fn() {
        return [this](bool ok, const std::string& text) {
            calls.push_back({ok, text, std::this_thread::get_id()});
        };
    }
    bool Any() const { return !calls.empty(); }
};

} // namespace testing_support
