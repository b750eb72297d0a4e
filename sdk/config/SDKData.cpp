/*
 * Builds the application settings from a JSON file and the environment and keeps them in one
 * process-wide record. Load() starts from a fresh record with its defaults, fills it through
 * ReadObject(), lays the environment on top and then copies it over the current one under g_mutex.
 * Get() starts that load on first use, while Set() bypasses both file and environment. Tables of
 * member pointers tie names to members and drive reading, overriding, listing and masking, so a
 * new string setting needs a row in kFields besides its member.
 */
#include "sdk/config/SDKData.h"

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Resources.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

struct StringField {
    const char* name;
    std::string SDKData::*member;
    // Set by hand for each row; Entries() masks by it and IsSecret() returns it.
    bool secret;
};

// #name makes the JSON key from the member's own identifier, so the two can't drift apart:
// SDK_FIELD(APP_ID, false) becomes { "APP_ID", &SDKData::APP_ID, false }.
#define SDK_FIELD(name, secret)                                                                              \
    { #name, &SDKData::name, secret }
// Declaration order; `true` marks keys, ids, secrets and tokens.
const StringField kFields[] = {
    SDK_FIELD(APP_VERSION, false),
    SDK_FIELD(APP_NAME, false),
    SDK_FIELD(APP_ID, false),
    SDK_FIELD(TEAM_ID, true),
    SDK_FIELD(APP_PACKAGE_NAME, false),
    SDK_FIELD(APP_CHANNEL, false),
    SDK_FIELD(KORVA_KEY, true),
    SDK_FIELD(GAME_UPDATE_BOUNDLE, false),
    SDK_FIELD(APPLE_STORE_KEY, true),
    SDK_FIELD(APP_URL_ANDROID, false),
    SDK_FIELD(APP_URL_IOS, false),
    SDK_FIELD(UMENG_KEY_IOS, true),
    SDK_FIELD(UMENG_KEY_ANDROID, true),
    SDK_FIELD(FACEBOOK_ANALYSTIC_KEY, true),
    SDK_FIELD(AppsFlayer_KEY_IOS, true),
    SDK_FIELD(AppsFlayer_KEY_ANDROID, true),
    SDK_FIELD(FLURRY_API_KEY, true),
    SDK_FIELD(ADJUST_TOKEN, true),
    SDK_FIELD(Moonton_ID, true),
    SDK_FIELD(Moonton_SECERT, true),
    SDK_FIELD(OHAYOO_KEY, true),
    SDK_FIELD(BUGLY_ID, true),
    SDK_FIELD(DATARANGER_SCHEME, true),
    SDK_FIELD(DATARANGER_APPID, true),
    SDK_FIELD(SHARE_KEY, true),
    SDK_FIELD(SHARE_SECRET, true),
    SDK_FIELD(SHARE_WECHAT_KEY, true),
    SDK_FIELD(SHARE_WECHAT_SECRET, true),
    SDK_FIELD(SHARE_FACEBOOK_KEY, true),
    SDK_FIELD(SHARE_FACEBOOK_SECRET, true),
    SDK_FIELD(SHARE_IMAGE_NAME, false),
    SDK_FIELD(META_APPID, true),
    SDK_FIELD(META_INTER_KEY, true),
    SDK_FIELD(META_VIDEO_KEY, true),
    SDK_FIELD(IRONSOURCE_BANNER_KEY, true),
    SDK_FIELD(IRONSOURCE_INTER_KEY, true),
    SDK_FIELD(IRONSOURCE_VIDEO_KEY, true),
    SDK_FIELD(TTADS_IOS_APPID, true),
    SDK_FIELD(TTADS_IOS_BANNER_KEY, true),
    SDK_FIELD(TTADS_IOS_INTER_KEY, true),
    SDK_FIELD(TTADS_IOS_VIDEO_KEY, true),
    SDK_FIELD(TTADS_ANDROID_APPID, true),
    SDK_FIELD(TTADS_ANDROID_BANNER_KEY, true),
    SDK_FIELD(TTADS_ANDROID_INTER_KEY, true),
    SDK_FIELD(TTADS_ANDROID_VIDEO_KEY, true),
    SDK_FIELD(VIREO_IOS_KEY, true),
    SDK_FIELD(VIREO_ANDROID_KEY, true),
    SDK_FIELD(VIREO_INTER_ZONEID, false),
    SDK_FIELD(VIREO_VIDEO_ZONEID, false),
    SDK_FIELD(TOPON_APPID, true),
    SDK_FIELD(TOPON_APPKEY, true),
    SDK_FIELD(TOPON_INTER_KEY, true),
    SDK_FIELD(TOPON_VIDEO_KEY, true),
    SDK_FIELD(ALI_FB_KEY, true),
    SDK_FIELD(ALI_FB_SECRET, true),
    SDK_FIELD(VUNGLE_INTER_KEY, true),
    SDK_FIELD(VUNGLE_VIDEO_KEY, true),
    SDK_FIELD(VUNGLE_KEY_IOS, true),
    SDK_FIELD(VUNGLE_KEY_ANDROID, true),
    SDK_FIELD(ADMOB_BANNER_KEY, true),
    SDK_FIELD(ADMOB_INTER_KEY, true),
    SDK_FIELD(ADMOB_VIDEO_KEY, true),
    SDK_FIELD(ADMOB_KEY, true),
    SDK_FIELD(APPODEAL_KEY, true),
    SDK_FIELD(FACEBOOK_BANNER_KEY, true),
    SDK_FIELD(FACEBOOK_INTER_KEY, true),
    SDK_FIELD(FACEBOOK_VIDEO_KEY, true),
    SDK_FIELD(UPADS_ANDROID_KEY, true),
    SDK_FIELD(UPADS_IOS_KEY, true),
    SDK_FIELD(UPADS_INTER_KEY, false),
    SDK_FIELD(UPADS_REWARD_KEY, false),
    SDK_FIELD(UPADS_BANNER_KEY, false),
    SDK_FIELD(ACCOUNT_SERVER, false),
    SDK_FIELD(PARAMS_SERVER, false),
    SDK_FIELD(UPDATE_SERVER, false),
    SDK_FIELD(UPDATE_PRODUCT, false),
    SDK_FIELD(UPLOAD_HOST, false),
    SDK_FIELD(SOCIAL_PAGE_APP_LINK, false),
    SDK_FIELD(SOCIAL_PAGE_WEB_LINK, false),
    SDK_FIELD(SDK_FILE_SVN_PATH, false),
    SDK_FIELD(ANNOUNCED_GAME_ID, false),
    SDK_FIELD(ANNOUNCED_GAME_URL, false),
    SDK_FIELD(ANNOUNCED_GAME_NAME, false),
    SDK_FIELD(BUNDLE_UPDATE, false),
};
#undef SDK_FIELD

// The one integer setting without a lower bound; it fits neither table, so ReadObject() and
// Entries() treat it by name.
constexpr const char* kZoneName = "UPADS_ZONE";

struct LimitField {
    const char* name;
    int SDKData::*member;
};
// Integer settings that must be 1 or more, in declaration order.
const LimitField kLimits[] = {
    {"MAX_REPLY_BYTES", &SDKData::MAX_REPLY_BYTES},
    {"REQUEST_THREADS", &SDKData::REQUEST_THREADS},
    {"BUNDLE_DOWNLOAD_TIMEOUT", &SDKData::BUNDLE_DOWNLOAD_TIMEOUT},
};

// Pairs an environment variable with the string member it replaces; the variable's name need not
// resemble the member's.
struct EnvOverride {
    const char* variable;
    std::string SDKData::*member;
};
const EnvOverride kOverrides[] = {
    {"GIANTS_ACCOUNT_SERVER", &SDKData::ACCOUNT_SERVER},
    {"GIANTS_PARAMS_SERVER", &SDKData::PARAMS_SERVER},
    {"GIANTS_APP_KEY", &SDKData::KORVA_KEY},
    {"GIANTS_UPDATE_SERVER", &SDKData::UPDATE_SERVER},
    {"GIANTS_UPDATE_PRODUCT", &SDKData::UPDATE_PRODUCT},
    {"GIANTS_UPLOAD_HOST", &SDKData::UPLOAD_HOST},
    {"GIANTS_BUNDLE_UPDATE", &SDKData::BUNDLE_UPDATE},
};

// Guards g_loaded and the assignment to the current record, not the file reading that comes
// before.
std::mutex g_mutex;
bool g_loaded = false;

// The record is created on first use and is later assigned in place, so a reference handed out by
// Get() shows the values of a later Load() or Set().
SDKData& Current() {
    static SDKData data;
    return data;
}

// Fills `out` from the document; false when any key was unusable.
bool ReadObject(const nlohmann::json& doc, const std::string& file, SDKData& out) {
    // One bad key only turns the result false; the loop goes on, and the good keys before and
    // after it are still applied.
    bool clean = true;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        if (key == kZoneName) {
            if (it->is_number_integer()) {
                out.UPADS_ZONE = it->get<int>();
            } else {
                platform::Log::Error("SDKData: setting " + key + " in " + file + " must be an integer");
                clean = false;
            }
            // Without this the key would go on to the string table and be reported as unknown.
            continue;
        }
        const LimitField* limit = nullptr;
        // Names in the table are unique, so running on after a match can't change the result.
        for (const auto& l : kLimits)
            if (key == l.name) limit = &l;
        if (limit) {
            // A limit out of int's range or below 1 would disable the bound it sets.
            if (it->is_number_integer() && it->get<long long>() >= 1 &&
                it->get<long long>() <= std::numeric_limits<int>::max()) {
                out.*(limit->member) = static_cast<int>(it->get<long long>());
            } else {
                platform::Log::Error("SDKData: setting " + key + " in " + file +
                                     " must be a whole number of at least 1");
                clean = false;
            }
            continue;
        }
        const StringField* field = nullptr;
        for (const auto& f : kFields)
            if (key == f.name) field = &f;
        if (!field) {
            // Only the key and the file are logged here, never the value, which might be a secret
            // under a misspelt name.
            platform::Log::Error("SDKData: unknown setting " + key + " in " + file);
            clean = false;
        } else if (!it->is_string()) {
            platform::Log::Error("SDKData: setting " + key + " in " + file + " must be a string");
            clean = false;
        } else {
            out.*(field->member) = it->get<std::string>();
        }
    }
    return clean;
}

} // namespace

