/*
 * Sets the debug-key switch at build time: off with NDEBUG, otherwise on.
 */
#include "game/progress/GameOptions.h"

namespace giants {

#ifdef NDEBUG
bool GameOptions::debugKeys = false;
#else
bool GameOptions::debugKeys = true;
#endif

} // namespace giants
