#pragma once
// SqlAccountStore: AccountStorage on a SqlDatabase (SQLite or PostgreSQL).
//
// Tables: devices, accounts, games, and scores with one row per (game,
// board, account). Two indexes order each board the way rankings read it
// (best ever; and day, best of the day), so the first places are the head
// of an index range. board_counts keeps, for each board (the all-time one
// and each day's), how many entries fall in each score bucket: the top 18
// bits of a key that sorts as the scores do (sign, exponent and 6 bits of
// mantissa, so an octave of scores spreads over 64 buckets). A board's count
// is a sum over its few hundred buckets, and a player's place is that sum
// over the buckets above theirs plus an index count inside their own bucket:
// neither reads the whole board. An upload keeps the buckets in step in the
// same transaction.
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
    static constexpr int kSchemaVersion = 2;
    /// How many top bits of a score's order key name its bucket.
    static constexpr int kBucketBits = 18;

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

    /// The bucket of `score` on a board.
    static std::int64_t BucketOf(double score);
    /// The lowest score above bucket `bucket` (infinity for the top one).
    static double BucketEnd(std::int64_t bucket);
    /// Recounts board_counts from the scores (a new schema, an import, rows
    /// written straight into the tables). Within the caller's transaction.
    [[nodiscard]] static bool RebuildCounts(SqlSession& session, std::string& error);

private:
    explicit SqlAccountStore(std::unique_ptr<SqlDatabase> db) : db_(std::move(db)) {}
    bool Migrate(const std::filesystem::path& legacyFile, std::string& notice, std::string& warning,
                 std::string& error);

    std::unique_ptr<SqlDatabase> db_;
};

} // namespace devserver
