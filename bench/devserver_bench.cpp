// The reference server on loopback, for each account database (SQLite in a
// data directory; a throw-away PostgreSQL server, fsync off, on a free port):
//   load     100,000 accounts and 1,000,000 scores (10 boards of 100,000)
//            written straight into the server's schema
//   register, upload, board read   200 concurrent keep-alive clients against
//            the built giants-devserver in a process of its own: requests per
//            second, p50 and p99
//   own rank one client asking for random players' places on a 100,000-entry
//            board of the 1,000,000 scores: p50 and p99 (goal: p99 < 10 ms)
//   idle     the server's resident memory with 1,000 idle connections open
//
//   build/release/bench/bench_devserver --benchmark_counters_tabular=true

#include "app/giants-devserver/DevServer.h"
#include "app/giants-devserver/SqlAccountStore.h"
#include "app/giants-devserver/SqlDatabase.h"
#include "services/http/HttpParams.h"
#include "services/http/HttpUtils.h"
#include "tests/app/devserver/ServerProcess.h"
#include "tests/app/devserver/TestPostgres.h"
#include "tests/support/TestWorld.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using devserver_test::Process;

// Benchmarks are registered per database in main and reach their server through Get, which builds
// a Backend on first use, keeps it in the Backends map and returns the same one to later
// benchmarks of that name. Backend::Load fills the tables directly, then StartServer runs a server
// process on that data. The request benchmarks pass a lambda to the free function Load, which
// times it on client threads, and Report turns the sorted latencies into counters. Register and
// upload write to the shared database, so benchmarks run after them see those writes. Clearing the
// map at the end of main stops the servers.
constexpr int kAccounts = 100000;
constexpr int kBoards = 10; // 10 x 100,000 = 1,000,000 scores
constexpr int kClients = 200;
constexpr const char* kGame = "1234567890";
// Passed to the server as --fixed-time and used for the loaded timestamps, so the rows' age does
// not depend on when the benchmark runs.
constexpr std::int64_t kNow = 1766000000000; // the server's fixed clock
// Whole days since the epoch, in milliseconds divided by 86,400,000: 1766000000000 gives 20439.
// Score rows carry this number or the one before it in their "day" column.
constexpr std::int64_t kDay = kNow / 86400000;

// Two zero-padded 64-bit draws of 16 digits each make a fixed 32 characters; the buffer's 33rd
// byte holds the terminator.
std::string Hex32(std::mt19937_64& rng) {
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()));
    return buf;
}

// Serves both as the body of the POST requests and as the query string of the GET requests.
std::string Form(const std::vector<std::pair<std::string, std::string>>& pairs) {
    HttpParams params;
    for (const auto& [name, value] : pairs)
        params.Set(name, value);
    return HttpUtils::GetDicStringFormat(params);
}

// Reads one "Name:   123 kB" line of the process's /proc status. Returns -1 when the file cannot
// be opened, as for a process that is gone, or when no line has that name.
long StatusKb(pid_t pid, const char* field) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return -1;
    long kb = -1;
    char line[256];
    // The colon is checked right after the name's n characters, so a field whose name merely
    // begins with the wanted one does not match. strtol skips the padding and stops at the unit.
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb;
}

/// One backend: its database loaded once, and a server process on it.
struct Backend {
    std::string name;
    // Declared before the server so that it is destroyed after it: members go in reverse order,
    // and the process works inside this directory.
    testing_support::TempDir dir;
    std::string url; ///< empty for SQLite in dir
    // The loaded account ids, indexed by row number. The request benchmarks pick from them to
    // address players that exist; accounts added by BM_Register are not in here.
    std::vector<std::string> accounts;
    double loadSeconds = 0;
    std::unique_ptr<Process> server;
    int port = 0;
    // Empty means usable. Get tests this string, not a flag, so a step that fails has to leave a
    // reason here.
    std::string error;

    // Load writes through this address while the server finds its database from its own options,
    // so the SQLite path has to stay the file the server uses in its data directory.
    std::string DatabaseUrl() const {
        return url.empty() ? (dir.Path() / "state" / "accounts.sqlite").string() : url;
    }

