/*
 * Resets the building at its first frame or on request by name.
 */
#include "game/combat/Build.h"

namespace giants {

void Build::OnFirstFrame() {
    Init();
}

bool Build::CallOperation(std::string_view name) {
    if (name == "Init") {
        Init();
        return true;
    }
    return BuildBase::CallOperation(name);
}

} // namespace giants
