#pragma once
// PauseUI: the pause screen (screens/pause.json, on the screen's root). It
// shows while the player keeps the game paused and hides again when play
// goes on.
//
// Lifecycle:
//   Listen   the scene calls it as it builds the screen (hidden, so before
//            the screen's own start): from then on the world's GamePaused
//            (the desktop controls' Escape) shows or hides the screen. A
//            scene built while the world stands paused (time scale 0) shows
//            it at once.
// Nothing on the screen moves with game time: a paused world has time scale
// 0, and the screen is drawn all the same.

#include "platform/core/Component.h"

namespace platform {
class EventTable;
struct GamePaused;
} // namespace platform

namespace giants {

class PauseUI : public platform::Component {
    GIANTS_COMPONENT(PauseUI)
public:
    /// Hears the pause from now on (the screen file's root is hidden until then).
    void Listen(platform::EventTable& events);
    /// True while the pause screen is shown.
    bool Shown() const;

private:
    void OnGamePaused(const platform::GamePaused& e);
};

} // namespace giants
