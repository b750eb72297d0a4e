#pragma once
// AccountStore: devices, accounts and leaderboards of the account server,
// kept in one JSON file ("accounts.json" in the data directory).
//
// Identity rules:
// - A device is its (gameCode, mobileType, imei, androidId, address). The
//   first registration gives it the next id "kxd00000001", "kxd00000002", ...;
//   registering again gives the same id back.
// - A guest account belongs to one device id; a platform account to one
//   (platformType, platformAccount) pair, whichever device logs in. Account
//   ids are "kxa00000001", ... in order of first login.
// - A leaderboard is (gameCode, rankName). Each account has one entry: its
//   best score ever, and its best score of the current UTC day. Rankings sort
//   by score, highest first; equal scores by who reached them first, then by
//   account id, so the order is the same on every run.
//
// Every change is written to disk before it is answered: a change that
// cannot be saved is not made, and the caller reports the failure.
//
// Threading: every public operation takes the store's lock; any thread.

#include "app/giants-devserver/AccountRecords.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class AccountStore {
public:
    explicit AccountStore(std::filesystem::path file) : file_(std::move(file)) {}

    /// Reads the file. An absent file is an empty store; an unreadable one is
    /// moved aside and `warning` says so.
    void Load(std::string& warning);

    /// The id of `device` (fields other than kxUdid filled in): the one it
    /// already has, or a new one. False with `error` when a new id cannot be saved.
    [[nodiscard]] bool Register(const DeviceRecord& device, std::int64_t now, std::string& kxUdid,
                                bool& created, std::string& error);

    enum class LoginResult { Ok, UnknownDevice, SaveFailed };
    /// Logs in on device `kxUdid` of game `gameCode` (UnknownDevice when that
    /// game has no such device); the account (created at first login) comes back in `account`.
    LoginResult Login(const std::string& kxUdid, const std::string& gameCode, const std::string& platformType,
                      const std::string& platformAccount, const std::string& nikename,
                      const std::string& head, std::int64_t now, AccountRecord& account, std::string& error);

    /// Records (or refreshes) an announced game. False with `error` when it cannot be saved.
    [[nodiscard]] bool AnnounceGame(const GameRecord& game, std::int64_t now, std::string& error);

    /// True when `kxAccount` names an account.
    bool HasAccount(const std::string& kxAccount) const;

    /// Records one score; `entry` gets the account's entry after it.
    /// False with `error` when it cannot be saved.
    [[nodiscard]] bool UploadScore(const ScoreRecord& upload, double score, std::int64_t now,
                                   ScoreRecord& entry, std::string& error);

    struct RankEntry {
        int rank = 0;
        std::string kxAccount, userName;
        std::int32_t userHead = 0;
        double score = 0;
    };
    struct Ranking {
        std::vector<RankEntry> list;   ///< the first `limit` places
        std::optional<RankEntry> self; ///< the requester's place, when it has one
        std::size_t count = 0;         ///< entries on the board
    };
    /// The board (gameCode, rankName): all-time, or only day `day` when `today`.
    Ranking Rank(const std::string& gameCode, const std::string& rankName, bool today, std::int64_t day,
                 const std::string& requester, std::size_t limit) const;

    /// The file the store lives in.
    const std::filesystem::path& File() const { return file_; }

private:
    bool Save(const AccountData& data, std::string& error) const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    AccountData data_;
};

} // namespace devserver
