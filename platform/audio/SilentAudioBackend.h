#pragma once
// SilentAudioBackend: the backend of headless runs, CI and tests. AudioSystem
// keeps every voice's state itself, so nothing is needed here.

#include "platform/audio/AudioBackend.h"

namespace platform {

/// Plays nothing; every Start succeeds.
class SilentAudioBackend final : public AudioBackend {
public:
    const char* Name() const override { return "silent"; }
    bool IsSilent() const override { return true; }
    int Start(const AudioClip&, float, bool) override { return nextHandle_++; }
    void Stop(int) override {}
    void SetVolume(int, float) override {}

private:
    int nextHandle_ = 0;
};

} // namespace platform
