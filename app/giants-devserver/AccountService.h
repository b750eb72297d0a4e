#pragma once
// AccountService: the account and ranking endpoints under "/app/v1/".
//
//   POST /app/v1/mobile/register  imei, androidId, address, mobileType, gameCode
//        -> content {"kxUdid"}; the same device gets the same id again
//   POST /app/v1/mobile/register  platformId, platformUrl, platformVersion, name,
//        mobileType (a game announcement: the same address, told apart by
//        "platformId" without "imei") -> content {"platformId"}
//   POST /app/v1/member/register  kxUdid, platformType ("guest" or a platform),
//        [platformAccount, head when not a guest], nikename, mobileType, gameCode
//        -> content {"kxAccount", "nikename", "head"}; code 2000 when the device id
//           is unknown (the client then registers again at its next start)
//   GET  /app/v1/game/gettime     -> content: the server's time, ms since 1970
//   POST /app/v1/rank/upload      kxUdid (the account id), userHead, userName,
//        rankName, userScore, mobileType, gameCode -> content {"rankName",
//        "userScore", "best", "todayBest"}
//   GET  /app/v1/rank/total, /app/v1/rank/today  kxUdid (the account id),
//        rankName, mobileType, gameCode -> content {"rankName", "type", ["day"],
//        "count", "list": [{"rank", "userName", "userHead", "userScore"}], "self"}
//
// Codes: 0 success; 1 refused on purpose (--reject-register, --reject-login);
// 2000 unknown device at login; 2001 unknown account for a score or a
// ranking. Malformed requests get HTTP 400, injected failures HTTP 503 and
// a store that cannot be written or read HTTP 500, each with code = status and
// a message. Account ids are never shown to other players: ranking entries
// carry names, heads and scores only, and "self" marks the requester's place.

#include "app/giants-devserver/AccountStorage.h"
#include "app/giants-devserver/DevService.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace devserver {

class AccountService final : public DevService {
public:
    /// Injected failures: see DevServerOptions.
    struct Failures {
        int failRegister = 0, rejectRegister = 0, failLogin = 0, rejectLogin = 0;
    };
    /// How many places a ranking lists.
    static constexpr std::size_t kRankListSize = 100;

    AccountService(AccountStorage& store, Failures failures, std::function<std::int64_t()> clock);
    bool Handle(const HttpRequest& req, HttpResponse& res) override;

private:
    void Register(const HttpRequest& req, HttpResponse& res);
    void AnnounceGame(const HttpRequest& req, HttpResponse& res);
    void Login(const HttpRequest& req, HttpResponse& res);
    void ServerTime(HttpResponse& res);
    void UploadRank(const HttpRequest& req, HttpResponse& res);
    void RankList(const HttpRequest& req, HttpResponse& res, bool today);

    AccountStorage& store_;
    Failures failures_;
    std::function<std::int64_t()> clock_;
    std::atomic<int> registrations_{0}, logins_{0};
};

} // namespace devserver