    /// Creates the schema (a server start does), then writes the rows in batches.
    bool Load() {
        devserver::DevServerOptions options;
        options.dataDir = dir.Path() / "state";
        options.database = url;
        options.requestLog = [](const std::string&) {};
        {
            // Started only for its side effect on the database. The inner scope destroys it before
            // the rows are written, so no second server is running on the database during the
            // load.
            devserver::DevServer schema(options);
            if (!schema.Start(devserver::DevServerPorts::Any())) {
                error = schema.Error();
                return false;
            }
        }
        auto db = devserver::SqlDatabase::Open(DatabaseUrl(), error);
        if (!db) return false;
        // Fixed seeds, here and for the scores, give both databases the same ids and scores, so
        // their figures compare like with like.
        std::mt19937_64 rng(42);
        accounts.clear();
        for (int i = 0; i < kAccounts; ++i)
            accounts.push_back("kxa" + Hex32(rng));
        // The clock starts after the schema and the ids are made; it covers the inserts, the
        // bucket counts and ANALYZE.
        const auto start = Clock::now();
        // Rows per INSERT statement. The widest table has 10 columns, so a statement binds up to
        // 5,000 values; raising this or adding columns moves towards the databases' limits on
        // bound parameters.
        constexpr int kRows = 500;
        // Writes `count` rows, asking `row(i, values)` for each one. The callback must append
        // exactly one value per column, in the order of `columns`, because the placeholders are
        // numbered by position alone.
        const auto insert = [&](const std::string& table, const std::vector<std::string>& columns,
                                const std::function<void(int, std::vector<devserver::SqlValue>&)>& row,
                                int count) {
            std::string head = "INSERT INTO " + table + " (";
            for (std::size_t c = 0; c < columns.size(); ++c)
                head += (c ? ", " : "") + columns[c];
            head += ") VALUES ";
            for (int first = 0; first < count;) {
                // One transaction per 20,000 rows, which is 40 statements. The million scores thus
                // take 50 commits, without a commit for each statement or one huge transaction.
                const int batchEnd = std::min(count, first + 20000);
                const bool ok = db->Transaction(
                    true,
                    [&](devserver::SqlSession& s, std::string& err) {
                        for (int at = first; at < batchEnd; at += kRows) {
                            // The last statement of a batch may be shorter, so the text is built
                            // for n rows and not for a fixed 500.
                            const int n = std::min(kRows, batchEnd - at);
                            std::string sql = head;
                            std::vector<devserver::SqlValue> values;
                            for (int r = 0; r < n; ++r) {
                                // Placeholders count on through the rows: with 7 columns, row 0
                                // uses $1 to $7 and row 1 starts at 1 * 7 + 0 + 1 = $8.
                                sql += r ? ", (" : "(";
                                for (std::size_t c = 0; c < columns.size(); ++c)
                                    sql += (c ? ", $" : "$") + std::to_string(r * columns.size() + c + 1);
                                sql += ")";
                                row(at + r, values);
                            }
                            if (!s.Exec(sql, values, nullptr, err)) return false;
                        }
                        return true;
                    },
                    error);
                if (!ok) return false;
                // Advanced only once the transaction has succeeded; a failure leaves the loop with
                // the reason in `error`.
                first = batchEnd;
            }
            return true;
        };
        std::mt19937 scoreRng(7);
        // The && chain writes devices, accounts and scores in that order and stops at the first
        // table that fails.
        const bool ok =
            insert(
                "devices",
                {"kx_udid", "game_code", "mobile_type", "imei", "android_id", "address", "registered_at"},
                [&](int i, std::vector<devserver::SqlValue>& v) {
                    const std::string id = "d" + std::to_string(i);
                    // The device id is the account's 32 hex digits under "kxd" instead of "kxa".
                    // The accounts rows derive it the same way, which is what ties the two tables
                    // together.
                    v.insert(v.end(), {"kxd" + accounts[i].substr(3), std::string(kGame),
                                       std::string("android"), id, id, id, kNow});
                },
                kAccounts) &&
            insert(
                "accounts",
                {"kx_account", "platform_type", "platform_account", "kx_udid", "nikename", "head",
                 "last_login_at"},
                [&](int i, std::vector<devserver::SqlValue>& v) {
                    v.insert(v.end(),
                             {accounts[i], std::string("guest"), "kxd" + accounts[i].substr(3),
                              "kxd" + accounts[i].substr(3), "P" + std::to_string(i), std::string(), kNow});
                },
                kAccounts) &&
            insert(
                "scores",
                {"game_code", "rank_name", "kx_account", "user_name", "user_head", "best", "best_at", "day",
                 "day_best", "day_best_at"},
                [&](int i, std::vector<devserver::SqlValue>& v) {
                    // Rows fill one board after another, each account once per board: i = 250,007
                    // is account 50,007 on board 2.
                    const int account = i % kAccounts, board = i / kAccounts;
                    // Each draw has its own statement, which fixes their order and so keeps the
                    // data repeatable. Drawing them inside the braces below would tie the sequence
                    // to the layout of that list.
                    const double best = static_cast<double>(scoreRng() % 1000000);
                    const std::int64_t at = kNow - static_cast<std::int64_t>(scoreRng() % 100000000);
                    // About a third of the rows belong to the fixed current day and the others to
                    // the day before, so the daily board is a smaller selection than the total
                    // one.
                    const bool today = scoreRng() % 3 == 0;
                    v.insert(v.end(), {std::string(kGame), "level" + std::to_string(board), accounts[account],
                                       "P" + std::to_string(account), std::int64_t{1}, best, at,
                                       today ? kDay : kDay - 1, best, at});
                },
                kAccounts * kBoards);
        // The boards' bucket counts, as a migration or an import makes them.
        const bool counted = ok && db->Transaction(
                                       true,
                                       [](devserver::SqlSession& s, std::string& err) {
                                           return devserver::SqlAccountStore::RebuildCounts(s, err);
                                       },
                                       error);
        // Fresh statistics for the planner, as after any bulk load.
        const bool analysed = counted && db->Transaction(
                                             true,
                                             [](devserver::SqlSession& s, std::string& err) {
                                                 return s.Exec("ANALYZE", {}, nullptr, err);
                                             },
                                             error);
        loadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        return analysed;
    }

