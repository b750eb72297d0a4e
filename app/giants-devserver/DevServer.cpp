#include "app/giants-devserver/DevServer.h"

#include "app/giants-devserver/AccountService.h"
#include "app/giants-devserver/AccountStore.h"
#include "app/giants-devserver/BundleCatalog.h"
#include "app/giants-devserver/Envelope.h"
#include "app/giants-devserver/ParamStore.h"
#include "app/giants-devserver/ParamsService.h"
#include "app/giants-devserver/UpdateService.h"
#include "app/giants-devserver/UploadService.h"
#include "app/giants-devserver/WebRoot.h"
#include "platform/core/Log.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <thread>

namespace devserver {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHost = "127.0.0.1";

const char* StatusText(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 413:
        return "request body too large";
    case 414:
        return "request address too long";
    case 500:
        return "internal error";
    case 503:
        return "unavailable";
    default:
        return "error";
    }
}

} // namespace

struct DevServer::Services {
    Services(const fs::path& dataDir, const fs::path& bundleDir)
        : accounts(dataDir / "accounts.json"), params(dataDir / "params.json"),
          catalog(bundleDir, dataDir / BundleCatalog::kVersionFile), upload(dataDir / "uploads"),
          paramsService(params), update(catalog) {}

    AccountStore accounts;
    ParamStore params;
    BundleCatalog catalog;
    std::unique_ptr<AccountService> account;
    UploadService upload;
    ParamsService paramsService;
    UpdateService update;
};

struct DevServer::Listener {
    httplib::Server server;
    std::thread thread;
    std::vector<DevService*> services;
    int requested = 0;
    int port = 0;
};

DevServer::DevServer(DevServerOptions options) : options_(std::move(options)) {}

DevServer::~DevServer() {
    Stop();
}

std::string DevServer::RequestLine(const std::string& method, const std::string& path, int status) {
    std::string shown = path;
    const std::size_t prefix = std::strlen(ParamsService::kPrefix);
    // The application key is a secret; the line shows where it stood.
    if (shown.size() > prefix && shown.compare(0, prefix, ParamsService::kPrefix) == 0)
        shown = shown.substr(0, prefix) + "***";
    std::string line = method + " ";
    for (const char c : shown) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            line += buf;
        } else {
            line += c;
        }
    }
    return line + " -> " + std::to_string(status);
}

std::string DevServer::StartLine() const {
    const std::string base = std::string("http://") + kHost + ":";
    return "giants-devserver: account " + base + std::to_string(accountPort_) + "/app/v1/ (upload " + base +
           std::to_string(accountPort_) + "/app/v1/upload/image), params " + base +
           std::to_string(paramsPort_) + ParamsService::kPrefix + "<key>, update " + base +
           std::to_string(updatePort_) + UpdateService::kPrefix + "<product>/resource/android/, data " +
           options_.dataDir.string() + ", bundles " + bundleDir_.string();
}

