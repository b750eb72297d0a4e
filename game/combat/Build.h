#pragma once
// Build: the building type that levels list and giants target. Adds no
// fields to BuildBase; at its first frame it calls Init().

#include "game/combat/BuildBase.h"

namespace giants {

class Build : public BuildBase {
    GIANTS_COMPONENT(Build)
public:
    /// "Init".
    bool CallOperation(std::string_view name) override;

protected:
    void OnFirstFrame() override;
};

} // namespace giants
