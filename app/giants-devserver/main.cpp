// giants-devserver: the reference account, ranking, parameter, upload and
// update server, so that everything the game and giants-sdk do can run on
// one machine.
//
//   giants-devserver [--data-dir DIR] [--account-port P] [--params-port P]
//                    [--update-port P] | [--port P]
//                    [--database URL] [--upload-quota BYTES]
//                    [--max-connections N] [--request-timeout S]
//                    [--bundle-dir DIR] [--params FILE]
//                    [--fail-register N] [--reject-register N]
//                    [--fail-login N] [--reject-login N] [--fixed-time MS]
//                    [--web-root DIR]
//
// Runs until SIGINT or SIGTERM (then it stops accepting, answers the
// requests in flight and exits within 5 s). Prints a start line with the addresses and
// one line per request on stdout; diagnostics go to stderr.

#include "app/giants-devserver/DevServer.h"
#include "platform/app/ArgParser.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <system_error>

namespace {

/// Parses a whole decimal integer in [min, max]; false on anything else.
template <typename T>
bool ParseNumber(const std::string& text, T min, T max, T& out) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "80x" stops at the x and fails, as do blanks, a leading plus
    // sign and values too large for T. On failure `out` keeps its old value, which the callers
    // rely on for defaults.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < min || value > max)
        return false;
    out = value;
    return true;
}

// The default ports given here are repeated in the option texts in main, so a changed default has
// to be edited in both.
const char* kEpilog =
    "Roles and their default ports (all on 127.0.0.1; 0 lets the system choose):\n"
    "  account, rankings, upload  --account-port 8080   /app/v1/...\n"
    "  parameters                 --params-port 7070    /gameserver/app/v1/gameParam/<key>\n"
    "  update                     --update-port 8090    /gameupdate/<product>/resource/android/...\n"
    "--port P puts every role on one port (their paths do not overlap).\n"
    "\n"
    "State lives in the data directory (default: giants-devserver beside the game's data\n"
    "directory): accounts.sqlite, params.json, bundle_list.json, uploads/ and bundles/.\n"
    "--database postgresql://USER@HOST:PORT/DB keeps accounts and scores in PostgreSQL\n"
    "instead; several servers may share one.\n"
    "\n"
    "Pointing the clients at it:\n"
    "  GIANTS_ACCOUNT_SERVER=http://127.0.0.1:8080 GIANTS_UPLOAD_HOST=127.0.0.1:8080\n"
    "  GIANTS_PARAMS_SERVER=http://127.0.0.1:7070 GIANTS_APP_KEY=<32 hex digits>\n"
    "  GIANTS_UPDATE_SERVER=http://127.0.0.1:8090 GIANTS_UPDATE_PRODUCT=<any plain name>\n";

} // namespace

