#include "app/giants/Autoplay.h"

void InstallAutoplay(platform::World& world) {
    (void)world;
}
