#include "game/content/GameContent.h"

void RegisterGameContent() {}