// Reads the options, prepares signals and limits, then runs the server until a stop signal. The
// exit code is 0 after help or a normal stop, 1 when the server cannot start and 2 when a check
// made here rejects the command line.
int main(int argc, char** argv) {
    platform::ArgParser args("giants-devserver", "[options]");
    args.Option("account-port", "PORT", "account, ranking and upload endpoints (default 8080)");
    args.Option("params-port", "PORT", "parameter endpoint (default 7070)");
    args.Option("update-port", "PORT", "version file and resource files (default 8090)");
    args.Option("port", "PORT", "every role on this one port");
    args.Option("database", "URL",
                "accounts and scores: postgresql://USER@HOST:PORT/DB, or sqlite:FILE (default: "
                "<data-dir>/accounts.sqlite)");
    args.Option("upload-quota", "BYTES",
                "the most the uploads folder may hold (K, M, G suffixes; default: no limit)");
    args.Option("max-connections", "N", "connections served at once; past it 503 (default 2048)");
    args.Option("request-timeout", "S",
                "seconds a request's header and body may take to arrive (default 10)");
    args.Option("bundle-dir", "DIR", "publish the files under DIR (default: <data-dir>/bundles)");
    args.Option("params", "FILE", "replace the stored parameters with FILE's (JSON)");
    args.Option("fail-register", "N", "answer the first N registrations with HTTP 503 (the client retries)");
    args.Option("reject-register", "N", "then refuse N registrations with code 1 (the client gives up)");
    args.Option("fail-login", "N", "answer the first N logins with HTTP 503 (the client retries)");
    args.Option("reject-login", "N", "then refuse N logins with code 1 (the client gives up)");
    args.Option(
        "web-root", "DIR",
        "serve the page's files under DIR (the browser build: build/web) beside the services, with the "
        "cross-origin-isolation headers its threads need");
    args.Option("fixed-time", "MS", "a fixed server clock, ms since 1970 (server time, today's ranking)");
    args.Epilog(kEpilog);
    // Parsing comes before the help test, so a command line that does not parse ends in a usage
    // error even if it also asks for help.
    if (!args.Parse(argc, argv)) return args.UsageError(args.Error());
    if (args.Has("help")) {
        std::fputs(args.Help().c_str(), stdout);
        return 0;
    }
    if (!args.Positional().empty()) {
        std::fprintf(stderr, "giants-devserver: takes no command (got \"%s\")\n",
                     args.Positional()[0].c_str());
        return 2;
    }
    platform::Log::AddSink(std::make_shared<platform::StderrSink>());

    devserver::DevServerPorts ports;
    // Collects bad values instead of stopping at the first, so one run reports them all; the test
    // after the last option then ends the program before anything is started.
    bool bad = false;
    const auto port = [&](const char* name, int& out) {
        // An absent option leaves `out` alone, so the port keeps the default it has in
        // DevServerPorts. 0 is accepted and lets the system choose.
        if (auto v = args.Value(name); v && !ParseNumber(*v, 0, 65535, out)) {
            std::fprintf(stderr, "giants-devserver: --%s needs a port number 0-65535, not \"%s\"\n", name,
                         v->c_str());
            bad = true;
        }
    };
    if (args.Has("port")) {
        // Only the presence of the options counts here: --port together with --params-port is
        // refused even if both name the same number.
        if (args.Has("account-port") || args.Has("params-port") || args.Has("update-port")) {
            std::fprintf(stderr, "giants-devserver: --port puts every role on one port; leave out the "
                                 "--account-port, --params-port and --update-port options\n");
            return 2;
        }
        int p = 0;
        // A bad number leaves p at 0, which would mean a system-chosen port, but `bad` then stops
        // the program before the ports are used.
        port("port", p);
        ports = devserver::DevServerPorts::Single(p);
    } else {
        port("account-port", ports.account);
        port("params-port", ports.params);
        port("update-port", ports.update);
    }

    devserver::DevServerOptions options;
    // The default sits beside the game's own data directory: if that is /srv/game, this gives
    // /srv/giants-devserver.
    options.dataDir = args.Has("data-dir")
                          ? std::filesystem::path(args.Get("data-dir"))
                          : platform::Paths::DefaultDataDir().parent_path() / "giants-devserver";
    options.bundleDir = args.Get("bundle-dir");
    options.paramsFile = args.Get("params");
    const auto count = [&](const char* name, int& out) {
        // Works like `port` above: an absent option leaves the field at its default, and 0 is a
        // valid count.
        if (auto v = args.Value(name); v && !ParseNumber(*v, 0, 1000000, out)) {
            std::fprintf(stderr, "giants-devserver: --%s needs a count 0-1000000, not \"%s\"\n", name,
                         v->c_str());
            bad = true;
        }
    };
    count("fail-register", options.failRegister);
    count("reject-register", options.rejectRegister);
    count("fail-login", options.failLogin);
    count("reject-login", options.rejectLogin);
    if (auto v = args.Value("fixed-time")) {
        std::int64_t ms = 0;
        // The type is spelled out because the two limits are literals of different types, from
        // which T could not be deduced.
        if (!ParseNumber<std::int64_t>(*v, 0, 253402300799999, ms)) {
            std::fprintf(stderr, "giants-devserver: --fixed-time needs ms since 1970, not \"%s\"\n",
                         v->c_str());
            bad = true;
        }
        options.fixedTime = ms;
    }
    options.database = args.Get("database");
    if (auto v = args.Value("upload-quota")) {
        std::string digits = *v;
        std::uint64_t unit = 1;
        // back() must not be called on an empty string; an empty value falls through to
        // ParseNumber, which refuses it.
        if (!digits.empty()) {
            const char last = digits.back();
            const std::uint64_t units[] = {1024ULL, 1024ULL * 1024, 1024ULL * 1024 * 1024};
            const char* suffixes = "KMG";
            for (int i = 0; i < 3; ++i)
                if (last == suffixes[i] || last == suffixes[i] + ('a' - 'A')) {
                    unit = units[i];
                    // `last` is a copy and the suffix letters differ, so at most one letter is
                    // removed. "5KK" becomes "5K", which then fails to parse.
                    digits.pop_back();
                }
        }
        std::uint64_t n = 0;
        // Dividing the upper limit by the unit keeps n * unit within 2^62, so the product cannot
        // wrap; with G, n may reach 4294967296. 0 is refused because UploadService reads a quota
        // of 0 as no limit, which is what leaving the option out is for.
        if (!ParseNumber<std::uint64_t>(digits, 1, (1ULL << 62) / unit, n)) {
            std::fprintf(
                stderr,
                "giants-devserver: --upload-quota needs a size in bytes (K, M or G may follow), not \"%s\"\n",
                v->c_str());
            bad = true;
        }
        // "512M" leaves "512" with unit 1048576, which makes 536870912 bytes.
        options.uploadQuota = n * unit;
    }
    if (auto v = args.Value("max-connections")) {
        std::size_t n = 0;
        if (!ParseNumber<std::size_t>(*v, 1, 1000000, n)) {
            std::fprintf(stderr, "giants-devserver: --max-connections needs a count 1-1000000, not \"%s\"\n",
                         v->c_str());
            bad = true;
        }
        options.maxConnections = n;
    }
    if (auto v = args.Value("request-timeout")) {
        int seconds = 0;
        // The lower limit of 1 rules out a timeout of zero seconds.
        if (!ParseNumber(*v, 1, 3600, seconds)) {
            std::fprintf(stderr, "giants-devserver: --request-timeout needs seconds 1-3600, not \"%s\"\n",
                         v->c_str());
            bad = true;
        }
        options.requestTimeout = std::chrono::seconds(seconds);
    }
    if (args.Has("web-root")) {
        options.webRoot = args.Get("web-root");
        std::error_code ec;
        // An empty root is tested first, because "index.html" alone would be looked up in the
        // working directory. The error code form keeps an unreadable folder from throwing, so it
        // is reported like a missing page.
        if (options.webRoot.empty() ||
            !std::filesystem::is_regular_file(options.webRoot / "index.html", ec)) {
            std::fprintf(stderr,
                         "giants-devserver: --web-root needs a folder with an index.html (make web builds "
                         "build/web), not \"%s\"\n",
                         options.webRoot.string().c_str());
            bad = true;
        }
    }
    // Every option has been checked by now, and no port has been opened yet.
    if (bad) return 2;
    options.requestLog = [](const std::string& line) {
        // One write per line: lines from concurrent requests never interleave.
        std::printf("%s\n", line.c_str());
        // Output to a pipe or file is buffered in blocks, so without the flush a reader would see
        // requests late.
        std::fflush(stdout);
    };

    // Block the stop signals before any listener thread exists, so only sigwait sees them.
    sigset_t stopSignals;
    // One set serves both the mask and sigwait below. A signal that is waited for must also be
    // blocked, or its default action would end the process without server.Stop().
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this must stay ahead of the
    // server's construction and start.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // Every open connection takes a descriptor: use all the process may have.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privileges: 1024 of 4096 becomes 4096.
    // If it fails, the server runs with the limit it had.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    devserver::DevServer server(options);
    if (!server.Start(ports)) {
        std::fprintf(stderr, "giants-devserver: %s\n", server.Error().c_str());
        return 1;
    }
    // Printed only after Start has succeeded, so a script that waits for this line does not
    // connect too early.
    std::printf("%s\n", server.StartLine().c_str());
    // Asks the server for its port instead of using `ports`, where a 0 would still stand if the
    // system was left to choose.
    if (!options.webRoot.empty())
        std::printf("giants-devserver: the page http://127.0.0.1:%d/ from %s\n", server.AccountPort(),
                    options.webRoot.string().c_str());
    // Pushes the start lines out before the wait below, which may last for the rest of the run.
    std::fflush(stdout);

    int signal = 0;
    // Blocks the main thread while the server's threads do the work. A stop signal that arrived
    // during start-up stayed pending and is picked up here at once.
    sigwait(&stopSignals, &signal);
    std::printf("giants-devserver: stopping (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    // Flushed before Stop, so the message shows while requests in flight are still being answered.
    std::fflush(stdout);
    server.Stop();
    return 0;
}
