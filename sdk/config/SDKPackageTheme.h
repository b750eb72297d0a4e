#pragma once
// SDKPackageTheme: the category of a service.

#include <string_view>

enum class SDKPackageTheme : int {
    Analystic = 0,
    // 1 is reserved and selects no service.
    Share = 2,
    Ads = 3,
    Feedback = 4,
    Leaderboard = 5,
    Unidentify = 6,
};

/// The enum name of a theme ("Ads"); empty for a value that has none.
std::string_view SDKPackageThemeName(SDKPackageTheme theme);
