#pragma once
// How the app loop runs: with a window or headless, for how long, with which script and report.

#include <optional>
#include <string>

namespace platform {

struct RunOptions {
    std::string program = "giants";     ///< prefix of the loop's own log lines
    bool forceHeadless = false;         ///< --headless; without a display the run is headless anyway
    std::optional<double> quitAfter;    ///< end once the run clock reaches this many seconds (Runner.h)
    std::string scriptPath;             ///< action script to play (see Script.h)
    std::string reportPath;             ///< JSON report written at exit (see RunReport.h)
    float headlessDelta = 1.0f / 60.0f; ///< the fixed frame delta of headless runs
    /// Headless frames keep their fixed delta but wait for it in real time, so
    /// work outside the frame (network replies) takes as long as on a device.
    bool realtime = false;
    int windowWidth = 540; ///< the window's shape (and a screenshot's size) in points
    int windowHeight = 960;
    /// The settings key under which the window's place is kept between runs
    /// (AppWindow.h); empty: it opens centred at windowWidth x windowHeight.
    /// Screenshots never use it.
    std::string windowPlacementKey;
    /// A scripted run without quitAfter ends this many run-clock seconds after its last action.
    double scriptTail = 10.0;
    /// A run with quitAfter or a script ends with one error line (and exit code 1)
    /// after this many seconds of real time. Unset: 60 s plus twice its planned
    /// length (quitAfter, or the last action plus scriptTail). Runs without either have no limit.
    std::optional<double> realTimeLimit;
    /// Write a PNG of the first frame whose run clock (Runner.h) reaches screenshotAt
    /// (unset: screenshotSceneDelay game seconds after the first frame of the
    /// scene screenshotScene, or the first frame when that is empty), drawn at
    /// windowWidth x windowHeight exactly, then end the run. Needs a display;
    /// its frames step by headlessDelta, unpaced, so the picture shows the
    /// same game time on every machine.
    std::string screenshotPath;
    std::optional<double> screenshotAt;
    std::string screenshotScene;
    double screenshotSceneDelay = 0.0;
    /// Print the frame time split (FrameStats) to stdout at exit.
    bool stats = false;
    /// The UI font (empty: the CJK font the project installs).
    std::string fontFile;
};

} // namespace platform