    // Must follow Load, whose data directory or database it reuses. Port 0 lets the system choose
    // a free port, which is then read from the first line the server prints.
    bool StartServer() {
        std::vector<std::string> args = {"--port",       "0",
                                         "--data-dir",   (dir.Path() / "state").string(),
                                         "--fixed-time", std::to_string(kNow)};
        if (!url.empty()) args.insert(args.end(), {"--database", url});
        // The first line has to be read here, before the drainer starts, or that thread could
        // swallow the line with the port.
        server = std::make_unique<Process>(args);
        std::string line = server->ReadLine(60000);
        port = devserver_test::PortIn(line);
        // The request lines that follow are read and dropped so the pipe never fills.
        drainer = std::thread([p = server.get()] {
            while (!p->ReadLine(3600000).empty()) {
            }
        });
        // The drainer is already running in this case too; the destructor ends it along with the
        // process.
        if (port <= 0) error = "the server did not start: " + line;
        return port > 0;
    }

    // The order matters: the drainer sits in ReadLine on the server's output, so the process is
    // ended first, which ends the output, and the thread is joined before `server`, which it reads
    // through a raw pointer, is destroyed. A std::thread still joinable at its own destruction
    // would terminate the program.
    ~Backend() {
        if (server) {
            server->Signal(SIGTERM);
            server->Wait();
        }
        if (drainer.joinable()) drainer.join();
    }
    std::thread drainer;
};

// Held by unique_ptr, so the Backend pointers given out by Get stay valid while other entries are
// added.
std::map<std::string, std::unique_ptr<Backend>>& Backends() {
    static std::map<std::string, std::unique_ptr<Backend>> all;
    return all;
}

