// giants-sdk: the service layer's operations from a terminal.
//
//   giants-sdk [--data-dir D] [--settings F] [--timeout SECONDS] COMMAND [ARGS]
//
// It starts the service layer as the game does (the facade, which creates the
// loom, the account client and the rating helper and runs the registration
// and guest-login chain), runs the command once what it needs is ready, keeps
// the frame loop going until the operation's result arrives, prints the log
// lines on stderr and the result on stdout as "true TEXT" or "false TEXT".
// The time limit covers the whole run: requests still in flight at the end
// are given what is left of it (3 s at most), then the process ends.
// Exit status: 0 for a true result, 1 for a false one, the time limit or a
// program the command needs that is not installed, 2 for a usage error (one
// line on stderr).

#include "app/giants-sdk/SdkCommands.h"
#include "app/giants-sdk/SdkSession.h"
#include "platform/app/ArgParser.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "platform/settings/SettingsStore.h"
#include "platform/web/WebRequest.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/config/SDKData.h"
#include "services/account/SDKService.h"
#include "services/account/SDKServiceBinding.h"
#include "services/http/HttpUtils.h"
#include "services/params/KXParamBinding.h"
#include "services/params/KXParamManager.h"
#include "services/rating/SDKRateUsBinding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

/// Whether `program` is an executable file in one of PATH's folders.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (::access(file.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

/// Whether the facade's start-up chain (registration, then guest login) has
/// ended: logged in, or given up. The chain's own callbacks are the facade's
/// and ignore the outcome, so its end is read from the account client's state
/// and from the failure lines it logs.
class StartUpChainWatch {
public:
    explicit StartUpChainWatch(SdkSession& session) {
        session.WatchLog([this](const platform::LogLine& line) {
            for (const char* label : {"Korvasdk:注册手机", "Korvasdk:游客登录"}) {
                const std::string l = label;
                if (line.text.starts_with(l + "－ ") || line.text.starts_with(l + "转换Json格式失败:"))
                    failed_ = true;
            }
        });
    }
    bool Ended() {
        SDKService* service = SDKService::Instance();
        if (!service) return true;
        if (!service->kxAccount().empty() || failed_) return true;
        // A retried request that gives up resets the shared count to 0.
        const int count = service->TimeOutCount();
        if (count > 0) sawRetry_ = true;
        return sawRetry_ && count == 0 && service->PendingRetries() == 0;
    }

private:
    bool failed_ = false;
    bool sawRetry_ = false;
};

} // namespace

int main(int argc, char** argv) {
    // The whole run, the end of the requests still in flight included, keeps within --timeout.
    const auto runStart = std::chrono::steady_clock::now();
    platform::ArgParser args("giants-sdk",
                             "[--data-dir D] [--settings F] [--timeout SECONDS] COMMAND [ARGS]");
    args.Option("settings", "F", "the service settings file (default: the shipped one)");
    args.DecimalOption("timeout", "SECONDS",
                       "end after SECONDS without a result, whatever is in flight (default 60)",
                       platform::ArgParser::DecimalRange::Above(0.0));
    args.Epilog(SdkCommandsHelp());
    if (!args.Parse(argc, argv)) return args.UsageError(args.Error());
    if (args.Has("help")) {
        std::fputs(args.Help().c_str(), stdout);
        return 0;
    }
    if (args.Positional().empty()) return args.UsageError("no command given (see giants-sdk --help)");
    std::vector<std::string> commandArgs;
    const SdkCommand* command = FindSdkCommand(args.Positional(), commandArgs);
    if (!command)
        return args.UsageError("unknown command \"" + args.Positional()[0] + "\" (see giants-sdk --help)");
    const int count = static_cast<int>(commandArgs.size());
    if (count < command->MinArgs() || count > command->MaxArgs())
        return args.UsageError("usage: giants-sdk " + command->Usage());
    if (command->check)
        if (std::string problem = command->check(commandArgs); !problem.empty())
            return args.UsageError(problem + " (usage: giants-sdk " + command->Usage() + ")");
    const double timeout = args.Decimal("timeout").value_or(60.0);

    // A settings file named on the command line that cannot be read would
    // leave every setting at its default: the run would talk to other servers
    // with an empty application id. That is the caller's mistake, not a result.
    if (auto settings = args.Value("settings"); settings && !platform::ReadFile(*settings))
        return args.UsageError("cannot read the settings file \"" + *settings +
                               "\" (usage: giants-sdk --settings F)");
    if (!args.ApplyGlobals()) {
        std::fprintf(stderr, "giants-sdk: %s\n", args.Error().c_str());
        return 1;
    }
    if (command->needs && !OnPath(command->needs->name)) {
        std::fprintf(stderr, "giants-sdk: %s needs %s, which is not installed (%s)\n",
                     command->Usage().c_str(), command->needs->name.c_str(), command->needs->why.c_str());
        return 1;
    }
    // Before any thread starts.
    HttpUtils::GlobalInit();
    platform::WebRequest::GlobalInit();

    int code = 1;
    {
        SdkSession session(timeout);
        platform::Paths::EnsureDataDir();
        if (auto settings = args.Value("settings"))
            SDKData::Load(*settings);
        else
            SDKData::Load(SDKData::DefaultPath());
        SDKServiceBinding::Install(SDKBinding::Hooks());
        KXParamBinding::Install(SDKBinding::Hooks());
        SDKRateUsBinding::Install(SDKBinding::Hooks());

        // The service layer starts as in the game's boot scene.
        platform::World& world = session.GetWorld();
        world.CreateObject("SDKBinding").AddComponent<SDKBinding>();

        StartUpChainWatch chain(session);
        std::function<bool()> ready = [] { return true; };
        switch (command->wait) {
        case SdkCommand::Wait::Nothing:
            break;
        case SdkCommand::Wait::StartUpChain:
            session.SetWaitingFor("the start-up chain of registration and guest login");
            ready = [&chain] { return chain.Ended(); };
            break;
        case SdkCommand::Wait::ParamsFetch:
            session.SetWaitingFor("the parameter fetch");
            KXParamManager::Instance(); // creating it starts the one fetch of the run
            ready = [] { return KXParamManager::Instance()->Loaded(); };
            break;
        }
        code = session.Run(ready, [&] { command->start(session, commandArgs); });
        platform::Settings().Flush();
    }
    // Requests still in flight (the start-up chain of a command that needed
    // none of it) may finish for a moment; then the process ends without
    // waiting for a slow server. The settings store is closed first either way.
    // At most 3 s, and never past the time limit (a little over it for the store's close).
    const auto left = runStart +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(timeout)) -
                      std::chrono::steady_clock::now();
    const auto wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                                 std::chrono::milliseconds(0), std::chrono::milliseconds(3000));
    const bool idle = HttpUtils::WaitIdle(wait);
    platform::Settings().Flush();
    platform::SettingsStore::SetCurrent(nullptr);
    if (!idle) std::_Exit(code);
    return code;
}
