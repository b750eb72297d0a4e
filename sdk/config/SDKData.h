#pragma once
// SDKData: the application's build settings - keys, ids and addresses of the
// outside services - read from one settings file, never written in code.
//
// The file is a JSON object whose keys are the field names below
// ("APP_ID": "0000000000", "UPADS_ZONE": 0, ...). The shipped file,
// assets/config/sdk-settings.json, holds placeholders of each value's form;
// a build replaces them. Unknown keys and values of the wrong JSON type are
// reported (one error line naming the key) and ignored; a key that is absent
// keeps its default (empty, or the loopback addresses below).
//
// Environment overrides, applied after the file on every load:
//   GIANTS_ACCOUNT_SERVER  -> ACCOUNT_SERVER  (account and ranking server base address)
//   GIANTS_PARAMS_SERVER   -> PARAMS_SERVER   (parameter server base address)
//   GIANTS_APP_KEY         -> KORVA_KEY       (application key of the parameter server)
//   GIANTS_UPDATE_SERVER   -> UPDATE_SERVER   (update server base address)
//   GIANTS_UPDATE_PRODUCT  -> UPDATE_PRODUCT  (product folder on the update server)
//   GIANTS_UPLOAD_HOST     -> UPLOAD_HOST     (host of the test console's upload endpoint)
//   GIANTS_BUNDLE_UPDATE   -> BUNDLE_UPDATE   ("on" runs resource-bundle updates at boot)
//
// Secrets: SDKData never logs a value. Entries() masks every value that is a
// key, id, secret or token (IsSecret) unless asked otherwise.
//
// Threading: Load at start-up (or in a test) before other threads read; Get()
// is then read-only and may be read from any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDKData {
    // --- Application ------------------------------------------------------
    std::string APP_VERSION;         ///< version text sent to the account server, "1.0.9"
    std::string APP_NAME;            ///< display name of the product
    std::string APP_ID;              ///< store id; also the game code sent to the account server
    std::string TEAM_ID;             ///< developer-team id for the iOS store
    std::string APP_PACKAGE_NAME;    ///< reverse-domain package name
    std::string APP_CHANNEL;         ///< distribution channel code, three upper-case letters
    std::string KORVA_KEY;           ///< application key of the parameter server (32 hex digits)
    std::string GAME_UPDATE_BOUNDLE; ///< base address of the resource-bundle server, ending in "/"
    std::string APPLE_STORE_KEY;
    std::string APP_URL_ANDROID; ///< Android product page prefix; the package name is appended
    std::string APP_URL_IOS;     ///< iOS product page

    // --- Service accounts and placements ------------------------------------
    std::string UMENG_KEY_IOS, UMENG_KEY_ANDROID;
    std::string FACEBOOK_ANALYSTIC_KEY;
    std::string AppsFlayer_KEY_IOS, AppsFlayer_KEY_ANDROID;
    std::string FLURRY_API_KEY;
    std::string ADJUST_TOKEN;
    std::string Moonton_ID, Moonton_SECERT;
    std::string OHAYOO_KEY;
    std::string BUGLY_ID;
    std::string DATARANGER_SCHEME, DATARANGER_APPID;
    std::string SHARE_KEY, SHARE_SECRET;
    std::string SHARE_WECHAT_KEY, SHARE_WECHAT_SECRET;
    std::string SHARE_FACEBOOK_KEY, SHARE_FACEBOOK_SECRET;
    std::string SHARE_IMAGE_NAME;
    std::string META_APPID, META_INTER_KEY, META_VIDEO_KEY;
    std::string IRONSOURCE_BANNER_KEY, IRONSOURCE_INTER_KEY, IRONSOURCE_VIDEO_KEY;
    std::string TTADS_IOS_APPID, TTADS_IOS_BANNER_KEY, TTADS_IOS_INTER_KEY, TTADS_IOS_VIDEO_KEY;
    std::string TTADS_ANDROID_APPID, TTADS_ANDROID_BANNER_KEY, TTADS_ANDROID_INTER_KEY,
        TTADS_ANDROID_VIDEO_KEY;
    std::string VIREO_IOS_KEY, VIREO_ANDROID_KEY;
    std::string VIREO_INTER_ZONEID, VIREO_VIDEO_ZONEID;
    std::string TOPON_APPID, TOPON_APPKEY, TOPON_INTER_KEY, TOPON_VIDEO_KEY;
    std::string ALI_FB_KEY, ALI_FB_SECRET;
    std::string VUNGLE_INTER_KEY, VUNGLE_VIDEO_KEY;
    std::string VUNGLE_KEY_IOS, VUNGLE_KEY_ANDROID;
    std::string ADMOB_BANNER_KEY, ADMOB_INTER_KEY, ADMOB_VIDEO_KEY, ADMOB_KEY;
    std::string APPODEAL_KEY;
    std::string FACEBOOK_BANNER_KEY, FACEBOOK_INTER_KEY, FACEBOOK_VIDEO_KEY;
    int UPADS_ZONE = 0;
    std::string UPADS_ANDROID_KEY, UPADS_IOS_KEY;
    std::string UPADS_INTER_KEY, UPADS_REWARD_KEY, UPADS_BANNER_KEY;

    // --- Addresses of the maker's servers ----------------------------------
    std::string ACCOUNT_SERVER = "http://127.0.0.1:8080"; ///< account and ranking server base address
    std::string PARAMS_SERVER = "http://127.0.0.1:7070";  ///< parameter server base address
    std::string UPDATE_SERVER;                            ///< update server base address
    std::string UPDATE_PRODUCT;                           ///< product folder on the update server
    std::string UPLOAD_HOST;                              ///< host of the test console's upload endpoint
    std::string SOCIAL_PAGE_APP_LINK; ///< the maker's social-network page as an app deep link
    std::string SOCIAL_PAGE_WEB_LINK; ///< the same page's web address
    std::string SDK_FILE_SVN_PATH;    ///< repository of the framework's editor tooling
    std::string ANNOUNCED_GAME_ID;    ///< store id of the game the account client announces (AddGame)
    std::string ANNOUNCED_GAME_URL;   ///< that game's store-page link
    std::string ANNOUNCED_GAME_NAME;  ///< that game's display name
    /// "on" makes the boot scene carry the resource-bundle updater; anything else leaves it out.
    std::string BUNDLE_UPDATE = "off";
    bool BundleUpdatesOn() const { return BUNDLE_UPDATE == "on"; }

    // --- Limits of the online requests (positive integers) ------------------
    /// The largest account or parameter server reply read, in bytes; a larger one fails that request.
    int MAX_REPLY_BYTES = 8 * 1024 * 1024;
    /// The most request threads running at once, per family (the service layer's HTTP requests,
    /// the engine's web requests); further requests wait in order for a free thread.
    int REQUEST_THREADS = 8;
    /// The time limit of one bundle download (the version file or one resource file), in seconds.
    int BUNDLE_DOWNLOAD_TIMEOUT = 60;

    /// The settings in force. The first call loads DefaultPath() if nothing was loaded yet.
    static const SDKData& Get();
    /// Reads `path` into a fresh record (defaults for absent keys), applies the
    /// environment overrides and makes it current. On a missing or unreadable
    /// file, or one that is not a JSON object, logs one error line naming the
    /// file (and the parser's message) and makes the defaults plus overrides
    /// current. True when the file was read without any error.
    static bool Load(const std::filesystem::path& path);
    /// The shipped settings file: <assets>/config/sdk-settings.json.
    static std::filesystem::path DefaultPath();
    /// Makes `data` current as it is (tests).
    static void Set(const SDKData& data);

    /// Applies the GIANTS_* environment overrides to this record.
    void ApplyEnvironment();
    /// Every setting as (name, value text) in declaration order; secrets as "***" when `maskSecrets`.
    std::vector<std::pair<std::string, std::string>> Entries(bool maskSecrets = true) const;
    /// True for settings whose value must never be shown: keys, ids, secrets and tokens.
    static bool IsSecret(std::string_view name);
};