/// The backend `name`, loaded and served at first use; null with the reason in `why`.
Backend* Get(const std::string& name, std::string& why) {
    auto& all = Backends();
    if (auto it = all.find(name); it != all.end()) {
        // A failed backend is kept as well: later benchmarks of that name report the same reason
        // at once and do not repeat the load.
        why = it->second->error;
        return it->second->error.empty() ? it->second.get() : nullptr;
    }
    auto b = std::make_unique<Backend>();
    b->name = name;
    if (name == "postgresql") {
        testing_support::TestPostgres* pg = testing_support::TestPostgres::Shared(b->error);
        if (pg) b->url = pg->NewDatabase(b->error);
    }
    // Each step runs only if the one before succeeded. For SQLite `url` stays empty, which
    // DatabaseUrl and StartServer take as "use the data directory".
    if (b->error.empty() && b->Load()) b->StartServer();
    why = b->error;
    Backend* out = b->error.empty() ? b.get() : nullptr;
    all[name] = std::move(b);
    return out;
}

// `ms` has one entry per request, failed ones included, in ascending order; `seconds` is the wall
// time of the whole run, not the sum of the latencies.
struct Latencies {
    std::vector<double> ms;
    double seconds = 0;
    int failures = 0;
};

/// `clients` threads, each sending `each` requests made by `request(client, i, httplib::Client&)`
/// (true on a good reply) on its own keep-alive connection.
Latencies Load(int port, int clients, int each,
               const std::function<bool(int, int, httplib::Client&)>& request) {
    // Sized before any thread starts and never resized, so each client appends to its own vector
    // without a lock. Only the failure count is shared, and it is atomic.
    std::vector<std::vector<double>> per(static_cast<std::size_t>(clients));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // `request` is called from all client threads at once, so whatever it captures must bear that.
    // The wall time includes starting the threads, and each client's first latency includes
    // opening its connection.
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client http("127.0.0.1", port);
            http.set_keep_alive(true);
            http.set_read_timeout(30);
            for (int i = 0; i < each; ++i) {
                const auto t0 = Clock::now();
                if (!request(c, i, http)) ++failures;
                per[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        });
    for (auto& t : threads)
        t.join();
    Latencies out;
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& v : per)
        out.ms.insert(out.ms.end(), v.begin(), v.end());
    std::sort(out.ms.begin(), out.ms.end());
    out.failures = failures;
    return out;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const std::size_t at =
        std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
    return sorted[at];
}

void Report(benchmark::State& state, const Latencies& l) {
    // The wall time measured by Load becomes the benchmark's time; this has an effect because main
    // registers everything with UseManualTime.
    state.SetIterationTime(l.seconds);
    state.counters["requests"] = static_cast<double>(l.ms.size());
    state.counters["per_second"] = static_cast<double>(l.ms.size()) / l.seconds;
    state.counters["p50_ms"] = Percentile(l.ms, 0.50);
    state.counters["p99_ms"] = Percentile(l.ms, 0.99);
    state.counters["failures"] = l.failures;
    // A single failure marks the benchmark as an error, since quick error replies would make the
    // latencies look better than they are.
    if (l.failures) state.SkipWithError("some requests failed");
}

// An empty result means no reply came at all. The server's own code must be 0 besides HTTP 200,
// and it is matched as text without a space after the colon, which avoids parsing JSON inside the
// timed section.
bool IsOk(const httplib::Result& r) {
    return r && r->status == 200 && r->body.find("\"code\":0") != std::string::npos;
}

void BM_Load(benchmark::State& state, const std::string& name) {
    std::string why;
    for (auto _ : state) {
        Backend* b = Get(name, why);
        if (!b) {
            state.SkipWithError(why.c_str());
            return;
        }
        // Reports the time stored by Backend::Load, so the figure is right even if the backend was
        // loaded earlier by another benchmark.
        state.SetIterationTime(b->loadSeconds);
        state.counters["accounts"] = kAccounts;
        state.counters["scores"] = kAccounts * kBoards;
        // One row per account in each of devices and accounts plus the scores: 1,200,000 rows.
        state.counters["rows_per_second"] = (2.0 * kAccounts + kAccounts * kBoards) / b->loadSeconds;
    }
}

