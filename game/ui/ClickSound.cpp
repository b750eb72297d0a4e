/*
 * Maps the operation name "Play" to a request to the current SourceBase; any other name returns
 * false and plays nothing.
 */
#include "game/ui/ClickSound.h"

#include "game/ui/SourceBase.h"
#include "platform/audio/AudioClipLibrary.h"

namespace giants {

void ClickSound::Play() {
    if (SourceBase* source = SourceBase::instance.Get())
        source->PlaySound(platform::AudioClipLibrary::Get("click"));
}

bool ClickSound::CallOperation(std::string_view name) {
    if (name != "Play") return false;
    Play();
    return true;
}

} // namespace giants
