#pragma once
// ParamsDefine: the addresses of the maker's account, ranking and parameter
// servers, built from the settings (SDKData: ACCOUNT_SERVER, PARAMS_SERVER,
// KORVA_KEY, with their GIANTS_* environment overrides). Each call reads the
// settings in force, so a test or a tool that loads other settings gets the
// matching addresses. A trailing "/" on a base address is ignored.
// Read-only; callable from any thread once the settings are loaded.

#include <string>
#include <string_view>

struct ParamsDefine {
    /// Parameter server base + "/gameserver/app/v1/gameParam/" + the application key.
    static std::string KXPARAMS_URL();
    /// Account server base + "/app/v1/game/gettime".
    static std::string KXSERVERTIME_URL();
    /// Account server base + "/app/v1/mobile/register" (the same address as KXSERVER_URL_REGISTER).
    static std::string KXSERVER_URL_GAME();
    /// Account server base + "/app/v1/mobile/register".
    static std::string KXSERVER_URL_REGISTER();
    /// Account server base + "/app/v1/member/register".
    static std::string KXSERVER_URL_LOGIN();
    /// Account server base + "/app/v1/rank/upload".
    static std::string KXSERVER_URL_UPLOADRANK();
    /// Account server base + "/app/v1/rank/total".
    static std::string KXSERVER_URL_TOTALRANK();
    /// Account server base + "/app/v1/rank/today".
    static std::string KXSERVER_URL_TODAYRANK();
    /// Account server base + "/app/v1/crash/report"; no operation uses it.
    static std::string KXSERVER_URL_CRASHREPORT();
    /// The settings key of the stored parameter copy.
    static constexpr std::string_view KXPARAMS_SAVE_STRING = "KXParams";
};
