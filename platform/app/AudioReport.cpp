/*
 * Registers a callback that builds the audio field from the world it is handed; it captures
 * nothing, so it holds no pointer into the audio system.
 */
#include "platform/app/AudioReport.h"

#include "platform/app/RunReport.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/World.h"

namespace platform {

void AddAudioReport(RunReport& report) {
    report.AddContributor("audio", [](World& world) {
        const AudioSystem* audio = world.GetSystem<AudioSystem>();
        // The explicit ordered_json keeps every return the same type as `out`; a lambda deduces
        // one return type, so a bare nullptr would not compile.
        if (!audio) return nlohmann::ordered_json(nullptr);
        nlohmann::ordered_json out;
        out["backend"] = audio->BackendName();
        out["started"] = audio->StartedCount();
        if (audio->IsSilent()) return out;
        const AudioOutput format = audio->Output();
        out["output"] = {{"rate", format.rate}, {"channels", format.channels}, {"bits", format.bits}};
        nlohmann::ordered_json starts = nlohmann::ordered_json::array();
        // A voice without a clip is still listed, with an empty name and length 0.
        for (const VoiceStart& s : audio->Starts())
            starts.push_back({{"clip", s.clip ? s.clip->Name() : std::string()},
                              {"time", s.time},
                              {"frame", s.deviceFrame},
                              {"volume", s.volume},
                              {"length", s.clip ? s.clip->Length() : 0.0}});
        out["starts"] = std::move(starts);
        return out;
    });
}

} // namespace platform
