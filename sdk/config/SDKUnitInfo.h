#pragma once
// SDKUnitInfo: what an adapter is given when it is initialised.

#include <string>

struct SDKUnitInfo {
    /// Adapter or service version text; empty by default.
    std::string version;
};