void BM_Register(benchmark::State& state, const std::string& name) {
    std::string why;
    // Fetched before the timed loop, so when a filter leaves out "load" the loading cost still
    // stays out of this benchmark's time.
    Backend* b = Get(name, why);
    if (!b) return state.SkipWithError(why.c_str());
    // Goes up with each call, so repeated runs on the same database send new device ids, such as
    // "r1-3-24" for client 3's last request, and do not register known devices again. Within one
    // call the ids depend only on client and request, which suits the single iteration set in
    // main.
    static int round = 0;
    ++round;
    for (auto _ : state) {
        const Latencies l = Load(b->port, kClients, 25, [](int c, int i, httplib::Client& http) {
            const std::string id =
                "r" + std::to_string(round) + "-" + std::to_string(c) + "-" + std::to_string(i);
            return IsOk(http.Post("/app/v1/mobile/register",
                                  Form({{"imei", id},
                                        {"androidId", id},
                                        {"address", id},
                                        {"mobileType", "android"},
                                        {"gameCode", kGame}}),
                                  "application/x-www-form-urlencoded"));
        });
        Report(state, l);
    }
}

void BM_Upload(benchmark::State& state, const std::string& name) {
    std::string why;
    Backend* b = Get(name, why);
    if (!b) return state.SkipWithError(why.c_str());
    for (auto _ : state) {
        const Latencies l = Load(b->port, kClients, 50, [b](int c, int i, httplib::Client& http) {
            // The multipliers scatter the requests over the accounts without a shared generator:
            // client 1, request 1 gives 112,648 % 100,000 = 12,648. The largest sum is 6,707,602,
            // well within int.
            const std::size_t account = static_cast<std::size_t>(c * 7919 + i * 104729) % b->accounts.size();
            // kxUdid carries the "kxa" account id here, not the device id. The scores sent reach
            // at most 199 * 31 + 49 * 17 = 7,002, near the bottom of the loaded range of 0 to
            // 999,999.
            return IsOk(http.Post("/app/v1/rank/upload",
                                  Form({{"kxUdid", b->accounts[account]},
                                        {"userHead", "1"},
                                        {"userName", "P"},
                                        {"rankName", "level" + std::to_string((c + i) % kBoards)},
                                        {"userScore", std::to_string((c * 31 + i * 17) % 1000000)},
                                        {"mobileType", "android"},
                                        {"gameCode", kGame}}),
                                  "application/x-www-form-urlencoded"));
        });
        Report(state, l);
    }
}

// `which` is the last path segment, "total" or "today". The thread lambdas copy only the pointer,
// so it must outlive the run, as the literals passed in main do.
void BM_BoardRead(benchmark::State& state, const std::string& name, const char* which) {
    std::string why;
    Backend* b = Get(name, why);
    if (!b) return state.SkipWithError(why.c_str());
    for (auto _ : state) {
        const Latencies l = Load(b->port, kClients, 50, [b, which](int c, int i, httplib::Client& http) {
            const std::size_t account = static_cast<std::size_t>(c * 6151 + i * 12289) % b->accounts.size();
            const std::string q = Form({{"kxUdid", b->accounts[account]},
                                        {"rankName", "level" + std::to_string((c + i) % kBoards)},
                                        {"mobileType", "android"},
                                        {"gameCode", kGame}});
            return IsOk(http.Get((std::string("/app/v1/rank/") + which + "?" + q).c_str()));
        });
        Report(state, l);
    }
}

