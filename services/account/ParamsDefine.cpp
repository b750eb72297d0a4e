/*
 * Joins a base address from the settings with a fixed path on every call and caches nothing. Base
 * trims the server part, Account adds a path to the account server, and the public functions
 * supply the paths.
 */
#include "services/account/ParamsDefine.h"

#include "sdk/config/SDKData.h"

namespace {

// Removes all trailing slashes, not just one, because the paths begin with their own: "host//"
// becomes "host". The empty test also covers a base made of slashes only.
std::string Base(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::string Account(std::string_view path) {
    return Base(SDKData::Get().ACCOUNT_SERVER) + std::string(path);
}

} // namespace

std::string ParamsDefine::KXPARAMS_URL() {
    const SDKData& d = SDKData::Get();
    // The key is appended as it stands, as the last path segment.
    return Base(d.PARAMS_SERVER) + "/gameserver/app/v1/gameParam/" + d.KORVA_KEY;
}
std::string ParamsDefine::KXSERVERTIME_URL() {
    return Account("/app/v1/game/gettime");
}
std::string ParamsDefine::KXSERVER_URL_GAME() {
    return Account("/app/v1/mobile/register");
}
std::string ParamsDefine::KXSERVER_URL_REGISTER() {
    return Account("/app/v1/mobile/register");
}
std::string ParamsDefine::KXSERVER_URL_LOGIN() {
    return Account("/app/v1/member/register");
}
std::string ParamsDefine::KXSERVER_URL_UPLOADRANK() {
    return Account("/app/v1/rank/upload");
}
std::string ParamsDefine::KXSERVER_URL_TOTALRANK() {
    return Account("/app/v1/rank/total");
}
std::string ParamsDefine::KXSERVER_URL_TODAYRANK() {
    return Account("/app/v1/rank/today");
}
std::string ParamsDefine::KXSERVER_URL_CRASHREPORT() {
    return Account("/app/v1/crash/report");
}
