#pragma once
// The autoplay: a driver above the game that plays through what a person has
// (the joystick, the pointer, the named controls).

namespace platform {
class World;
}

/// Adds the autoplay to the world; with a window, any key or click hands control back.
void InstallAutoplay(platform::World& world);
