/*
 * Turns a KXParamsType into the text a lookup searches for, from a table indexed by the enum's
 * number.
 */
#include "services/params/KXParamsType.h"

#include <array>

std::string KXParamsTypeName(KXParamsType type) {
    // Entries must stand in the enum's numeric order: 11 gives "ShowBanner". A new member needs
    // its entry here and a larger array size.
    static constexpr std::array<const char*, 15> kNames = {
        "ZYVersion",      "ZYIrate",      "ZYBug",          "ZYAdgame",       "Inter_VireoAds",
        "Inter_Admob",    "Inter_Vungle", "Inter_Facebook", "Video_VireoAds", "Video_Vungle",
        "Video_Facebook", "ShowBanner",   "InterCount",     "MiniProgram",    "VerifyMode",
    };
    const int v = static_cast<int>(type);
    if (v >= 0 && v < static_cast<int>(kNames.size())) return kNames[static_cast<std::size_t>(v)];
    return std::to_string(v);
}
