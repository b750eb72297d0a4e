#include "game/combat/Point.h"

namespace giants {} // namespace giants