const SDKData& SDKData::Get() {
    {
        // The inner scope releases the lock before Load(), which takes the same non-recursive
        // mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> guard(g_mutex);
        if (g_loaded) return Current();
    }
    Load(DefaultPath());
    return Current();
}

bool SDKData::Load(const std::filesystem::path& path) {
    // Starting from defaults means nothing carries over from an earlier load: a key missing from
    // this file falls back to its default, not to its previous value.
    SDKData fresh;
    bool clean = false;
    const std::string file = path.string();
    auto text = platform::ReadFile(file);
    // Depth is measured on the raw text, so a document nested too deeply never reaches the parser.
    if (text && platform::JsonNestsDeeperThan(*text)) {
        platform::Log::Error("SDKData: settings file " + file + " is nested more than " +
                             std::to_string(platform::kMaxJsonDepth) + " levels deep");
    } else if (text) {
        try {
            const auto doc = nlohmann::json::parse(*text);
            if (doc.is_object()) {
                // Reached only once the whole text has parsed, so a syntax error near the end
                // leaves every setting at its default.
                clean = ReadObject(doc, file, fresh);
            } else {
                platform::Log::Error("SDKData: settings file " + file + " is not a JSON object");
            }
        } catch (const nlohmann::json::parse_error& e) {
            // Only the position: the parser's message quotes the text it last
            // read, which may be part of a secret.
            platform::Log::Error("SDKData: settings file " + file + " is not valid JSON (error at byte " +
                                 std::to_string(e.byte) + ")");
        } catch (const nlohmann::json::exception& e) {
            platform::Log::Error("SDKData: settings file " + file + " is not valid JSON (error " +
                                 std::to_string(e.id) + ")");
        }
    } else {
        platform::Log::Error("SDKData: cannot read settings file " + file);
    }
    // Runs after a failed read too, so the overrides still take effect on top of plain defaults.
    // It has no influence on the returned result.
    fresh.ApplyEnvironment();
    std::lock_guard<std::mutex> guard(g_mutex);
    Current() = fresh;
    // Set even when the file could not be used; otherwise each Get() would read the file and log
    // the error again.
    g_loaded = true;
    return clean;
}

