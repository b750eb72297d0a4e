// giants: the game.
//
//   giants [--data-dir DIR] [--headless] [--quit-after SECONDS] [--script FILE] [--report FILE] [--stats]
//   giants --screenshot FILE [--at SECONDS] [--size WxH] [--script FILE]
//   giants settings list | get KEY | set KEY VALUE --int|--float|--string | delete KEY

#include "app/giants/Autoplay.h"
#include "app/giants/Scenes.h"
#include "app/giants/ServiceLayer.h"
#include "app/giants/SettingsCommand.h"
#include "app/giants/Sim.h"
#include "game/camera/CameraContent.h"
#include "game/combat/CombatContent.h"
#include "game/combat/PlayerContent.h"
#include "game/progress/GameOptions.h"
#include "game/scene/FlowReport.h"
#include "platform/app/ArgParser.h"
#include "platform/app/AudioReport.h"
#include "platform/app/QuietRepeatsSink.h"
#include "platform/app/Runner.h"
#include "platform/app/Script.h"
#include "platform/app/StopSignals.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/test/TestSDK.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace giants;

namespace {

int RunGame(const platform::ArgParser& args) {
    using namespace platform;
    // First: Ctrl+C while the service layer or the first scene starts must still end in a report.
    const StopSignals stopSignals;
    RunOptions options;
    options.program = "giants";
    // The window opens where it was last, or as large as the display holds (a phone held upright).
    options.windowPlacementKey = "WindowPlacement";
    options.forceHeadless = args.Has("headless");
    options.realtime = args.Has("realtime");
    options.quitAfter = args.Decimal("quit-after");
    if (auto seed = args.Int("seed")) Random::Seed(static_cast<std::uint32_t>(*seed));
    GameOptions::debugKeys = GameOptions::debugKeys || args.Has("debug");
    if (args.Has("screenshot")) {
        options.screenshotPath = args.Get("screenshot");
        if (options.screenshotPath.empty()) {
            std::fprintf(stderr, "giants: --screenshot needs a file name\n");
            return 2;
        }
    }
    // Without --at: the game scene (the boot scene before it shows nothing), once its
    // opening fade from black (0.5 s) is over.
    options.screenshotAt = args.Decimal("at");
    options.screenshotScene = "Game";
    options.screenshotSceneDelay = 0.5;
    if (auto size = args.SizeOf("size")) {
        options.windowWidth = size->width;
        options.windowHeight = size->height;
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
    // The terminal shows a line that comes back every few seconds (a server that does not answer) once
    // a minute; the log file keeps every line.
    const std::string logFile = (Paths::DataDir() / "giants.log").string();
    Log::AddSink(std::make_shared<QuietRepeatsSink>(std::make_shared<StderrSink>(), logFile));
    Log::AddSink(std::make_shared<FileSink>(logFile));

    InstallServiceLayer();
    // Owned here; in the browser they outlive this function (below).
    auto worldOwner = std::make_unique<World>();
    World& world = *worldOwner;
    // Sound only when a window will open; headless runs keep the silent backend.
    if (!options.forceHeadless && Runner::DisplayAvailable())
        world.AddSystem<AudioSystem>(AudioSystem::Mode::Device);
    auto runnerOwner = std::make_unique<Runner>(world, options);
    Runner& runner = *runnerOwner;
    runner.SetPauseHook([](bool paused) { PhoneServices::Lifecycle().NotifyPause(paused); });
    // A malformed script stops the run before it starts (its line was logged).
    if (!runner.LoadScript()) return 2;
    runner.Report().SetSettingsSource([] { return SettingsStore::Current().List(); });
    AddFlowReport(runner.Report());
    AddCombatReport(runner.Report());
    AddPlayerReport(runner.Report());
    AddCameraReport(runner.Report());
    AddConsoleReport(runner.Report());
    AddAudioReport(runner.Report());
    RegisterScenes(world);
    if (args.Has("autoplay")) InstallAutoplay(world, AutoplayOptions{true, args.Has("novice")});
    world.LoadScene("Boot");
    const int code = runner.Run();
#ifdef __EMSCRIPTEN__
    // In the browser Run() has only handed the frames to the page: the world
    // and the runner live on with it, and the page's end is the program's.
    if (code == 0) {
        (void)worldOwner.release();
        (void)runnerOwner.release();
        return 0;
    }
#endif
    ShutDownServiceLayer();
    SettingsStore::SetCurrent(nullptr); // closed while the log still has its sinks
    return code;
}

} // namespace

int main(int argc, char** argv) {
    platform::ArgParser args("giants", "[options] | COMMAND [ARGS] [options]");
    args.Flag("headless", "run without a window (the default when there is no display)");
    args.DecimalOption("quit-after", "SECONDS",
                       "end the run after SECONDS of game time (a pause counts in frame time)",
                       platform::ArgParser::DecimalRange::AtLeast(0.0));
    args.Flag("realtime",
              "headless frames take their time in real time (network replies arrive as on a device)");
    args.Option("script", "FILE", "play the actions of FILE (one per line: <game seconds> <action> [args])");
    args.Option("report", "FILE", "write a JSON report of the run to FILE at exit");
    args.IntOption("seed", "N", "seed of the random source, so a run can be replayed", 0, 0xffffffffLL);
    args.Flag("debug", "the debug keys act: J +100 coins, N next displayed level, I gun screen");
    args.Flag("autoplay", "the game's own player plays (with a window, any key or click hands control back)");
    args.Flag("novice", "with --autoplay: it plays as a newcomer: walks to the nearest stand, holds fire, "
                        "never shops or dodges");
    args.Option(
        "screenshot", "FILE",
        "draw with the real renderer and write a PNG of the frame at --at game seconds, then end "
        "(needs a display; under Xvfb: xvfb-run -a -s \"-screen 0 2048x2048x24\" giants --screenshot FILE)");
    args.DecimalOption("at", "SECONDS",
                       "the game time of the --screenshot, a pause counted in frame time (default: the "
                       "game scene, once it has faded in)",
                       platform::ArgParser::DecimalRange::AtLeast(0.0));
    args.SizeOption("size", "WxH", "the --screenshot's size in pixels (default 540x960)", 16, 8192);
    args.Flag("stats", "print at exit the frame time split into logic, physics, navigation and rendering");
    AddSimOptions(
        args.Command("sim", "[options] --json", "play whole levels headless, one JSON line per level"));
    AddSettingsOptions(args.Command("settings",
                                    "list | get KEY | set KEY VALUE --int|--float|--string | delete KEY",
                                    "inspect and prepare the settings store"));
    if (!args.Parse(argc, argv)) return args.UsageError(args.Error());
    if (args.Has("help")) {
        std::fputs(args.Help().c_str(), stdout);
        return 0;
    }
    if (!args.ApplyGlobals()) {
        std::fprintf(stderr, "%s: %s\n", args.Name().c_str(), args.Error().c_str());
        return 1;
    }
    if (args.CommandName() == "settings") return RunSettingsCommand(args);
    if (args.CommandName() == "sim") return RunSimCommand(args);
    if (!args.Positional().empty())
        return args.UsageError("unknown command \"" + args.Positional()[0] + "\" (see giants --help)");
    return RunGame(args);
}
