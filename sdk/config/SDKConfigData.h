#pragma once
// SDKConfigData: the configuration as a whole, one entry per service.

#include "sdk/config/SDKUnitState.h"

#include <vector>

struct SDKConfigData {
    /// All service entries.
    std::vector<SDKUnitState> allState;
    /// The entries.
    std::vector<SDKUnitState>& GetAllSDKState() { return allState; }
    const std::vector<SDKUnitState>& GetAllSDKState() const { return allState; }
};