std::filesystem::path SDKData::DefaultPath() {
    return platform::Paths::AssetsDir() / "config" / "sdk-settings.json";
}

void SDKData::Set(const SDKData& data) {
    std::lock_guard<std::mutex> guard(g_mutex);
    Current() = data;
    g_loaded = true;
}

void SDKData::ApplyEnvironment() {
    // A variable that is set but empty counts as unset, so the environment can replace a value but
    // not blank it. With GIANTS_BUNDLE_UPDATE=on, BUNDLE_UPDATE becomes "on" whatever the file
    // said.
    for (const auto& o : kOverrides)
        if (const char* value = std::getenv(o.variable); value && *value) this->*(o.member) = value;
}

std::vector<std::pair<std::string, std::string>> SDKData::Entries(bool maskSecrets) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& f : kFields) {
        // Masking ignores the content, so an empty secret is listed as "***" too and the list
        // doesn't tell whether one is filled in.
        out.emplace_back(f.name, (maskSecrets && f.secret) ? "***" : this->*(f.member));
        // The zone is declared right after this field but is not in kFields, so it is slotted in
        // here to keep declaration order. Renaming or removing that row would drop the zone from
        // the list.
        if (std::string_view(f.name) == "FACEBOOK_VIDEO_KEY")
            out.emplace_back(kZoneName, std::to_string(UPADS_ZONE));
    }
    for (const auto& l : kLimits)
        out.emplace_back(l.name, std::to_string(this->*(l.member)));
    return out;
}

// Looks in the string table only, so the zone, the limits and unknown names give false. The match
// is exact and case-sensitive.
bool SDKData::IsSecret(std::string_view name) {
    for (const auto& f : kFields)
        if (name == f.name) return f.secret;
    return false;
}
