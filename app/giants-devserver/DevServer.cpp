/*
 * Runs the account, parameter and update servers in one process, on up to three local listeners.
 * Start prepares the folders, opens the stores, builds the services and groups them by port, then
 * gives each group a handler that asks its services in turn and falls back to static files and a
 * 404. Stop undoes this, and is also the first step of Start and the clean-up of a failed one. The
 * handlers hold plain pointers into the services, so the HTTP server has to go before the services
 * do.
 */
#include "app/giants-devserver/DevServer.h"

#include "app/giants-devserver/AccountService.h"
#include "app/giants-devserver/BundleCatalog.h"
#include "app/giants-devserver/Envelope.h"
#include "app/giants-devserver/HttpServer.h"
#include "app/giants-devserver/ParamStore.h"
#include "app/giants-devserver/ParamsService.h"
#include "app/giants-devserver/SqlAccountStore.h"
#include "app/giants-devserver/UpdateService.h"
#include "app/giants-devserver/UploadService.h"
#include "app/giants-devserver/WebRoot.h"
#include "platform/core/Log.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace devserver {

namespace fs = std::filesystem;

namespace {

// The loopback address, so the listeners can be reached from this machine alone.
constexpr const char* kHost = "127.0.0.1";

} // namespace

// What one run owns, created by Start and dropped by Stop. Members are built in the order they are
// declared and destroyed in reverse, so params and catalog stand before the services constructed
// from them, and accounts before account, which keeps a reference to it.
struct DevServer::Services {
    Services(const fs::path& dataDir, const fs::path& bundleDir, std::uint64_t uploadQuota)
        : params(dataDir / "params.json"), catalog(bundleDir, dataDir / BundleCatalog::kVersionFile),
          upload(dataDir / "uploads", uploadQuota), paramsService(params), update(catalog) {}

    // This and account stay null after construction; Start fills them, in that order, once the
    // database is open.
    std::unique_ptr<AccountStorage> accounts;
    ParamStore params;
    BundleCatalog catalog;
    std::unique_ptr<AccountService> account;
    UploadService upload;
    ParamsService paramsService;
    UpdateService update;
};

DevServer::DevServer(DevServerOptions options) : options_(std::move(options)) {}

DevServer::~DevServer() {
    Stop();
}

// Control bytes are escaped so that one request stays on one line: a newline shows as \x0A. Bytes
// from 0x80 up pass unchanged, which keeps UTF-8 readable.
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

// Shows the ports really bound, also where 0 was asked for. Stop resets them to 0, so the line is
// of use between a successful Start and the next Stop.
std::string DevServer::StartLine() const {
    const std::string base = std::string("http://") + kHost + ":";
    return "giants-devserver: account " + base + std::to_string(accountPort_) + "/app/v1/ (upload " + base +
           std::to_string(accountPort_) + "/app/v1/upload/image), params " + base +
           std::to_string(paramsPort_) + ParamsService::kPrefix + "<key>, update " + base +
           std::to_string(updatePort_) + UpdateService::kPrefix + "<product>/resource/android/, data " +
           options_.dataDir.string() + ", bundles " + bundleDir_.string() + ", accounts " + database_;
}

