/*
 * Holds the account server's data in memory and mirrors it to one JSON file. A change is made on a
 * copy of the data, the copy is written by Save, and only then does it replace data_, all under
 * one lock, so memory does not get ahead of the disk. Load has to run before the first change, or
 * that change's save would replace an existing file with a nearly empty store. Composite string
 * keys tie devices, accounts and scores to their identities, and Rank also relies on how the score
 * keys sort.
 */
#include "app/giants-devserver/AccountStore.h"

#include "app/giants-devserver/JsonFile.h"

#include <algorithm>
#include <cstdio>

namespace devserver {

using nlohmann::ordered_json;

namespace {

// Unit separator: never part of a value the server accepts (no control characters pass validation).
constexpr char kSep = '\x1f';

// Every field of the device's identity is in the key, so a change in one of them makes a new
// device. The separator keeps "ab" + "c" apart from "a" + "bc".
std::string DeviceKey(const DeviceRecord& d) {
    return d.gameCode + kSep + d.mobileType + kSep + d.imei + kSep + d.androidId + kSep + d.address;
}

std::string AccountKey(const std::string& platformType, const std::string& platformAccount) {
    return platformType + kSep + platformAccount;
}

// The order of the parts matters: with the account last, the entries of one board lie next to each
// other in the map, which Rank depends on.
std::string ScoreKey(const std::string& gameCode, const std::string& rankName, const std::string& account) {
    return gameCode + kSep + rankName + kSep + account;
}

// Eight digits is a minimum width, not a limit: 1 becomes "00000001", and 100000000 is written
// with its nine digits.
std::string NumberedId(const char* prefix, std::int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%08lld", prefix, static_cast<long long>(n));
    return buf;
}

// deviceKeys and accountKeys are not written, because FromJson rebuilds them from the records. A
// field added to a record has to be added both here and there, or it is lost at the next start.
ordered_json ToJson(const AccountData& d) {
    ordered_json doc;
    doc["format"] = 1;
    doc["nextDevice"] = d.nextDevice;
    doc["nextAccount"] = d.nextAccount;
    doc["devices"] = ordered_json::array();
    for (const auto& [id, r] : d.devices)
        doc["devices"].push_back({{"kxUdid", r.kxUdid},
                                  {"gameCode", r.gameCode},
                                  {"mobileType", r.mobileType},
                                  {"imei", r.imei},
                                  {"androidId", r.androidId},
                                  {"address", r.address},
                                  {"registeredAt", r.registeredAt}});
    doc["accounts"] = ordered_json::array();
    for (const auto& [id, r] : d.accounts)
        doc["accounts"].push_back({{"kxAccount", r.kxAccount},
                                   {"platformType", r.platformType},
                                   {"platformAccount", r.platformAccount},
                                   {"kxUdid", r.kxUdid},
                                   {"nikename", r.nikename},
                                   {"head", r.head},
                                   {"lastLoginAt", r.lastLoginAt}});
    doc["scores"] = ordered_json::array();
    for (const auto& [key, r] : d.scores)
        doc["scores"].push_back({{"gameCode", r.gameCode},
                                 {"rankName", r.rankName},
                                 {"kxAccount", r.kxAccount},
                                 {"userName", r.userName},
                                 {"userHead", r.userHead},
                                 {"best", r.best},
                                 {"bestAt", r.bestAt},
                                 {"day", r.day},
                                 {"dayBest", r.dayBest},
                                 {"dayBestAt", r.dayBestAt}});
    doc["games"] = ordered_json::array();
    for (const auto& [id, r] : d.games)
        doc["games"].push_back({{"platformId", r.platformId},
                                {"platformUrl", r.platformUrl},
                                {"platformVersion", r.platformVersion},
                                {"name", r.name},
                                {"mobileType", r.mobileType},
                                {"announcedAt", r.announcedAt}});
    return doc;
}

/// Throws nlohmann exceptions on a member of the wrong type; the caller moves the file aside.
AccountData FromJson(const ordered_json& doc) {
    // A missing member throws as well, through at(), so a new required member would make older
    // files fail to load. "games" below shows how to add an optional one.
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
    // Three accounts with nextAccount at 1 give 4. The size does not cover gaps: with ids 1, 2 and
    // 9 the counter also starts at 4, and the loop in Login steps over 9 when it gets there.
    d.nextAccount = std::max<std::int64_t>(d.nextAccount, static_cast<std::int64_t>(d.accounts.size()) + 1);
    return d;
}

} // namespace

void AccountStore::Load(std::string& warning) {
    std::lock_guard lock(mutex_);
    warning.clear();
    data_ = AccountData{};
    auto doc = JsonFile::Read(file_, warning);
    // An absent file ends here with the empty store set above; JsonFile::Read has had `warning` to
    // report a problem.
    if (!doc) return;
    try {
        data_ = FromJson(*doc);
    } catch (const nlohmann::json::exception& e) {
        data_ = AccountData{};
        // The file is moved away because the next Save writes to the same path and would replace
        // its contents.
        warning = JsonFile::MoveAside(file_, std::string("has an unexpected layout (") + e.what() + ")");
    }
}

// Writes the data it is given, not data_, so callers can save a changed copy first. It takes no
// lock: the caller must hold mutex_ through both the write and the replacement of data_, or two
// changes could overwrite each other.
bool AccountStore::Save(const AccountData& data, std::string& error) const {
    return JsonFile::Write(file_, ToJson(data), error);
}

bool AccountStore::Register(const DeviceRecord& device, std::int64_t now, std::string& kxUdid, bool& created,
                            std::string& error) {
    std::lock_guard lock(mutex_);
    const std::string key = DeviceKey(device);
    // A known device is answered from memory without a save, so this path works even when the disk
    // cannot be written.
    if (auto it = data_.deviceKeys.find(key); it != data_.deviceKeys.end()) {
        kxUdid = it->second;
        created = false;
        return true;
    }
    AccountData next = data_;
    DeviceRecord record = device;
    // Skip ids already present (a hand-edited file), so an id always names one device.
    do {
        record.kxUdid = NumberedId("kxd", next.nextDevice++);
    } while (next.devices.count(record.kxUdid));
    record.registeredAt = now;
    next.devices[record.kxUdid] = record;
    next.deviceKeys[key] = record.kxUdid;
    // On failure `next` is dropped along with its raised counter, so data_ still matches the file
    // and the same number is tried again next time.
    if (!Save(next, error)) return false;
    data_ = std::move(next);
    kxUdid = record.kxUdid;
    created = true;
    return true;
}

AccountStore::LoginResult AccountStore::Login(const std::string& kxUdid, const std::string& gameCode,
                                              const std::string& platformType,
                                              const std::string& platformAccount, const std::string& nikename,
                                              const std::string& head, std::int64_t now,
                                              AccountRecord& account, std::string& error) {
    std::lock_guard lock(mutex_);
    const auto device = data_.devices.find(kxUdid);
    // The game has to match too, so an id registered for one game cannot log in to another.
    if (device == data_.devices.end() || device->second.gameCode != gameCode)
        return LoginResult::UnknownDevice;
    AccountData next = data_;
    // A guest is keyed by the device id, so each device has its own guest account; a platform
    // account is found again from whichever device it logs in.
    const std::string key = AccountKey(platformType, platformType == "guest" ? kxUdid : platformAccount);
    AccountRecord* record = nullptr;
    if (auto it = next.accountKeys.find(key); it != next.accountKeys.end()) {
        // Points into `next`, not data_, so the edits below vanish if the save fails. Map elements
        // stay in place when others are added, and the pointer is not used after `next` is moved.
        record = &next.accounts[it->second];
    } else {
        std::string id;
        do {
            id = NumberedId("kxa", next.nextAccount++);
        } while (next.accounts.count(id));
        record = &next.accounts[id];
        record->kxAccount = id;
        record->platformType = platformType;
        record->platformAccount = platformType == "guest" ? kxUdid : platformAccount;
        next.accountKeys[key] = id;
    }
    // Refreshed at each login, for old and new accounts alike: a platform account moves to the
    // latest device, and the name sent now replaces the old one.
    record->kxUdid = kxUdid;
    record->nikename = nikename;
    if (platformType != "guest") record->head = head;
    record->lastLoginAt = now;
    account = *record;
    if (!Save(next, error)) return LoginResult::SaveFailed;
    data_ = std::move(next);
    return LoginResult::Ok;
}

bool AccountStore::AnnounceGame(const GameRecord& game, std::int64_t now, std::string& error) {
    std::lock_guard lock(mutex_);
    AccountData next = data_;
    // Finds the game or adds it, then overwrites the whole record, so fields from an earlier
    // announcement do not survive.
    GameRecord& r = next.games[game.platformId];
    r = game;
    r.announcedAt = now;
    if (!Save(next, error)) return false;
    data_ = std::move(next);
    return true;
}

bool AccountStore::HasAccount(const std::string& kxAccount) const {
    std::lock_guard lock(mutex_);
    return data_.accounts.count(kxAccount) != 0;
}

bool AccountStore::UploadScore(const ScoreRecord& upload, double score, std::int64_t now, ScoreRecord& entry,
                               std::string& error) {
    std::lock_guard lock(mutex_);
    AccountData next = data_;
    // Rounds down to the UTC day, and must stay equal to DayOf in AccountService.cpp, whose result
    // Rank compares with r.day.
    const std::int64_t day = now >= 0 ? now / 86400000 : (now - 86399999) / 86400000;
    const std::string key = ScoreKey(upload.gameCode, upload.rankName, upload.kxAccount);
    auto [it, isNew] = next.scores.try_emplace(key);
    ScoreRecord& r = it->second;
    r.gameCode = upload.gameCode;
    r.rankName = upload.rankName;
    r.kxAccount = upload.kxAccount;
    r.userName = upload.userName;
    r.userHead = upload.userHead;
    // isNew is needed because best starts at 0, so a first score of -5 would otherwise be lost.
    // The strict comparison keeps the earlier bestAt when a score is only equalled, and Rank
    // breaks ties by that time.
    if (isNew || score > r.best) {
        r.best = score;
        r.bestAt = now;
    }
    // The first score of a new day replaces dayBest even when it is lower. After 500 yesterday,
    // 300 today leaves best at 500 and sets dayBest to 300; 400 later today raises dayBest to 400,
    // and 350 changes nothing.
    if (r.day != day || score > r.dayBest) {
        r.day = day;
        r.dayBest = score;
        r.dayBestAt = now;
    }
    entry = r;
    if (!Save(next, error)) return false;
    data_ = std::move(next);
    return true;
}

AccountStore::Ranking AccountStore::Rank(const std::string& gameCode, const std::string& rankName, bool today,
                                         std::int64_t day, const std::string& requester,
                                         std::size_t limit) const {
    // Adds the time the score was reached, which the sort needs but RankEntry does not carry.
    struct Row {
        RankEntry entry;
        std::int64_t at = 0;
    };
    // The rows are copies, so the lock is held only while they are collected and not during the
    // sort.
    std::vector<Row> rows;
    {
        std::lock_guard lock(mutex_);
        const std::string prefix = gameCode + kSep + rankName + kSep;
        // Starts at the first key of the board and stops at the first one outside it. The prefix
        // ends in the separator, so board "level1" does not take in entries of "level10".
        for (auto it = data_.scores.lower_bound(prefix);
             it != data_.scores.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
            const ScoreRecord& r = it->second;
            // An entry keeps its dayBest from the last day with an upload, so older days have to
            // be skipped here.
            if (today && r.day != day) continue;
            Row row;
            row.entry.kxAccount = r.kxAccount;
            row.entry.userName = r.userName;
            row.entry.userHead = r.userHead;
            row.entry.score = today ? r.dayBest : r.best;
            row.at = today ? r.dayBestAt : r.bestAt;
            rows.push_back(std::move(row));
        }
    }
    // The account id settles what score and time leave equal; no two rows share one, so the order
    // is fully determined.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.entry.score != b.entry.score) return a.entry.score > b.entry.score;
        if (a.at != b.at) return a.at < b.at;
        return a.entry.kxAccount < b.entry.kxAccount;
    });
    Ranking out;
    out.count = rows.size();
    // Runs past `limit` to find the requester: with limit 100, a requester in place 250 is absent
    // from list but still set in self. Ties get separate ranks, so two equal scores at the top are
    // 1 and 2.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].entry.rank = static_cast<int>(i + 1);
        if (rows[i].entry.kxAccount == requester) out.self = rows[i].entry;
        if (i < limit) out.list.push_back(rows[i].entry);
    }
    return out;
}

} // namespace devserver