bool DevServer::Start(const DevServerPorts& ports) {
    Stop();
    error_.clear();
    const auto fail = [this](std::string why) {
        Stop();
        error_ = std::move(why);
        return false;
    };
    for (const int p : {ports.account, ports.params, ports.update})
        if (p < 0 || p > 65535) return fail("port " + std::to_string(p) + " is not between 0 and 65535");
    if (options_.dataDir.empty()) return fail("no data directory given");
    std::error_code ec;
    fs::create_directories(options_.dataDir, ec);
    if (ec || !fs::is_directory(options_.dataDir, ec))
        return fail("cannot create the data directory " + options_.dataDir.string() + ": " + ec.message());
    if (options_.bundleDir.empty()) {
        bundleDir_ = options_.dataDir / "bundles";
        fs::create_directories(bundleDir_, ec);
    } else {
        bundleDir_ = options_.bundleDir;
    }
    if (!fs::is_directory(bundleDir_, ec))
        return fail("the bundle folder " + bundleDir_.string() + " does not exist");

    services_ = std::make_unique<Services>(options_.dataDir, bundleDir_);
    std::string warning;
    services_->accounts.Load(warning);
    if (!warning.empty()) platform::Log::Error("giants-devserver: " + warning);
    services_->params.Load(warning);
    if (!warning.empty()) platform::Log::Error("giants-devserver: " + warning);
    services_->catalog.Load(warning);
    if (!warning.empty()) platform::Log::Error("giants-devserver: " + warning);
    if (!options_.paramsFile.empty()) {
        std::string error;
        if (!services_->params.Seed(options_.paramsFile, error)) return fail(error);
    }
    const std::optional<std::int64_t> fixed = options_.fixedTime;
    services_->account = std::make_unique<AccountService>(
        services_->accounts,
        AccountService::Failures{options_.failRegister, options_.rejectRegister, options_.failLogin,
                                 options_.rejectLogin},
        [fixed] {
            if (fixed) return *fixed;
            using namespace std::chrono;
            return static_cast<std::int64_t>(
                duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
        });

    struct Role {
        int port;
        std::vector<DevService*> services;
        int* bound;
    };
    Role roles[] = {
        {ports.account, {services_->account.get(), &services_->upload}, &accountPort_},
        {ports.single ? ports.account : ports.params, {&services_->paramsService}, &paramsPort_},
        {ports.single ? ports.account : ports.update, {&services_->update}, &updatePort_},
    };
    std::vector<Listener*> ofRole;
    for (Role& role : roles) {
        Listener* shared = nullptr;
        for (auto& l : listeners_)
            if (ports.single || (role.port != 0 && l->requested == role.port)) shared = l.get();
        if (!shared) {
            listeners_.push_back(std::make_unique<Listener>());
            shared = listeners_.back().get();
            shared->requested = role.port;
        }
        shared->services.insert(shared->services.end(), role.services.begin(), role.services.end());
        ofRole.push_back(shared);
    }

    const auto log = options_.requestLog;
    for (auto& owned : listeners_) {
        Listener* l = owned.get();
        httplib::Server& s = l->server;
        s.set_payload_max_length(UploadService::kMaxUploadBytes);
        s.set_keep_alive_timeout(1);
        // The library's default adds SO_REUSEPORT, which lets a second server bind a port in use and
        // silently take half its requests. SO_REUSEADDR alone still allows a quick restart.
        s.set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        s.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
            const std::string line = RequestLine(req.method, req.path, res.status);
            if (log)
                log(line);
            else
                platform::Log::Info(line);
        });
        s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
            // Statuses the library sets itself (a body too large, a broken request) come without a body.
            if (res.body.empty())
                Envelope::Error(res, res.status,
                                std::string(StatusText(res.status)) + ": " + req.method + " " + req.path);
        });
        s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown exception";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            Envelope::Error(res, 500, "internal error: " + what);
        });
        const fs::path webRoot = options_.webRoot;
        if (!webRoot.empty())
            s.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
                for (const auto& [name, value] : WebRoot::IsolationHeaders()) res.set_header(name, value);
            });
        const auto dispatch = [l, webRoot](const httplib::Request& req, httplib::Response& res) {
            try {
                for (DevService* service : l->services)
                    if (service->Handle(req, res)) return;
                if (auto file = WebRoot::ServeStatic(webRoot, req.method, req.target)) {
                    res.status = file->status;
                    res.set_header("Cache-Control", "no-cache");
                    res.set_content(std::move(file->body), file->contentType.c_str());
                    return;
                }
                Envelope::Error(res, 404, "no such endpoint: " + req.method + " " + req.path);
            } catch (const std::exception& e) {
                Envelope::Error(res, 500, std::string("internal error: ") + e.what());
            }
        };
        s.Get(".*", dispatch);
        s.Post(".*", dispatch);
        s.Put(".*", dispatch);
        s.Delete(".*", dispatch);
        s.Patch(".*", dispatch);
        s.Options(".*", dispatch);

        if (l->requested == 0) {
            l->port = s.bind_to_any_port(kHost);
            if (l->port <= 0) return fail(std::string("cannot listen on ") + kHost + " (no free port)");
        } else {
            if (!s.bind_to_port(kHost, l->requested))
                return fail(std::string("cannot listen on ") + kHost + ":" + std::to_string(l->requested) +
                            " (is another server using the port?)");
            l->port = l->requested;
        }
        l->thread = std::thread([l] { l->server.listen_after_bind(); });
        // Stop() only reaches a server whose loop has started; wait for it (it starts at once).
        for (int i = 0; i < 5000 && !s.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    accountPort_ = ofRole[0]->port;
    paramsPort_ = ofRole[1]->port;
    updatePort_ = ofRole[2]->port;
    return true;
}

void DevServer::Stop() {
    for (auto& l : listeners_) {
        if (l->thread.joinable()) {
            // The accept loop may be a moment from starting; stop() only works once it runs.
            for (int i = 0; i < 5000 && !l->server.is_running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            l->server.stop();
            l->thread.join();
        }
    }
    listeners_.clear();
    services_.reset();
    accountPort_ = paramsPort_ = updatePort_ = 0;
}

} // namespace devserver