bool DevServer::Start(const DevServerPorts& ports) {
    // A second Start replaces the running server, whose ports must be free before they are asked
    // for again.
    Stop();
    error_.clear();
    // Every early return goes through here, so a failed start leaves no listener or service
    // behind, and the reason stays in error_, which Stop does not touch.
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
    // The default folder is made on demand, but a folder that was named has to exist, so a
    // mistyped path is reported. The test below also catches a default folder that could not be
    // created.
    if (options_.bundleDir.empty()) {
        bundleDir_ = options_.dataDir / "bundles";
        fs::create_directories(bundleDir_, ec);
    } else {
        bundleDir_ = options_.bundleDir;
    }
    if (!fs::is_directory(bundleDir_, ec))
        return fail("the bundle folder " + bundleDir_.string() + " does not exist");

    services_ = std::make_unique<Services>(options_.dataDir, bundleDir_, options_.uploadQuota);
    {
        const std::string url =
            options_.database.empty() ? (options_.dataDir / "accounts.sqlite").string() : options_.database;
        std::string error, notice, warning;
        auto db = SqlDatabase::Open(url, error);
        if (!db) return fail(error);
        auto store =
            SqlAccountStore::Open(std::move(db), options_.dataDir / "accounts.json", notice, warning, error);
        if (!store) return fail(error);
        if (!notice.empty()) platform::Log::Info("giants-devserver: " + notice);
        if (!warning.empty()) platform::Log::Error("giants-devserver: " + warning);
        // Taken before the move below, which leaves `store` null.
        database_ = store->Describe();
        services_->accounts = std::move(store);
    }
    std::string warning;
    services_->params.Load(warning);
    if (!warning.empty()) platform::Log::Error("giants-devserver: " + warning);
    services_->catalog.Load(warning);
    if (!warning.empty()) platform::Log::Error("giants-devserver: " + warning);
    // Trouble in the stored files is logged and the start goes on; a seed file that was asked for
    // and cannot be used ends it.
    if (!options_.paramsFile.empty()) {
        std::string error;
        if (!services_->params.Seed(options_.paramsFile, error)) return fail(error);
    }
    // Copied so that the clock holds its own value and needs no pointer to this object. With a
    // fixed time the ranking day stands still too.
    const std::optional<std::int64_t> fixed = options_.fixedTime;
    services_->account = std::make_unique<AccountService>(
        *services_->accounts,
        AccountService::Failures{options_.failRegister, options_.rejectRegister, options_.failLogin,
                                 options_.rejectLogin},
        [fixed] {
            if (fixed) return *fixed;
            using namespace std::chrono;
            // The cast gives both returns the same type, which the lambda's deduced return type
            // needs.
            return static_cast<std::int64_t>(
                duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
        });

    // Roles given the same port share one listener (their paths never overlap).
    struct Role {
        int port;
        std::vector<DevService*> services;
        // Where the port really bound is written once the listener is open.
        int* bound;
    };
    Role roles[] = {
        {ports.account, {services_->account.get(), &services_->upload}, &accountPort_},
        {ports.single ? ports.account : ports.params, {&services_->paramsService}, &paramsPort_},
        {ports.single ? ports.account : ports.update, {&services_->update}, &updatePort_},
    };
    struct Group {
        int requested = 0;
        std::vector<DevService*> services;
        std::vector<int*> bound;
    };
    std::vector<Group> groups;
    for (Role& role : roles) {
        Group* shared = nullptr;
        // Port 0 asks for a free port of its own, so two roles with 0 stay apart unless `single`
        // is set. With account and params on 9000 and update on 0 there are two groups, the first
        // serving three services.
        for (Group& g : groups)
            if (ports.single || (role.port != 0 && g.requested == role.port)) shared = &g;
        if (!shared) {
            groups.push_back(Group{role.port, {}, {}});
            // Taken after push_back, because a growing vector moves its elements; the pointer is
            // not kept past this round.
            shared = &groups.back();
        }
        // The order in this list is the order in which the handler asks the services.
        shared->services.insert(shared->services.end(), role.services.begin(), role.services.end());
        shared->bound.push_back(role.bound);
    }

    HttpServerLimits limits;
    limits.maxConnections = options_.maxConnections;
    limits.requestTimeout = options_.requestTimeout;
    const auto log = options_.requestLog;
    http_ = std::make_unique<HttpServer>(limits, [log](const HttpRequest& req, int status) {
        const std::string line = RequestLine(req.method, req.path, status);
        if (log)
            log(line);
        else
            platform::Log::Info(line);
    });
    // The page's threads need every reply cross-origin isolated, the server's own refusals too.
    if (!options_.webRoot.empty()) http_->SetReplyHeaders(WebRoot::IsolationHeaders());
    for (Group& g : groups) {
        // The handlers get copies, since `groups` ends with Start while requests come in later.
        const std::vector<DevService*> services = g.services;
        const fs::path webRoot = options_.webRoot;
        const auto handle = [services, webRoot](const HttpRequest& req, HttpResponse& res) {
            // An exception from a service or from the file lookup becomes a 500 for this one
            // request.
            try {
                for (DevService* service : services)
                    if (service->Handle(req, res)) return;
                // What no service answers may be one of the page's files.
                // A HEAD reply's length is its body's, which the server then leaves out.
                const std::string_view method = req.method == "HEAD" ? "GET" : std::string_view(req.method);
                if (auto file = WebRoot::ServeStatic(webRoot, method, req.target)) {
                    res.status = file->status;
                    // A browser may keep the file but has to ask again before using it, so an
                    // edited file shows at the next load.
                    res.SetHeader("Cache-Control", "no-cache");
                    res.SetContent(std::move(file->body), std::move(file->contentType));
                    return;
                }
                Envelope::Error(res, 404, "no such endpoint: " + req.method + " " + req.path);
            } catch (const std::exception& e) {
                Envelope::Error(res, 500, std::string("internal error: ") + e.what());
            }
        };
        // The first service to return a sink or set a status decides. A null sink with a status is
        // a refusal; null with status 0 means that no service here takes the body itself.
        const auto open = [services](const HttpRequest& req, HttpResponse& res) -> std::unique_ptr<BodySink> {
            for (DevService* service : services) {
                auto sink = service->OpenBody(req, res);
                if (sink || res.status != 0) return sink;
            }
            return nullptr;
        };
        std::string error;
        // Gives the bound port, which differs from the requested one when that is 0; a result of 0
        // is a failure.
        const int port = http_->Listen(kHost, g.requested, handle, open, error);
        if (port == 0) return fail(error);
        for (int* b : g.bound)
            *b = port;
    }
    // Comes after the last Listen, so a port that cannot be opened ends the start before this
    // call.
    http_->Start();
    return true;
}

void DevServer::Stop() {
    // The order matters: the handlers and the request log run inside the HTTP server and use the
    // services, so it is stopped and destroyed first. The null test lets Stop run on a server that
    // is not started.
    if (http_) http_->Stop();
    http_.reset();
    services_.reset();
    accountPort_ = paramsPort_ = updatePort_ = 0;
}

std::size_t DevServer::OpenConnections() const {
    return http_ ? http_->OpenConnections() : 0;
}

} // namespace devserver
