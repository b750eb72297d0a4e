#include "game/progress/GameOptions.h"

#ifdef NDEBUG
bool GameOptions::debugKeys = false;
#else
bool GameOptions::debugKeys = true;
#endif
