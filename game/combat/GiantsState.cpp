/*
 * Turns a giant's state into fixed text; a number cast to the enum without a matching case leaves
 * the switch and yields "?".
 */
#include "game/combat/GiantsState.h"

namespace giants {

const char* GiantsStateName(GiantsState state) {
    switch (state) {
    case GiantsState::Idle:
        return "Idle";
    case GiantsState::Move:
        return "Move";
    case GiantsState::Attack:
        return "Attack";
    case GiantsState::ReadyPursue:
        return "ReadyPursue";
    case GiantsState::Pursue:
        return "Pursue";
    case GiantsState::Die:
        return "Die";
    }
    return "?";
}

} // namespace giants
