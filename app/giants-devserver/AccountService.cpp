/*
 * Answers the account, score and ranking endpoints by checking the request, asking the shared
 * storage and wrapping the outcome in an envelope. Handle matches path and method first, then
 * picks a handler; one that takes fields reads them, answers a field fault with a 400 and goes to
 * the storage after that. The handlers keep no account data between requests: they share the
 * storage, the clock and two counters that decide which early registrations and logins fail on
 * purpose. A refusal the client should act on goes through Envelope::Refuse with a code, a storage
 * fault through Envelope::Error with status 500.
 */
#include "app/giants-devserver/AccountService.h"

#include "app/giants-devserver/Envelope.h"
#include "app/giants-devserver/RequestFields.h"

#include <cstdio>
#include <string>

namespace devserver {

using nlohmann::ordered_json;

namespace {

// A body of exactly 65536 bytes still passes; refusal starts at 65537.
constexpr std::size_t kMaxFormBytes = 64 * 1024;

/// Checks that `req` is a form POST; on a fault fills `res` and answers false.
bool IsForm(const HttpRequest& req, HttpResponse& res) {
    const std::string type = req.Header("Content-Type");
    // Media types compare without regard to case, so a copy is folded by hand for A to Z,
    // independent of the locale; `type` keeps the spelling as sent for the error message.
    std::string lower;
    for (const char c : type)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // A prefix test, because parameters may follow the type: "application/x-www-form-urlencoded;
    // charset=utf-8" passes.
    if (lower.rfind("application/x-www-form-urlencoded", 0) != 0) {
        Envelope::Error(res, 400,
                        "expected a form body (Content-Type \"application/x-www-form-urlencoded\"), got \"" +
                            type + "\"");
        return false;
    }
    if (req.body.size() > kMaxFormBytes) {
        Envelope::Error(res, 413, "form body larger than " + std::to_string(kMaxFormBytes) + " bytes");
        return false;
    }
    return true;
}

/// "2026-12-23" for UTC day number `day` (days since 1970-01-01).
std::string DayText(std::int64_t day) {
    // Civil-from-days: proleptic Gregorian calendar, exact for any day number.
    const std::int64_t z = day + 719468;
    // Days are counted from 0000-03-01 in eras of 400 years, or 146097 days. The subtraction for a
    // negative z makes the division round down, so z = -1 falls in era -1 with doe 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Taking out the leap days turns the day of the era into a year from 0 to 399. For day 0, z is
    // 719468, era 4 and doe 135080, which gives yoe 369 and doy 306.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, so the leap day ends the year and one formula covers the month
    // lengths. With doy 306, mp is 10 and d is 1; the next lines make that month 1 of 1970, as
    // January and February belong to the following calendar year.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    // Room for three 64-bit numbers of up to 20 characters, two hyphens and the final zero, 63
    // bytes at most.
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return buf;
}

// Rounds down for times before 1970 too: -1 ms is day -1, where plain division would give 0 and
// put two days under one number.
std::int64_t DayOf(std::int64_t ms) {
    return ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
}

// The storage's entry has no account id, so what reaches other players is limited to these four
// values.
ordered_json EntryJson(const AccountStorage::RankEntry& e) {
    return {{"rank", e.rank}, {"userName", e.userName}, {"userHead", e.userHead}, {"userScore", e.score}};
}

} // namespace

// The storage is held by reference and must outlive the service.
AccountService::AccountService(AccountStorage& store, Failures failures, std::function<std::int64_t()> clock)
    : store_(store), failures_(failures), clock_(std::move(clock)) {}

// False means that the path is not in the table, so the caller can try its next service. A known
// path gives true even when the request was refused, because `res` then already holds the answer.
bool AccountService::Handle(const HttpRequest& req, HttpResponse& res) {
    struct Route {
        const char* path;
        const char* method;
    };
    static constexpr Route kRoutes[] = {
        {"/app/v1/mobile/register", "POST"}, {"/app/v1/member/register", "POST"},
        {"/app/v1/game/gettime", "GET"},     {"/app/v1/rank/upload", "POST"},
        {"/app/v1/rank/total", "GET"},       {"/app/v1/rank/today", "GET"},
    };
    const Route* route = nullptr;
    for (const Route& r : kRoutes)
        if (req.path == r.path) route = &r;
    if (!route) return false;
    // HEAD is answered by the GET handler (the server drops the body).
    const bool methodOk =
        req.method == route->method || (req.method == "HEAD" && std::string(route->method) == "GET");
    if (!methodOk) {
        res.SetHeader("Allow", route->method);
        Envelope::Error(res, 405, req.path + " takes " + route->method + ", not " + req.method);
        return true;
    }
    const std::string path = req.path;
    if (path == "/app/v1/mobile/register") {
        // IsForm has written the refusal when it gives false, so the request just has to be
        // claimed.
        if (!IsForm(req, res)) return true;
        // A request with both fields counts as a device registration.
        if (req.HasParam("platformId") && !req.HasParam("imei"))
            AnnounceGame(req, res);
        else
            Register(req, res);
    } else if (path == "/app/v1/member/register") {
        if (IsForm(req, res)) Login(req, res);
    } else if (path == "/app/v1/game/gettime") {
        ServerTime(res);
    } else if (path == "/app/v1/rank/upload") {
        if (IsForm(req, res)) UploadRank(req, res);
    } else {
        // The two ranking paths are what is left of the table. A path added to the table needs its
        // own branch above, or it would be answered as a total ranking.
        RankList(req, res, path == "/app/v1/rank/today");
    }
    return true;
}

void AccountService::Register(const HttpRequest& req, HttpResponse& res) {
    RequestFields f(req);
    DeviceRecord device;
    device.imei = f.Text("imei", true);
    device.androidId = f.Text("androidId", true);
    device.address = f.Text("address", true);
    device.mobileType = f.Text("mobileType", false, 32);
    device.gameCode = f.Text("gameCode", false, 64);
    if (!f.Ok()) {
        Envelope::Error(res, 400, f.Error());
        return;
    }
    // One or two identifiers may be empty, but a device with none would share its identity with
    // other such devices of the same game and type.
    if (device.imei.empty() && device.androidId.empty() && device.address.empty()) {
        Envelope::Error(res, 400, "no device identifier: imei, androidId and address are all empty");
        return;
    }

    // Counted after the field checks, so a malformed request does not use up an injected failure.
    // The increment is atomic and gives concurrent requests different numbers. With failRegister 2
    // and rejectRegister 1, requests 1 and 2 get a 503, request 3 is refused with code 1 and
    // request 4 reaches the storage.
    const int n = ++registrations_;
    if (n <= failures_.failRegister) {
        Envelope::Error(res, 503,
                        "registration " + std::to_string(n) + " of the first " +
                            std::to_string(failures_.failRegister) + " fails on purpose (--fail-register)");
        return;
    }
    if (n <= failures_.failRegister + failures_.rejectRegister) {
        Envelope::Refuse(res, 1, "registration refused on purpose (--reject-register)");
        return;
    }
    std::string kxUdid, error;
    bool created = false;
    if (!store_.Register(device, clock_(), kxUdid, created, error)) {
        Envelope::Error(res, 500, "the registration could not be saved: " + error);
        return;
    }
    Envelope::Ok(res, {{"kxUdid", kxUdid}});
}

// Announcements have no injected failures and do not advance the registration counter, although
// they share the address.
void AccountService::AnnounceGame(const HttpRequest& req, HttpResponse& res) {
    RequestFields f(req);
    GameRecord game;
    game.platformId = f.Text("platformId", false, 64);
    game.platformUrl = f.Text("platformUrl", true, 2048);
    game.platformVersion = f.Text("platformVersion", true, 32);
    game.name = f.Text("name", true, 128);
    game.mobileType = f.Text("mobileType", false, 32);
    if (!f.Ok()) {
        Envelope::Error(res, 400, f.Error());
        return;
    }
    std::string error;
    if (!store_.AnnounceGame(game, clock_(), error)) {
        Envelope::Error(res, 500, "the game could not be saved: " + error);
        return;
    }
    Envelope::Ok(res, {{"platformId", game.platformId}});
}

void AccountService::Login(const HttpRequest& req, HttpResponse& res) {
    RequestFields f(req);
    // An empty device id gets past the field checks so that it can be answered with code 2000
    // below, which sends the client back to registration.
    const std::string kxUdid = f.Text("kxUdid", true, 64);
    const std::string platformType = f.Text("platformType", false, 32);
    const bool guest = platformType == "guest";
    // For a guest, platformAccount and head are not read: values sent for them are ignored and
    // empty strings go to the storage.
    const std::string platformAccount = guest ? std::string() : f.Text("platformAccount", false);
    const std::string nikename = f.Text("nikename", true);
    const std::string head = guest ? std::string() : f.Text("head", true, 2048);
    f.Text("mobileType", false, 32);
    const std::string gameCode = f.Text("gameCode", false, 64);
    if (!f.Ok()) {
        Envelope::Error(res, 400, f.Error());
        return;
    }
    // Same scheme as in Register, with a counter of its own: failures first, then refusals, then
    // real logins.
    const int n = ++logins_;
    if (n <= failures_.failLogin) {
        Envelope::Error(res, 503,
                        "login " + std::to_string(n) + " of the first " +
                            std::to_string(failures_.failLogin) + " fails on purpose (--fail-login)");
        return;
    }
    if (n <= failures_.failLogin + failures_.rejectLogin) {
        Envelope::Refuse(res, 1, "login refused on purpose (--reject-login)");
        return;
    }
    AccountRecord account;
    std::string error;
    switch (store_.Login(kxUdid, gameCode, platformType, platformAccount, nikename, head, clock_(), account,
                         error)) {
    case AccountStorage::LoginResult::UnknownDevice:
        // Ids are kept out of messages: clients log "msg" as it is, and they treat ids as secrets.
        Envelope::Refuse(res, 2000,
                         kxUdid.empty() ? "no device id given; register the device first"
                                        : "this device id is not registered for game \"" + gameCode +
                                              "\"; register the device again");
        return;
    case AccountStorage::LoginResult::Failed:
        Envelope::Error(res, 500, "the login could not be saved: " + error);
        return;
    case AccountStorage::LoginResult::Ok:
        break;
    }
    Envelope::Ok(res,
                 {{"kxAccount", account.kxAccount}, {"nikename", account.nikename}, {"head", account.head}});
}

void AccountService::ServerTime(HttpResponse& res) {
    Envelope::Ok(res, clock_());
}

void AccountService::UploadRank(const HttpRequest& req, HttpResponse& res) {
    RequestFields f(req);
    ScoreRecord upload;
    upload.kxAccount = f.Text("kxUdid", false, 64);
    upload.userHead = f.Int("userHead");
    upload.userName = f.Text("userName", true, 128);
    upload.rankName = f.Text("rankName", false, 64);
    // The score travels beside `upload` rather than in its `best`, since the storage decides
    // whether it becomes one.
    const double score = f.Number("userScore");
    f.Text("mobileType", false, 32);
    upload.gameCode = f.Text("gameCode", false, 64);
    if (!f.Ok()) {
        Envelope::Error(res, 400, f.Error());
        return;
    }
    ScoreRecord entry;
    std::string error;
    bool exists = false;
    // The return value says whether the storage could be read and `exists` what it found, so an
    // outage becomes a 500 and not code 2001, which would tell the client to log in.
    if (!store_.HasAccount(upload.kxAccount, exists, error)) {
        Envelope::Error(res, 500, "the accounts cannot be read: " + error);
        return;
    }
    if (!exists) {
        Envelope::Refuse(res, 2001, "unknown account id; log in first");
        return;
    }
    if (!store_.UploadScore(upload, score, clock_(), entry, error)) {
        Envelope::Error(res, 500, "the score could not be saved: " + error);
        return;
    }
    // userScore echoes this upload while the bests come from the entry after it: 700 sent against
    // a best of 900 answers 700 and 900.
    Envelope::Ok(res, {{"rankName", entry.rankName},
                       {"userScore", score},
                       {"best", entry.best},
                       {"todayBest", entry.dayBest}});
}

void AccountService::RankList(const HttpRequest& req, HttpResponse& res, bool today) {
    RequestFields f(req);
    const std::string account = f.Text("kxUdid", false, 64);
    const std::string rankName = f.Text("rankName", false, 64);
    f.Text("mobileType", false, 32);
    const std::string gameCode = f.Text("gameCode", false, 64);
    if (!f.Ok()) {
        Envelope::Error(res, 400, f.Error());
        return;
    }
    std::string error;
    bool exists = false;
    if (!store_.HasAccount(account, exists, error)) {
        Envelope::Error(res, 500, "the accounts cannot be read: " + error);
        return;
    }
    if (!exists) {
        Envelope::Refuse(res, 2001, "unknown account id; log in first");
        return;
    }
    // The clock is read once, so the day that selects the scores and the day that is printed agree
    // even when midnight passes during the request.
    const std::int64_t day = DayOf(clock_());
    AccountStorage::Ranking ranking;
    if (!store_.Rank(gameCode, rankName, today, day, account, kRankListSize, ranking, error)) {
        Envelope::Error(res, 500, "the ranking cannot be read: " + error);
        return;
    }
    ordered_json content;
    content["rankName"] = rankName;
    content["type"] = today ? "today" : "total";
    if (today) content["day"] = DayText(day);
    content["count"] = ranking.count;
    // Set up front so that an empty board gives [] and not null.
    content["list"] = ordered_json::array();
    for (const auto& e : ranking.list)
        content["list"].push_back(EntryJson(e));
    // A requester in place 250 is missing from the list of 100 but appears here; one without an
    // entry on this board gets null.
    content["self"] = ranking.self ? EntryJson(*ranking.self) : ordered_json(nullptr);
    Envelope::Ok(res, content);
}

} // namespace devserver
