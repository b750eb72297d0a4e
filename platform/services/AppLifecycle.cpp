#include "platform/services/PhoneServices.h"

#include <algorithm>

namespace platform {

int AppLifecycle::AddListener(Listener listener) {
    const int token = nextToken_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void AppLifecycle::RemoveListener(int token) {
    std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

void AppLifecycle::NotifyPause(bool paused) {
    // A window can report focus loss and minimising for one pause: listeners
    // hear changes only, so a repeated pause does not restart their timing.
    if (paused == paused_) return;
    paused_ = paused;
    // Listeners may add or remove listeners while they run: walk the tokens
    // as they were, and skip any removed meanwhile.
    std::vector<int> tokens;
    tokens.reserve(listeners_.size());
    for (const auto& entry : listeners_)
        tokens.push_back(entry.first);
    for (int token : tokens) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [token](const auto& entry) { return entry.first == token; });
        if (it == listeners_.end() || !it->second) continue;
        Listener call = it->second; // the listener may remove itself while running
        call(paused);
    }
}

} // namespace platform