void BM_OwnRank(benchmark::State& state, const std::string& name) {
    std::string why;
    Backend* b = Get(name, why);
    if (!b) return state.SkipWithError(why.c_str());
    for (auto _ : state) {
        // Reseeded for each iteration so the same players are asked for each time. Capturing it by
        // reference works only because Load runs a single client here; more clients would race on
        // it.
        std::mt19937 rng(3);
        const Latencies l = Load(b->port, 1, 2000, [b, &rng](int, int, httplib::Client& http) {
            const std::string q = Form({{"kxUdid", b->accounts[rng() % b->accounts.size()]},
                                        {"rankName", "level0"},
                                        {"mobileType", "android"},
                                        {"gameCode", kGame}});
            const auto r = http.Get(("/app/v1/rank/total?" + q).c_str());
            // The reply must also hold the player's own entry as an object; otherwise a board
            // without the place being measured would count as a good answer.
            return IsOk(r) && r->body.find("\"self\":{") != std::string::npos;
        });
        Report(state, l);
    }
}

void BM_IdleConnections(benchmark::State& state, const std::string& name) {
    std::string why;
    Backend* b = Get(name, why);
    if (!b) return state.SkipWithError(why.c_str());
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(11)); // earlier clients' connections time out
        // Taken after the wait, so memory held for the earlier clients' connections does not hide
        // the growth caused by the idle ones.
        const long before = StatusKb(b->server->Pid(), "VmRSS");
        std::vector<int> fds;
        for (int i = 0; i < 1000; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(b->port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // These sockets connect and send nothing. Only those that connected are counted, and
            // the per-connection figure divides by that count.
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) fds.push_back(fd);
        }
        // Gives the server time to take up the connections before its memory is read again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const long after = StatusKb(b->server->Pid(), "VmRSS");
        // Asked over a new connection while the idle ones are still open, which shows that they do
        // not keep the server from serving others. Closing them first would make the check
        // pointless.
        const bool answers = IsOk(httplib::Client("127.0.0.1", b->port).Get("/app/v1/game/gettime"));
        for (const int fd : fds)
            ::close(fd);
        // A nominal time, equal to the settling pause; the result of this benchmark is in its
        // counters. Growth of 8,000 kB over 1,000 connections would show as 8 kB each.
        state.SetIterationTime(1.5);
        state.counters["connections"] = static_cast<double>(fds.size());
        state.counters["rss_before_kB"] = static_cast<double>(before);
        state.counters["rss_idle_kB"] = static_cast<double>(after);
        state.counters["per_connection_kB"] =
            static_cast<double>(after - before) / static_cast<double>(fds.size());
        if (!answers) state.SkipWithError("the server did not answer with 1,000 idle connections open");
    }
}

} // namespace

int main(int argc, char** argv) {
    // Raises the soft limit on open files to the hard one, because the idle test alone opens 1,000
    // sockets here and as many in the server. It has to happen before any server is started, since
    // child processes inherit the limit.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    for (const std::string name : {"sqlite", "postgresql"}) {
        const auto add = [&](const std::string& what, auto fn) {
            // One iteration each, because a single pass already holds thousands of requests or a
            // whole load, and further passes would repeat the same writes.
            benchmark::RegisterBenchmark(("BM_Devserver/" + name + "/" + what).c_str(), fn)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        // The lambdas run after this loop has ended, so they copy `name`. "load" is registered
        // first and so is normally the one that builds the backend.
        add("load", [name](benchmark::State& s) { BM_Load(s, name); });
        add("register", [name](benchmark::State& s) { BM_Register(s, name); });
        add("upload", [name](benchmark::State& s) { BM_Upload(s, name); });
        add("board_total", [name](benchmark::State& s) { BM_BoardRead(s, name, "total"); });
        add("board_today", [name](benchmark::State& s) { BM_BoardRead(s, name, "today"); });
        add("own_rank", [name](benchmark::State& s) { BM_OwnRank(s, name); });
        add("idle_1000", [name](benchmark::State& s) { BM_IdleConnections(s, name); });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops the servers and joins their threads while main is still running, not during the
    // destruction of statics, whose order across source files is not fixed.
    Backends().clear();
    return 0;
}
