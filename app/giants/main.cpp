// giants: the game.
//
//   giants [--data-dir DIR] [--headless] [--quit-after SECONDS] [--script FILE] [--report FILE] [--stats]
//   giants --screenshot FILE [--at SECONDS] [--size WxH] [--script FILE]
//   giants settings list | get KEY | set KEY VALUE --int|--float|--string | delete KEY

#include "app/giants/Autoplay.h"
#include "app/giants/Scenes.h"
#include "app/giants/Sim.h"
#include "app/giants/ServiceLayer.h"
#include "app/giants/SettingsCommand.h"
#include "platform/app/ArgParser.h"
#include "platform/app/Runner.h"
#include "platform/app/Script.h"
#include "platform/app/StopSignals.h"
#include "platform/audio/AudioSystem.h"
#include "game/camera/CameraContent.h"
#include "game/combat/CombatContent.h"
#include "game/combat/PlayerContent.h"
#include "game/scene/FlowReport.h"
#include "game/progress/GameOptions.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/test/TestSDK.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace giants;

namespace {

int RunGame(const platform::ArgParser& args) {
    using namespace platform;
    // First: Ctrl+C while the service layer or the first scene starts must still end in a report.
    const StopSignals stopSignals;
    RunOptions options;
    options.program = "giants";
    options.forceHeadless = args.Has("headless");
    options.realtime = args.Has("realtime");
    if (auto q = args.Value("quit-after")) {
        const auto seconds = ParseDecimal(*q); // read like a script's times
        if (!seconds || *seconds < 0) {
            std::fprintf(stderr, "giants: --quit-after needs a number of seconds, not \"%s\"\n", q->c_str());
            return 2;
        }
        options.quitAfter = *seconds;
    }
    if (auto seed = args.Value("seed")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(seed->c_str(), &end, 10);
        if (seed->empty() || !end || *end != '\0' || value > 0xffffffffUL) {
            std::fprintf(stderr, "giants: --seed needs a whole number from 0 to 4294967295, not \"%s\"\n",
                         seed->c_str());
            return 2;
        }
        Random::Seed(static_cast<std::uint32_t>(value));
    }
    GameOptions::debugKeys = GameOptions::debugKeys || args.Has("debug");
    if (args.Has("screenshot")) {
        options.screenshotPath = args.Get("screenshot");
        if (options.screenshotPath.empty()) {
            std::fprintf(stderr, "giants: --screenshot needs a file name\n");
            return 2;
        }
    }
    if (auto at = args.Value("at")) {
        char* end = nullptr;
        const double seconds = std::strtod(at->c_str(), &end);
        if (at->empty() || !end || *end != '\0' || !std::isfinite(seconds) || seconds < 0) {
            std::fprintf(stderr, "giants: --at needs a number of seconds, not \"%s\"\n", at->c_str());
            return 2;
        }
        options.screenshotAt = seconds;
    }
    if (auto size = args.Value("size")) {
        int w = 0, h = 0;
        char tail = 0;
        if (std::sscanf(size->c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 ||
            h > 8192) {
            std::fprintf(stderr, "giants: --size needs WIDTHxHEIGHT in pixels (16 to 8192), not \"%s\"\n",
                         size->c_str());
            return 2;
        }
        options.windowWidth = w;
        options.windowHeight = h;
    }
    if ((args.Has("at") || args.Has("size")) && !args.Has("screenshot")) {
        std::fprintf(stderr, "giants: --at and --size go with --screenshot FILE\n");
        return 2;
    }
    if (args.Has("screenshot") && options.forceHeadless) {
        std::fprintf(stderr, "giants: --screenshot draws with the renderer; it cannot run --headless\n");
        return 2;
    }
    options.stats = args.Has("stats");
    options.scriptPath = args.Get("script");
    options.reportPath = args.Get("report");
    if ((args.Has("script") && options.scriptPath.empty()) ||
        (args.Has("report") && options.reportPath.empty())) {
        std::fprintf(stderr, "giants: --script and --report need a file name\n");
        return 2;
    }

    Paths::EnsureDataDir();
    Log::AddSink(std::make_shared<StderrSink>());
    Log::AddSink(std::make_shared<FileSink>((Paths::DataDir() / "giants.log").string()));

    InstallServiceLayer();
    World world;
    // Sound only when a window will open; headless runs keep the silent backend.
    if (!options.forceHeadless && Runner::DisplayAvailable())
        world.AddSystem<AudioSystem>(AudioSystem::Mode::Device);
    Runner runner(world, options);
    runner.SetPauseHook([](bool paused) { PhoneServices::Lifecycle().NotifyPause(paused); });
    // A malformed script stops the run before it starts (its line was logged).
    if (!runner.LoadScript()) return 2;
    runner.Report().SetSettingsSource([] { return SettingsStore::Current().List(); });
    AddFlowReport(runner.Report());
    AddCombatReport(runner.Report());
    AddPlayerReport(runner.Report());
    AddCameraReport(runner.Report());
    AddConsoleReport(runner.Report());
    RegisterScenes(world);
    if (args.Has("autoplay")) InstallAutoplay(world, AutoplayOptions{true, args.Has("novice")});
    world.LoadScene("Boot");
    const int code = runner.Run();
    ShutDownServiceLayer();
    SettingsStore::SetCurrent(nullptr); // closed while the log still has its sinks
    return code;
}

} // namespace

int main(int argc, char** argv) {
    platform::ArgParser args(
        "giants", "[options] [settings list | get KEY | set KEY VALUE --int|--float|--string | delete KEY]");
    args.Flag("headless", "run without a window (the default when there is no display)");
    args.Option("quit-after", "SECONDS",
                "end the run after SECONDS of game time (a pause counts in frame time)");
    args.Flag("realtime",
              "headless frames take their time in real time (network replies arrive as on a device)");
    args.Option("script", "FILE", "play the actions of FILE (one per line: <game seconds> <action> [args])");
    args.Option("report", "FILE", "write a JSON report of the run to FILE at exit");
    args.Option("seed", "N", "seed of the random source, so a run can be replayed");
    args.Flag("debug", "the debug keys act: J +100 coins, N next displayed level, I gun screen");
    args.Flag("autoplay", "the game's own player plays (with a window, any key or click hands control back)");
    args.Flag("novice", "with --autoplay: it plays as a newcomer: walks to the nearest stand, holds fire, "
                        "never shops or dodges");
    AddSimOptions(args);
    args.Option(
        "screenshot", "FILE",
        "draw with the real renderer and write a PNG of the frame at --at game seconds, then end "
        "(needs a display; under Xvfb: xvfb-run -a -s \"-screen 0 2048x2048x24\" giants --screenshot FILE)");
    args.Option("at", "SECONDS", "the game time of the --screenshot (default 0: the first frame)");
    args.Option("size", "WxH", "the --screenshot's size in pixels (default 540x960)");
    args.Flag("stats", "print at exit the frame time split into logic, physics, navigation and rendering");
    AddSettingsOptions(args);
    if (!args.Parse(argc, argv)) {
        std::fprintf(stderr, "giants: %s\n\n%s", args.Error().c_str(), args.Help().c_str());
        return 2;
    }
    if (args.Has("help")) {
        std::fputs(args.Help().c_str(), stdout);
        return 0;
    }
    args.ApplyGlobals();
    const auto& pos = args.Positional();
    if (!pos.empty() && pos[0] == "settings") return RunSettingsCommand(args);
    if (!pos.empty() && pos[0] == "sim") return RunSimCommand(args);
    if (!pos.empty()) {
        std::fprintf(stderr, "giants: unknown command \"%s\"\n\n%s", pos[0].c_str(), args.Help().c_str());
        return 2;
    }
    return RunGame(args);
}
