// Enum names of the service catalogue and of the adapter events.

#include "sdk/config/SDKEventTypes.h"
#include "sdk/config/SDKPackageTheme.h"
#include "sdk/config/SDKPackageType.h"

#include <string>

// The returned view points at a string literal and so stays valid for the whole run. With no
// default label, a compiler that checks enum switches can report a theme added without a case.
std::string_view SDKPackageThemeName(SDKPackageTheme theme) {
    switch (theme) {
    case SDKPackageTheme::Analystic:
        return "Analystic";
    case SDKPackageTheme::Share:
        return "Share";
    case SDKPackageTheme::Ads:
        return "Ads";
    case SDKPackageTheme::Feedback:
        return "Feedback";
    case SDKPackageTheme::Leaderboard:
        return "Leaderboard";
    case SDKPackageTheme::Unidentify:
        return "Unidentify";
    }
    // Reached by numbers cast to the enum that match no case, such as the reserved 1.
    return {};
}

// The text must equal the enumerator exactly, theme prefix included, since SDKConfigReader looks
// for these names inside other text.
std::string_view SDKPackageTypeName(SDKPackageType type) {
    switch (type) {
    case SDKPackageType::Analystic_Umeng:
        return "Analystic_Umeng";
    case SDKPackageType::Analystic_FaceBookAnalystic:
        return "Analystic_FaceBookAnalystic";
    case SDKPackageType::Analystic_AppsFlyer:
        return "Analystic_AppsFlyer";
    case SDKPackageType::Analystic_Flurry:
        return "Analystic_Flurry";
    case SDKPackageType::Analystic_Adjust:
        return "Analystic_Adjust";
    case SDKPackageType::Analystic_Moonton:
        return "Analystic_Moonton";
    case SDKPackageType::Analystic_LionKit:
        return "Analystic_LionKit";
    case SDKPackageType::Analystic_Ohayoo:
        return "Analystic_Ohayoo";
    case SDKPackageType::Analystic_DataRanger:
        return "Analystic_DataRanger";
    case SDKPackageType::Analystic_Bugly:
        return "Analystic_Bugly";
    case SDKPackageType::Share_Share:
        return "Share_Share";
    case SDKPackageType::Ads_IronSource:
        return "Ads_IronSource";
    case SDKPackageType::Ads_TouTiaoAds:
        return "Ads_TouTiaoAds";
    case SDKPackageType::Ads_MetaAds:
        return "Ads_MetaAds";
    case SDKPackageType::Ads_VireoAds:
        return "Ads_VireoAds";
    case SDKPackageType::Ads_Admob:
        return "Ads_Admob";
    case SDKPackageType::Ads_Topon:
        return "Ads_Topon";
    case SDKPackageType::Ads_OhayooAds:
        return "Ads_OhayooAds";
    case SDKPackageType::Feedback_AliFeedback:
        return "Feedback_AliFeedback";
    case SDKPackageType::Leaderboard_GameCenter:
        return "Leaderboard_GameCenter";
    case SDKPackageType::Unidentify:
        return "Unidentify";
    }
    // The reserved values 10 and 11 end here, as does anything below 0 or above 22.
    return {};
}

namespace {
// Shared by the three event enums. Taking the table as a reference to an array of exactly three
// makes a longer table a compile error.
template <class E>
std::string NameOf(E type, const char* const (&names)[3]) {
    const int v = static_cast<int>(type);
    // The range test comes before the index, so a stray number can't read outside the table: for
    // banner events 1 gives "OnBannerShow", while 7 gives "7" and -1 gives "-1".
    return (v >= 0 && v < 3) ? names[v] : std::to_string(v);
}
} // namespace

std::string EventTypeName(BannerEventType type) {
    // Position is the enum's number, so the order here must follow the values 0, 1, 2 in the
    // header.
    static const char* const names[3] = {"OnBannerLoaded", "OnBannerShow", "OnBannerHide"};
    return NameOf(type, names);
}
std::string EventTypeName(InterEventType type) {
    static const char* const names[3] = {"OnInterLoaded", "OnInterPlay", "OnInterClose"};
    return NameOf(type, names);
}
std::string EventTypeName(VideoEventType type) {
    static const char* const names[3] = {"OnVideoLoaded", "OnVideoPlay", "OnVideoClose"};
    return NameOf(type, names);
}
