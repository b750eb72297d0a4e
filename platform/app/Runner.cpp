#include "platform/app/Runner.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/app/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

// Ctrl+C or a termination request ends the run at the next frame boundary, so
// the report is still written. SDL turns SIGINT into a quit event in windowed runs.
volatile std::sig_atomic_t gStopRequested = 0;
extern "C" void RequestStop(int) {
    gStopRequested = 1;
}

/// Installs the stop handlers for one run and puts the previous ones back.
class StopSignals {
public:
    StopSignals() {
        gStopRequested = 0;
        previousInt_ = std::signal(SIGINT, RequestStop);
        previousTerm_ = std::signal(SIGTERM, RequestStop);
    }
    ~StopSignals() {
        std::signal(SIGINT, previousInt_ == SIG_ERR ? SIG_DFL : previousInt_);
        std::signal(SIGTERM, previousTerm_ == SIG_ERR ? SIG_DFL : previousTerm_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void (*previousInt_)(int) = SIG_DFL;
    void (*previousTerm_)(int) = SIG_DFL;
};

} // namespace

Runner::Runner(World& world, RunOptions options) : world_(world), options_(std::move(options)) {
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

bool Runner::ShouldEnd() {
    if (world_.QuitRequested()) return true;
    if (gStopRequested) {
        Log::Info(options_.program + ": stopped by a signal");
        return true;
    }
    if (options_.quitAfter && world_.Time().time + 1e-9 >= *options_.quitAfter) return true;
    if (script_ && !options_.quitAfter && script_->Done()) {
        const double end = script_->LastActionTime() + options_.scriptTail;
        if (world_.Time().time + 1e-9 >= end) return true;
        // A clock held at time scale 0 never gets there; real time ends the run then.
        if (world_.Time().unscaledTime >= end + 60.0) {
            Log::Error(options_.program + ": the game clock stands still; ending the scripted run");
            return true;
        }
    }
    return false;
}

int Runner::Run() {
    const StopSignals signals;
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
    while (!ShouldEnd()) {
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
        if (script_) {
            script_->BeforeFrame(world_,
                                 world_.Time().time + static_cast<double>(delta) * world_.Time().timeScale);
            if (script_->QuitReached()) break;
        }
        if (window_) window_->BeginFrame();
        world_.Frame(delta);
        if (window_) window_->Present();
    }
    return Finish();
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
