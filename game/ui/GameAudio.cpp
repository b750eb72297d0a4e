#include "game/ui/GameAudio.h"

void GameAudio::BuildObjects(platform::World& world) {
    (void)world;
}
void GameAudio::OnPlayStarted() {}
void GameAudio::OnVictory() {}
void GameAudio::OnFailure() {}
