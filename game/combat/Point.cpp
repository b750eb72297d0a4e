#include "game/combat/Point.h"

