/*
 * Defines the weapons registration call with an empty body.
 */
#include "game/weapons/WeaponsContent.h"

void RegisterWeaponsContent() {}
