#pragma once
// StopSignals: Ctrl+C (SIGINT) and SIGTERM become a request to end the run at
// the next frame boundary, so a run stopped from the terminal still writes its
// report.
//
// A program installs one as the first thing it does, before the service
// layer, the world and the first scene (they take time, and a signal with the
// default handler would end the process with no report); the Runner holds one
// too, so every run is covered from the Runner's construction on. Guards
// nest: the outermost one clears any earlier request when it is installed,
// and each guard puts back the handlers it found when it goes. SDL leaves
// handlers that are already installed alone, so windowed runs stop the same
// way. Main thread only.

namespace platform {

class StopSignals {
public:
    /// Installs the stop handlers (the outermost guard also clears an earlier request).
    StopSignals();
    /// Puts back the handlers that were there before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// True once SIGINT or SIGTERM arrived while a guard was installed.
    static bool Requested();

private:
    void (*previousInt_)(int) = nullptr;
    void (*previousTerm_)(int) = nullptr;
};

} // namespace platform
