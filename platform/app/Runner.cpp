#include "platform/app/Runner.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/app/SdlWindow.h"
#include "platform/app/StopSignals.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

Runner::Runner(World& world, RunOptions options)
    : signals_(std::make_unique<StopSignals>()), world_(world), options_(std::move(options)) {
    // Installed before any frame: systems must not be added while a frame walks them.
    InputSystem::Install(world_);
    UISystem::Install(world_);
    AnimationSystem::Install(world_);
    if (!options_.reportPath.empty()) {
        capture_ = std::make_shared<CaptureSink>();
        Log::AddSink(capture_);
    }
}

Runner::~Runner() {
    if (capture_) Log::RemoveSink(capture_);
}

bool Runner::DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

bool Runner::LoadScript() {
    scriptError_.clear();
    script_.reset();
    if (options_.scriptPath.empty()) return true;
    ParsedScript parsed = platform::LoadScript(options_.scriptPath);
    if (!parsed.Ok()) {
        scriptError_ = parsed.error;
        Log::Error(parsed.error);
        return false;
    }
    script_.emplace(std::move(parsed.actions), options_.scriptPath);
    return true;
}

std::vector<std::string> Runner::ScriptErrors() const {
    return script_ ? script_->Errors() : std::vector<std::string>{};
}

std::optional<double> Runner::PlannedEnd() const {
    if (options_.quitAfter) return *options_.quitAfter;
    if (script_) return script_->LastActionTime() + options_.scriptTail;
    return std::nullopt;
}

std::optional<double> Runner::RealTimeLimit() const {
    if (options_.realTimeLimit) return *options_.realTimeLimit;
    if (const auto end = PlannedEnd()) return 60.0 + 2.0 * *end;
    return std::nullopt;
}

bool Runner::ShouldEnd(double realSeconds) {
    if (world_.QuitRequested()) return true;
    if (StopSignals::Requested()) {
        Log::Info(options_.program + ": stopped by a signal");
        return true;
    }
    if (options_.quitAfter && runClock_ + 1e-9 >= *options_.quitAfter) return true;
    if (script_ && !options_.quitAfter && script_->Done() && runClock_ + 1e-9 >= *PlannedEnd()) return true;
    if (const auto limit = RealTimeLimit(); limit && realSeconds >= *limit) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", *limit);
        Log::Error(options_.program + ": the run took more than its " + seconds +
                   " s of real time (the game's time scale stayed near 0?); ending it");
        timedOut_ = true;
        return true;
    }
    return false;
}

int Runner::Run() {
    headless_ = options_.forceHeadless || !DisplayAvailable();
    if (!headless_) {
        window_ = std::make_unique<SdlWindow>();
        std::string error;
        if (!window_->Open(options_.program, options_.windowWidth, options_.windowHeight, error)) {
            Log::Error(options_.program + ": cannot open a window (" + error + "); running headless");
            window_.reset();
            headless_ = true;
        } else {
            Log::Info(options_.program + ": window open (" + window_->Driver() + ", " +
                      window_->RendererName() + ")");
        }
    } else {
        Log::Info(options_.program + ": running headless");
    }

    InputSystem& input = InputSystem::Install(world_);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const auto start = last;
    runClock_ = 0.0;
    timedOut_ = false;
    while (!ShouldEnd(std::chrono::duration<double>(Clock::now() - start).count())) {
        float delta = options_.headlessDelta;
        if (window_) {
            if (!window_->Pump(input, pauseHook_)) break;
            const int fps = world_.Time().targetFrameRate > 0 ? world_.Time().targetFrameRate : 300;
            const auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(last + period);
            const auto now = Clock::now();
            delta = std::min(0.25f, static_cast<float>(std::chrono::duration<double>(now - last).count()));
            last = now;
        } else if (options_.realtime) {
            last += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delta));
            std::this_thread::sleep_until(last);
        }
        // The game's own step (computed as the world does), or the frame's while it is paused.
        const float scale = world_.Time().timeScale;
        const float scaled = delta * scale;
        const double upcoming = runClock_ + (scale > 0.0f ? scaled : delta);
        if (script_) {
            script_->BeforeFrame(world_, upcoming);
            if (script_->QuitReached()) break;
        }
        if (window_) window_->BeginFrame();
        world_.Frame(delta);
        if (window_) window_->Present();
        runClock_ = upcoming;
    }
    const int code = Finish();
    return timedOut_ && code == 0 ? 1 : code;
}

int Runner::Finish() {
    window_.reset();
    if (options_.reportPath.empty()) return 0;
    const auto lines = capture_ ? capture_->Lines() : std::vector<LogLine>{};
    const auto doc = report_.Build(world_, headless_, ScriptErrors(), lines);
    std::string error;
    if (!RunReport::Write(options_.reportPath, doc, error)) {
        Log::Error(options_.program + ": " + error);
        return 1;
    }
    return 0;
}

} // namespace platform
