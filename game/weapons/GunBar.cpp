/*
 * Component hooks that do nothing: the first frame calls an empty Init.
 */
#include "game/weapons/GunBar.h"

void GunBar::OnFirstFrame() {
    Init();
}
void GunBar::OnFrame() {}
void GunBar::Init() {}
