#include "game/combat/Point.h"

#include "game/combat/Giants.h"
