#pragma once
// The records the account server keeps, as stored in "accounts.json".

#include <cstdint>
#include <map>
#include <string>

namespace devserver {

/// One registered device of one game ("kxUdid" is handed out at registration).
struct DeviceRecord {
    std::string kxUdid;
    std::string gameCode, mobileType, imei, androidId, address;
    std::int64_t registeredAt = 0; ///< ms since 1970
};

/// One account: a guest account per device, or a platform account shared by devices.
struct AccountRecord {
    std::string kxAccount;
    std::string platformType;    ///< "guest" or the outside platform's name
    std::string platformAccount; ///< the platform's user id; the device id for guests
    std::string kxUdid;          ///< the device of the last login
    std::string nikename, head;
    std::int64_t lastLoginAt = 0;
};

/// One account's scores on one leaderboard of one game.
struct ScoreRecord {
    std::string gameCode, rankName, kxAccount;
    std::string userName; ///< as sent with the latest upload
    std::int32_t userHead = 0;
    double best = 0;         ///< best score ever
    std::int64_t bestAt = 0; ///< when it was first reached
    std::int64_t day = -1;   ///< UTC day number (ms / 86400000) of dayBest
    double dayBest = 0;      ///< best score of that day
    std::int64_t dayBestAt = 0;
};

/// A game announced to the server (same address as the registration, other fields).
struct GameRecord {
    std::string platformId, platformUrl, platformVersion, name, mobileType;
    std::int64_t announcedAt = 0; ///< ms since 1970, latest announcement
};

/// Everything the account server persists. Copyable: a change is made on a
/// copy and kept only once the copy is on disk.
struct AccountData {
    std::int64_t nextDevice = 1, nextAccount = 1;
    std::map<std::string, DeviceRecord> devices;    ///< by kxUdid
    std::map<std::string, std::string> deviceKeys;  ///< device identity -> kxUdid
    std::map<std::string, AccountRecord> accounts;  ///< by kxAccount
    std::map<std::string, std::string> accountKeys; ///< platform identity -> kxAccount
    std::map<std::string, ScoreRecord> scores;      ///< by gameCode, rankName, kxAccount
    std::map<std::string, GameRecord> games;        ///< by platformId
};

} // namespace devserver
