/*
 * Runs a real DevServer inside the test process and talks to it over HTTP on 127.0.0.1. A test
 * fills in the options, calls Start() and then uses the request helpers, which encode their fields
 * with Form(), send them and hand back a Reply with its JSON already parsed. Account() builds on
 * Register() and GuestLogin(), and its result feeds UploadScore() and Rank(). Options reach a
 * server when Start() builds it, so a changed option needs another Start(), which keeps the data
 * directory and with it the stored state.
 */
#pragma once
// A DevServer on a private data directory and bundle folder, started on
// ports the system chooses, with clients that speak the game's wire forms.

#include "app/giants-devserver/DevServer.h"
#include "platform/core/Log.h"
#include "services/http/HttpParams.h"
#include "services/http/HttpUtils.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace devserver_test {

using nlohmann::json;

/// One value form-encoded exactly as the game's client encodes it.
inline std::string Encode(const std::string& text) {
    return HttpUtils::FormEncode(text);
}

/// Pairs joined in order by the game's client's own encoder, so the server is
/// tested against the wire text the client really sends.
inline std::string Form(const std::vector<std::pair<std::string, std::string>>& pairs) {
    HttpParams params;
    for (const auto& [name, value] : pairs)
        params.Set(name, value);
    return HttpUtils::GetDicStringFormat(params);
}

// Gives an empty string when the file cannot be opened, so a caller cannot tell a missing file
// from an empty one.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. The stream is a temporary, so the data is flushed and the file closed
// by the end of the statement.
inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

/// One reply: status, body and the body read as JSON (null when it is not JSON).
struct Reply {
    // Stays -1 when no HTTP reply came back at all, which no real status can equal.
    int status = -1;
    std::string body;
    json doc;
    // dump() gives the JSON text: the number 0 becomes "0", but a string would keep its quotes.
    // Comparing with "0" therefore also checks that the code is a number.
    std::string Code() const { return doc.is_object() && doc.contains("code") ? doc["code"].dump() : ""; }
    // A msg that is not a string makes get() throw, which fails the test.
    std::string Msg() const {
        return doc.is_object() && doc.contains("msg") ? doc["msg"].get<std::string>() : "";
    }
};

inline Reply ToReply(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.body = r->body;
    // With exceptions turned off, a body that is not JSON gives a "discarded" value. The next line
    // turns it into null, so tests meet one form of "no JSON".
    out.doc = json::parse(r->body, nullptr, false);
    if (out.doc.is_discarded()) out.doc = nullptr;
    return out;
}

class DevServerTest : public ::testing::Test {
protected:
    static constexpr const char* kGame = "1234567890";
    static constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

    DevServerTest() {
        options.dataDir = data.Path() / "state";
        options.bundleDir = bundles.Path();
        // The lock is needed because the server may call this from its own threads while the test
        // reads through Lines().
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        };
    }
    // Members are destroyed in reverse order, so lines and linesMutex would go before the server.
    // Stopping it here keeps the log callback from touching them afterwards.
    ~DevServerTest() override { Stop(); }

    /// Starts (or restarts) a server with the current options.
    void Start(const devserver::DevServerPorts& ports = devserver::DevServerPorts::Any()) {
        // The old server must be gone before the new one opens the same data directory.
        Stop();
        server = std::make_unique<devserver::DevServer>(options);
        // ASSERT_TRUE leaves Start() but not the calling test, which runs on after a failed start.
        ASSERT_TRUE(server->Start(ports)) << server->Error();
    }
    // May be called repeatedly or before the first Start(): a null server is skipped.
    void Stop() {
        if (server) server->Stop();
        server.reset();
    }

    Reply PostForm(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pairs) {
        return PostRaw(server->AccountPort(), path, Form(pairs), "application/x-www-form-urlencoded");
    }
    Reply PostRaw(int port, const std::string& path, const std::string& body, const std::string& type) {
        // A client per request shares no connection between calls, so several threads can use the
        // helpers at once.
        httplib::Client c("127.0.0.1", port);
        return ToReply(c.Post(path.c_str(), body, type.c_str()));
    }
    /// A GET with the client's query text and its header.
    Reply Get(int port, const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& query = {}) {
        httplib::Client c("127.0.0.1", port);
        const std::string target = query.empty() ? path : path + "?" + Form(query);
        return ToReply(c.Get(target.c_str(), {{"Content-Type", "text/html;charset=UTF-8;"}}));
    }

    /// Registers a device named `device` and returns its kxUdid.
    std::string Register(const std::string& device, const std::string& game = kGame) {
        // The one name fills all three identifier fields, so equal names mean the same device
        // within a game.
        const Reply r = PostForm("/app/v1/mobile/register", {{"imei", device},
                                                             {"androidId", device},
                                                             {"address", device},
                                                             {"mobileType", "android"},
                                                             {"gameCode", game}});
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a
        // failure the caller still gets a string, empty if the reply was no JSON object.
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.Code(), "0") << r.body;
        return r.doc.is_object() ? r.doc["content"].value("kxUdid", "") : "";
    }
    Reply GuestLogin(const std::string& kxUdid, const std::string& nikename = "默认",
                     const std::string& game = kGame) {
        return PostForm("/app/v1/member/register", {{"kxUdid", kxUdid},
                                                    {"platformType", "guest"},
                                                    {"nikename", nikename},
                                                    {"mobileType", "android"},
                                                    {"gameCode", game}});
    }
    /// Registers and logs in a device; returns its account id.
    std::string Account(const std::string& device) {
        const Reply r = GuestLogin(Register(device));
        EXPECT_EQ(r.Code(), "0") << r.body;
        return r.doc.is_object() ? r.doc["content"].value("kxAccount", "") : "";
    }
    Reply UploadScore(const std::string& account, const std::string& name, const std::string& score,
                      const std::string& rankName = "normal", const std::string& head = "1") {
        // The field is called kxUdid, but it carries the account id from Account(), not the device
        // id; Rank() does the same.
        return PostForm("/app/v1/rank/upload", {{"kxUdid", account},
                                                {"userHead", head},
                                                {"userName", name},
                                                {"rankName", rankName},
                                                {"userScore", score},
                                                {"mobileType", "android"},
                                                {"gameCode", kGame}});
    }
    Reply Rank(const std::string& which, const std::string& account, const std::string& rankName = "normal") {
        return Get(
            server->AccountPort(), "/app/v1/rank/" + which,
            {{"kxUdid", account}, {"rankName", rankName}, {"mobileType", "android"}, {"gameCode", kGame}});
    }

    std::vector<std::string> Lines() {
        // Returns a copy made under the lock, so the caller can walk through it while further
        // requests are logged.
        std::lock_guard lock(linesMutex);
        return lines;
    }

    testing_support::TempDir data, bundles;
    platform::ScopedLogCapture log;
    devserver::DevServerOptions options;
    std::unique_ptr<devserver::DevServer> server;
    std::mutex linesMutex;
    std::vector<std::string> lines;
};

} // namespace devserver_test
