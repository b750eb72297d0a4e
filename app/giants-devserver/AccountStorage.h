#pragma once
// AccountStorage: devices, accounts, announced games and leaderboards of the
// account server, whatever database keeps them.
//
// Identity rules:
// - A device is its (gameCode, mobileType, imei, androidId, address). The
//   first registration gives it a new random id ("kxd" and 32 hex digits,
//   128 bits from the operating system); registering again gives the same
//   id back.
// - A guest account belongs to one device id; a platform account to one
//   (platformType, platformAccount) pair, whichever device logs in. Account
//   ids are random in the same way ("kxa..."). Ids kept from an older store
//   keep their old form: clients hold them.
// - A leaderboard is (gameCode, rankName). Each account has one entry: its
//   best score ever, and its best score of the latest UTC day it uploaded on
//   (an upload dated before that day changes only the best ever). Rankings
//   sort by score, highest first; equal scores by who reached them first,
//   then by account id, so the order is the same on every run.
//
// Every change is committed before it is answered: a change that cannot be
// made is not made, and the caller reports the failure. A score upload is
// one atomic step, so concurrent uploads for one account, through one
// server or several sharing a database, leave the best of them.
//
// Threading: any thread, several at once.

#include "app/giants-devserver/AccountRecords.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class AccountStorage {
public:
    virtual ~AccountStorage() = default;

    /// The id of `device` (fields other than kxUdid filled in): the one it
    /// already has, or a new one. False with `error` when it cannot be stored.
    [[nodiscard]] virtual bool Register(const DeviceRecord& device, std::int64_t now, std::string& kxUdid,
                                        bool& created, std::string& error) = 0;

    enum class LoginResult { Ok, UnknownDevice, Failed };
    /// Logs in on device `kxUdid` of game `gameCode` (UnknownDevice when that
    /// game has no such device); the account (created at first login) comes back in `account`.
    virtual LoginResult Login(const std::string& kxUdid, const std::string& gameCode,
                              const std::string& platformType, const std::string& platformAccount,
                              const std::string& nikename, const std::string& head, std::int64_t now,
                              AccountRecord& account, std::string& error) = 0;

    /// Records (or refreshes) an announced game. False with `error` when it cannot be stored.
    [[nodiscard]] virtual bool AnnounceGame(const GameRecord& game, std::int64_t now, std::string& error) = 0;

    /// Whether `kxAccount` names an account, in `exists`. False with `error` when the store cannot be read.
    [[nodiscard]] virtual bool HasAccount(const std::string& kxAccount, bool& exists, std::string& error) = 0;

    /// Records one score; `entry` gets the account's entry after it.
    /// False with `error` when it cannot be stored.
    [[nodiscard]] virtual bool UploadScore(const ScoreRecord& upload, double score, std::int64_t now,
                                           ScoreRecord& entry, std::string& error) = 0;

    struct RankEntry {
        std::int64_t rank = 0;
        std::string userName;
        std::int32_t userHead = 0;
        double score = 0;
    };
    struct Ranking {
        std::vector<RankEntry> list;   ///< the first `limit` places
        std::optional<RankEntry> self; ///< the requester's place, when it has one
        std::size_t count = 0;         ///< entries on the board
    };
    /// The board (gameCode, rankName): all-time, or only day `day` when
    /// `today`. Read through the board's index: the first places, the count
    /// and the requester's place without going through the whole board.
    [[nodiscard]] virtual bool Rank(const std::string& gameCode, const std::string& rankName, bool today,
                                    std::int64_t day, const std::string& requester, std::size_t limit,
                                    Ranking& out, std::string& error) = 0;

    /// Where the data lives, for the start line ("SQLite /path", "PostgreSQL host:port/db").
    virtual std::string Describe() const = 0;
};

} // namespace devserver
