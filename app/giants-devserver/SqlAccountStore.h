#pragma once
// SqlAccountStore: AccountStorage on a SqlDatabase (SQLite or PostgreSQL).
//
// Tables: devices, accounts, games, and scores with one row per (game,
// board, account). Two indexes order each board the way rankings read it
// (best ever; and day, best of the day), so the first places, a board's
// count and a player's own place are index range reads.
//
// The schema is versioned (table schema_version): Open creates it in an
// empty database and brings an older one up to date, one version per step,
// under a lock several servers starting at once on one PostgreSQL respect.
// A database whose version is newer than this server knows is refused.
// When the schema is created and an "accounts.json" of an earlier server
// lies in `legacyFile`'s place, its devices, accounts, scores and games are
// imported in the same transaction and the file is renamed to
// "accounts.json.bak".

#include "app/giants-devserver/AccountStorage.h"
#include "app/giants-devserver/SqlDatabase.h"

#include <filesystem>
#include <memory>

namespace devserver {

class SqlAccountStore final : public AccountStorage {
public:
    /// The schema version this server writes.
    static constexpr int kSchemaVersion = 1;

    /// Opens the store on `db`, creating or migrating the schema. `notice`
    /// gets a line about an import, `warning` one about an old file that
    /// could not be read and was moved aside (each empty otherwise). None
    /// with `error` on failure.
    static std::unique_ptr<SqlAccountStore> Open(std::unique_ptr<SqlDatabase> db,
                                                 const std::filesystem::path& legacyFile, std::string& notice,
                                                 std::string& warning, std::string& error);

    bool Register(const DeviceRecord& device, std::int64_t now, std::string& kxUdid, bool& created,
                  std::string& error) override;
    LoginResult Login(const std::string& kxUdid, const std::string& gameCode, const std::string& platformType,
                      const std::string& platformAccount, const std::string& nikename,
                      const std::string& head, std::int64_t now, AccountRecord& account,
                      std::string& error) override;
    bool AnnounceGame(const GameRecord& game, std::int64_t now, std::string& error) override;
    bool HasAccount(const std::string& kxAccount, bool& exists, std::string& error) override;
    bool UploadScore(const ScoreRecord& upload, double score, std::int64_t now, ScoreRecord& entry,
                     std::string& error) override;
    bool Rank(const std::string& gameCode, const std::string& rankName, bool today, std::int64_t day,
              const std::string& requester, std::size_t limit, Ranking& out, std::string& error) override;
    std::string Describe() const override { return db_->Describe(); }

    SqlDatabase& Database() { return *db_; }

private:
    explicit SqlAccountStore(std::unique_ptr<SqlDatabase> db) : db_(std::move(db)) {}
    bool Migrate(const std::filesystem::path& legacyFile, std::string& notice, std::string& warning,
                 std::string& error);

    std::unique_ptr<SqlDatabase> db_;
};

} // namespace devserver
