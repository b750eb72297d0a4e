#include "app/giants-devserver/LegacyAccountFile.h"

#include "app/giants-devserver/JsonFile.h"

#include <algorithm>

namespace devserver {

using nlohmann::ordered_json;

namespace {

// Unit separator: never part of a value the server accepts (no control characters pass validation).
constexpr char kSep = '\x1f';

std::string DeviceKey(const DeviceRecord& d) {
    return d.gameCode + kSep + d.mobileType + kSep + d.imei + kSep + d.androidId + kSep + d.address;
}

std::string AccountKey(const std::string& platformType, const std::string& platformAccount) {
    return platformType + kSep + platformAccount;
}

std::string ScoreKey(const std::string& gameCode, const std::string& rankName, const std::string& account) {
    return gameCode + kSep + rankName + kSep + account;
}

/// Throws nlohmann exceptions on a member of the wrong type; the caller moves the file aside.
AccountData FromJson(const ordered_json& doc) {
    AccountData d;
    d.nextDevice = doc.at("nextDevice").get<std::int64_t>();
    d.nextAccount = doc.at("nextAccount").get<std::int64_t>();
    for (const auto& j : doc.at("devices")) {
        DeviceRecord r;
        r.kxUdid = j.at("kxUdid").get<std::string>();
        r.gameCode = j.at("gameCode").get<std::string>();
        r.mobileType = j.at("mobileType").get<std::string>();
        r.imei = j.at("imei").get<std::string>();
        r.androidId = j.at("androidId").get<std::string>();
        r.address = j.at("address").get<std::string>();
        r.registeredAt = j.at("registeredAt").get<std::int64_t>();
        d.deviceKeys[DeviceKey(r)] = r.kxUdid;
        d.devices[r.kxUdid] = r;
    }
    for (const auto& j : doc.at("accounts")) {
        AccountRecord r;
        r.kxAccount = j.at("kxAccount").get<std::string>();
        r.platformType = j.at("platformType").get<std::string>();
        r.platformAccount = j.at("platformAccount").get<std::string>();
        r.kxUdid = j.at("kxUdid").get<std::string>();
        r.nikename = j.at("nikename").get<std::string>();
        r.head = j.at("head").get<std::string>();
        r.lastLoginAt = j.at("lastLoginAt").get<std::int64_t>();
        d.accountKeys[AccountKey(r.platformType, r.platformAccount)] = r.kxAccount;
        d.accounts[r.kxAccount] = r;
    }
    for (const auto& j : doc.at("scores")) {
        ScoreRecord r;
        r.gameCode = j.at("gameCode").get<std::string>();
        r.rankName = j.at("rankName").get<std::string>();
        r.kxAccount = j.at("kxAccount").get<std::string>();
        r.userName = j.at("userName").get<std::string>();
        r.userHead = j.at("userHead").get<std::int32_t>();
        r.best = j.at("best").get<double>();
        r.bestAt = j.at("bestAt").get<std::int64_t>();
        r.day = j.at("day").get<std::int64_t>();
        r.dayBest = j.at("dayBest").get<double>();
        r.dayBestAt = j.at("dayBestAt").get<std::int64_t>();
        d.scores[ScoreKey(r.gameCode, r.rankName, r.kxAccount)] = r;
    }
    // Files written before games were kept have no "games" member.
    if (doc.contains("games"))
        for (const auto& j : doc.at("games")) {
            GameRecord r;
            r.platformId = j.at("platformId").get<std::string>();
            r.platformUrl = j.at("platformUrl").get<std::string>();
            r.platformVersion = j.at("platformVersion").get<std::string>();
            r.name = j.at("name").get<std::string>();
            r.mobileType = j.at("mobileType").get<std::string>();
            r.announcedAt = j.at("announcedAt").get<std::int64_t>();
            d.games[r.platformId] = r;
        }
    // Ids handed out must never be handed out again, whatever the counters say.
    d.nextDevice = std::max<std::int64_t>(d.nextDevice, static_cast<std::int64_t>(d.devices.size()) + 1);
    d.nextAccount = std::max<std::int64_t>(d.nextAccount, static_cast<std::int64_t>(d.accounts.size()) + 1);
    return d;
}

} // namespace

std::optional<AccountData> LegacyAccountFile::Read(const std::filesystem::path& file, std::string& warning) {
    warning.clear();
    auto doc = JsonFile::Read(file, warning);
    if (!doc) return std::nullopt;
    try {
        return FromJson(*doc);
    } catch (const nlohmann::json::exception& e) {
        warning = JsonFile::MoveAside(file, std::string("has an unexpected layout (") + e.what() + ")");
        return std::nullopt;
    }
}

} // namespace devserver
