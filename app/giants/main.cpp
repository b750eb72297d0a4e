// giants: the game.
//
//   giants [--data-dir DIR] [--headless] [--quit-after SECONDS]
//   giants settings list | get KEY | set KEY VALUE --int|--float|--string | delete KEY

#include "app/giants/Scenes.h"
#include "app/giants/SettingsCommand.h"
#include "platform/app/ArgParser.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

int RunGame(const platform::ArgParser& args) {
    using namespace platform;
    const bool headless =
        args.Has("headless") || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"));
    double quitAfter = -1.0;
    if (auto q = args.Value("quit-after")) {
        char* end = nullptr;
        quitAfter = std::strtod(q->c_str(), &end);
        if (!end || *end != '\0' || quitAfter < 0) {
            std::fprintf(stderr, "giants: --quit-after needs a number of seconds, not \"%s\"\n", q->c_str());
            return 2;
        }
    }
    Paths::EnsureDataDir();
    Log::AddSink(std::make_shared<StderrSink>());
    Log::AddSink(std::make_shared<FileSink>((Paths::DataDir() / "giants.log").string()));
    if (headless) Log::Info("giants: running headless");

    World world;
    RegisterScenes(world);
    world.LoadScene("Boot");
    const float fixedDelta = 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    while (!world.QuitRequested()) {
        if (quitAfter >= 0 && world.Time().time >= quitAfter) break;
        if (headless) {
            world.Frame(fixedDelta);
            continue;
        }
        // Real time: pace frames to the target frame rate.
        const int fps = world.Time().targetFrameRate > 0 ? world.Time().targetFrameRate : 60;
        const auto frame = std::chrono::duration<double>(1.0 / fps);
        std::this_thread::sleep_until(last +
                                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame));
        const auto now = std::chrono::steady_clock::now();
        world.Frame(static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    platform::ArgParser args(
        "giants", "[options] [settings list | get KEY | set KEY VALUE --int|--float|--string | delete KEY]");
    args.Flag("headless", "run without a window (the default when there is no display)");
    args.Option("quit-after", "SECONDS", "end the run after SECONDS of game time");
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
    if (!pos.empty()) {
        std::fprintf(stderr, "giants: unknown command \"%s\"\n\n%s", pos[0].c_str(), args.Help().c_str());
        return 2;
    }
    return RunGame(args);
}
