#pragma once
// KXParamsType: the named parameters a caller may ask for by member. A
// lookup by member searches the member's name ("ShowBanner"); a value
// outside the table searches its decimal digits ("42").

#include <string>

enum class KXParamsType : int {
    ZYVersion = 0,
    ZYIrate = 1,
    ZYBug = 2,
    ZYAdgame = 3,
    Inter_VireoAds = 4,
    Inter_Admob = 5,
    Inter_Vungle = 6,
    Inter_Facebook = 7,
    Video_VireoAds = 8,
    Video_Vungle = 9,
    Video_Facebook = 10,
    ShowBanner = 11,
    InterCount = 12,
    MiniProgram = 13,
    VerifyMode = 14,
};

/// The parameter name of `type`: the member's name, or its decimal value outside the table.
std::string KXParamsTypeName(KXParamsType type);
