/*
 * Keeps one entry's change listeners under rising tokens and calls them in the order added, after
 * the flag is stored, so a getter already gives the new value.
 */
#include "sdk/config/SDKUnitState.h"

int SDKUnitState::AddListener(Listener listener) {
    onSelectedChange.emplace_back(nextToken_, std::move(listener));
    return nextToken_++;
}

void SDKUnitState::RemoveListener(int token) {
    for (auto it = onSelectedChange.begin(); it != onSelectedChange.end(); ++it)
        if (it->first == token) {
            onSelectedChange.erase(it);
            return;
        }
}

void SDKUnitState::Change(bool& flag, bool value) {
    if (flag == value) return;
    flag = value;
    // A listener may add or remove listeners; call the set as it was.
    const auto listeners = onSelectedChange;
    // A listener removed during this round is still called.
    for (const auto& [token, listener] : listeners)
        if (listener) listener(sdkType, _selected);
}
