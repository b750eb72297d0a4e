/*
 * Keeps devices, accounts, games and scores in SQL tables, on PostgreSQL or SQLite through nearly
 * the same statements. Open first runs Migrate, which brings the schema up to date and may import
 * an old account file; the other calls rely on the tables it made. An operation such as Login or
 * UploadScore is one database transaction whose lambda may run again after a conflict, so it sets
 * its outputs anew. Scores live in `scores`, while board_counts holds the number of entries per
 * score bucket; UploadScore changes both together, and Rank reads both to find sizes and places
 * without scanning a whole board.
 */
#include "app/giants-devserver/SqlAccountStore.h"

#include "app/giants-devserver/LegacyAccountFile.h"
#include "app/giants-devserver/RandomId.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>
#include <tuple>

namespace devserver {

namespace fs = std::filesystem;

namespace {

/// The total board's rows in board_counts; a day's board uses its day number.
constexpr std::int64_t kTotalDay = std::numeric_limits<std::int64_t>::min();

struct Migration {
    /// Statements, in order; "{C}" stands for the byte-order collation of ids
    /// and names (PostgreSQL's "C"; SQLite's default).
    std::vector<const char*> sql;
    /// Work after the statements (filling a new table from the old ones), or null.
    bool (*step)(SqlSession&, std::string&) = nullptr;
};

// The entry at index v takes a database from version v to v + 1, so new steps go at the end.
// Changing an entry has no effect on databases already past it, since Migrate runs only the
// entries after the stored version.
const std::vector<Migration> kMigrations = {
    // 1: devices, accounts, games, scores and the boards' indexes.
    {{
        "CREATE TABLE devices (kx_udid TEXT{C} PRIMARY KEY, game_code TEXT{C} NOT NULL, mobile_type TEXT{C} "
        "NOT NULL,"
        " imei TEXT{C} NOT NULL, android_id TEXT{C} NOT NULL, address TEXT{C} NOT NULL, registered_at BIGINT "
        "NOT NULL,"
        " UNIQUE (game_code, mobile_type, imei, android_id, address))",
        "CREATE TABLE accounts (kx_account TEXT{C} PRIMARY KEY, platform_type TEXT{C} NOT NULL,"
        " platform_account TEXT{C} NOT NULL, kx_udid TEXT{C} NOT NULL, nikename TEXT NOT NULL, head TEXT NOT "
        "NULL,"
        " last_login_at BIGINT NOT NULL, UNIQUE (platform_type, platform_account))",
        "CREATE TABLE games (platform_id TEXT{C} PRIMARY KEY, platform_url TEXT NOT NULL,"
        " platform_version TEXT NOT NULL, name TEXT NOT NULL, mobile_type TEXT NOT NULL, announced_at BIGINT "
        "NOT NULL)",
        "CREATE TABLE scores (game_code TEXT{C} NOT NULL, rank_name TEXT{C} NOT NULL, kx_account TEXT{C} NOT "
        "NULL,"
        " user_name TEXT NOT NULL, user_head INTEGER NOT NULL, best DOUBLE PRECISION NOT NULL, best_at "
        "BIGINT NOT NULL,"
        " day BIGINT NOT NULL, day_best DOUBLE PRECISION NOT NULL, day_best_at BIGINT NOT NULL,"
        " PRIMARY KEY (game_code, rank_name, kx_account))",
        "CREATE INDEX scores_total ON scores (game_code, rank_name, best DESC, best_at, kx_account)",
        "CREATE INDEX scores_today ON scores (game_code, rank_name, day, day_best DESC, day_best_at, "
        "kx_account)",
    }},
    // 2: entries per score bucket of each board, so a count or a place is a sum over a few
    // hundred buckets and one bucket's slice of the index.
    {{
         "CREATE TABLE board_counts (game_code TEXT{C} NOT NULL, rank_name TEXT{C} NOT NULL, day BIGINT NOT "
         "NULL,"
         " bucket BIGINT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (game_code, rank_name, day, bucket))",
     },
     [](SqlSession& s, std::string& error) { return SqlAccountStore::RebuildCounts(s, error); }},
};

/// The score's place in an order of 64-bit keys that sorts as the numbers do.
std::uint64_t OrderKey(double score) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &score, sizeof bits);
    // Read as integers, the bits of non-negative doubles already rise with the value, while those
    // of negative ones fall. Setting the top bit lifts the former above all negatives; inverting
    // the latter turns their order round. 1.0 (0x3FF0000000000000) becomes 0xBFF0000000000000,
    // -1.0 becomes 0x400FFFFFFFFFFFFF and -2.0 becomes 0x3FFFFFFFFFFFFFFF, so -2 < -1 < 1 holds
    // for the keys too.
    return (bits >> 63) != 0 ? ~bits : bits | (1ULL << 63);
}

double FromOrderKey(std::uint64_t key) {
    // Undoes OrderKey: a key with its top bit set came from a non-negative number. Any key decodes
    // to some bit pattern, but those beyond the infinities give NaN, which BucketEnd has to
    // handle.
    const std::uint64_t bits = (key >> 63) != 0 ? key & ~(1ULL << 63) : ~key;
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

// Takes the top kBucketBits bits of the key, so a higher score never falls into a lower bucket.
// The numbers are stored in board_counts; with another kBucketBits the stored rows no longer fit
// until RebuildCounts has run.
std::int64_t SqlAccountStore::BucketOf(double score) {
    return static_cast<std::int64_t>(OrderKey(score) >> (64 - kBucketBits));
}

// The lowest score of the next bucket, as an exclusive upper limit: Rank uses it to count the
// scores that share a player's bucket but are higher.
double SqlAccountStore::BucketEnd(std::int64_t bucket) {
    // The last bucket has no successor, and shifting bucket + 1 would lose its top bit and give
    // key 0, the far negative end.
    if (bucket + 1 >= (std::int64_t{1} << kBucketBits)) return std::numeric_limits<double>::infinity();
    const double end = FromOrderKey(static_cast<std::uint64_t>(bucket + 1) << (64 - kBucketBits));
    // Past infinity's key the next bucket starts at a NaN pattern; infinity is then the limit that
    // takes in every finite score above.
    return std::isnan(end) ? std::numeric_limits<double>::infinity() : end;
}

namespace {

// On PostgreSQL "kx_udid TEXT{C} PRIMARY KEY" becomes "kx_udid TEXT COLLATE "C" PRIMARY KEY"; on
// SQLite the marker just goes. Both then compare ids byte by byte, so ties broken by kx_account
// come out the same on either.
std::string Dialect(const char* sql, SqlDatabase::Kind kind) {
    std::string s = sql;
    const std::string with = kind == SqlDatabase::Kind::Postgres ? " COLLATE \"C\"" : "";
    for (std::size_t at = s.find("{C}"); at != std::string::npos; at = s.find("{C}", at + with.size()))
        s.replace(at, 3, with);
    return s;
}

// Runs inside the caller's transaction. Rows that collide with a unique key, such as two accounts
// with one platform identity, are passed over, so the first in map order stays. The rows of
// board_counts are left alone; the caller has to run RebuildCounts afterwards.
bool Import(SqlSession& s, const AccountData& d, std::string& error) {
    for (const auto& [id, r] : d.devices)
        if (!s.Exec("INSERT INTO devices (kx_udid, game_code, mobile_type, imei, android_id, address, "
                    "registered_at)"
                    " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                    {r.kxUdid, r.gameCode, r.mobileType, r.imei, r.androidId, r.address, r.registeredAt},
                    nullptr, error))
            return false;
    for (const auto& [id, r] : d.accounts)
        if (!s.Exec(
                "INSERT INTO accounts (kx_account, platform_type, platform_account, kx_udid, nikename, head,"
                " last_login_at) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                {r.kxAccount, r.platformType, r.platformAccount, r.kxUdid, r.nikename, r.head, r.lastLoginAt},
                nullptr, error))
            return false;
    for (const auto& [id, r] : d.games)
        if (!s.Exec("INSERT INTO games (platform_id, platform_url, platform_version, name, mobile_type, "
                    "announced_at)"
                    " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
                    {r.platformId, r.platformUrl, r.platformVersion, r.name, r.mobileType, r.announcedAt},
                    nullptr, error))
            return false;
    for (const auto& [key, r] : d.scores)
        if (!s.Exec("INSERT INTO scores (game_code, rank_name, kx_account, user_name, user_head, best, "
                    "best_at, day,"
                    " day_best, day_best_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT DO "
                    "NOTHING",
                    {r.gameCode, r.rankName, r.kxAccount, r.userName, static_cast<std::int64_t>(r.userHead),
                     r.best, r.bestAt, r.day, r.dayBest, r.dayBestAt},
                    nullptr, error))
            return false;
    return true;
}

/// One change of a board's count: `delta` entries in `bucket` of board day `day`.
struct CountDelta {
    std::int64_t day, bucket, delta;
};

/// Applies the deltas in one order (day, bucket), so concurrent uploads never wait on each other in a circle.
bool ApplyCounts(SqlSession& s, const std::string& game, const std::string& board,
                 std::vector<CountDelta> deltas, std::string& error) {
    std::sort(deltas.begin(), deltas.end(), [](const CountDelta& a, const CountDelta& b) {
        return a.day != b.day ? a.day < b.day : a.bucket < b.bucket;
    });
    // The addition happens in the database, so two uploads raising the same bucket both count. A
    // bucket seen for the first time gets its row from the INSERT; one that falls to 0 keeps its
    // row, which adds nothing to a sum.
    for (const CountDelta& d : deltas)
        if (d.delta != 0 &&
            !s.Exec(
                "INSERT INTO board_counts (game_code, rank_name, day, bucket, n) VALUES ($1, $2, $3, $4, $5)"
                " ON CONFLICT (game_code, rank_name, day, bucket) DO UPDATE SET n = board_counts.n + "
                "excluded.n",
                {game, board, d.day, d.bucket, d.delta}, nullptr, error))
            return false;
    return true;
}

/// The first of "<file>.bak", "<file>.bak-2", ... that does not exist yet.
fs::path BackupName(const fs::path& file) {
    std::error_code ec;
    fs::path candidate = file.string() + ".bak";
    for (int n = 2; fs::exists(candidate, ec) && n < 10000; ++n)
        candidate = file.string() + ".bak-" + std::to_string(n);
    return candidate;
}

std::int64_t DayOf(std::int64_t ms) {
    // Rounds down also for negative times: -1 gives (-1 - 86399999) / 86400000 = -1, where plain
    // division would give 0 and make day 0 two days long. 86399999 is still day 0, 86400000 is day
    // 1.
    return ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
}

} // namespace

std::unique_ptr<SqlAccountStore> SqlAccountStore::Open(std::unique_ptr<SqlDatabase> db,
                                                       const fs::path& legacyFile, std::string& notice,
                                                       std::string& warning, std::string& error) {
    std::unique_ptr<SqlAccountStore> store(new SqlAccountStore(std::move(db)));
    if (!store->Migrate(legacyFile, notice, warning, error)) return nullptr;
    return store;
}

// Schema steps, import and counts share one transaction: either all are committed or the database
// stays as it was, and the next start tries again. The file is renamed only after the commit.
bool SqlAccountStore::Migrate(const fs::path& legacyFile, std::string& notice, std::string& warning,
                              std::string& error) {
    const SqlDatabase::Kind kind = db_->GetKind();
    const int latest = static_cast<int>(kMigrations.size());
    bool imported = false;
    std::size_t importedAccounts = 0, importedScores = 0;
    const bool ok = db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
            // An earlier run of this lambda may have been rolled back after its import.
            imported = false;
            // Servers starting together on one PostgreSQL take turns here.
            if (kind == SqlDatabase::Kind::Postgres &&
                !s.Exec("SELECT pg_advisory_xact_lock(74210022)", {}, nullptr, err))
                return false;
            // The lock has to come before this statement, as even CREATE TABLE IF NOT EXISTS can
            // fail when two sessions run it at once. It is released when the transaction ends.
            if (!s.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}, nullptr,
                        err))
                return false;
            SqlRows rows;
            // A server of the same version that waited for the lock reads what the first one
            // committed and finds no steps left.
            if (!s.Exec("SELECT version FROM schema_version", {}, &rows, err)) return false;
            int version = 0;
            if (rows.empty()) {
                if (!s.Exec("INSERT INTO schema_version (version) VALUES (0)", {}, nullptr, err))
                    return false;
            } else {
                version = static_cast<int>(rows[0].Int(0));
            }
            // An older server cannot know what newer steps require of its writes, so it gives up
            // rather than work on that schema.
            if (version > latest) {
                err = "the database's schema is version " + std::to_string(version) +
                      ", newer than this server's " + std::to_string(latest) +
                      "; use a newer giants-devserver";
                return false;
            }
            // Taken before the loop changes the stored version. Only a database set up in this run
            // takes in the old file; a later start does not import it over newer data.
            const bool fresh = version == 0;
            // From version 1 only the entry at index 1 runs: it creates board_counts, fills it
            // from the scores already there and records version 2.
            for (int v = version; v < latest; ++v) {
                const Migration& m = kMigrations[static_cast<std::size_t>(v)];
                for (const char* sql : m.sql)
                    if (!s.Exec(Dialect(sql, kind), {}, nullptr, err)) {
                        err = "schema version " + std::to_string(v + 1) + ": " + err;
                        return false;
                    }
                if (m.step && !m.step(s, err)) {
                    err = "schema version " + std::to_string(v + 1) + ": " + err;
                    return false;
                }
                if (!s.Exec("UPDATE schema_version SET version = $1", {static_cast<std::int64_t>(v + 1)},
                            nullptr, err))
                    return false;
            }
            std::error_code ec;
            if (fresh && !legacyFile.empty() && fs::exists(legacyFile, ec)) {
                if (auto data = LegacyAccountFile::Read(legacyFile, warning)) {
                    if (!Import(s, *data, err)) {
                        err = "importing " + legacyFile.string() + ": " + err;
                        return false;
                    }
                    // Migration 2 counted an empty scores table, before these rows came in.
                    if (!RebuildCounts(s, err)) return false;
                    imported = true;
                    importedAccounts = data->accounts.size();
                    importedScores = data->scores.size();
                }
            }
            return true;
        },
        error);
    if (!ok) {
        error = db_->Describe() + ": " + error;
        return false;
    }
    // If the process stops between commit and rename, the file stays but is not imported again,
    // because the database is no longer fresh.
    if (imported) {
        std::error_code ec;
        const fs::path backup = BackupName(legacyFile);
        fs::rename(legacyFile, backup, ec);
        notice = "imported " + std::to_string(importedAccounts) + " accounts and " +
                 std::to_string(importedScores) + " scores from " + legacyFile.string() + " into " +
                 db_->Describe() + "; " +
                 (ec ? "the file could not be renamed (" + ec.message() + ") and stays as it is"
                     : "the file is kept as " + backup.string());
    }
    return true;
}

// Gives the same id to the same five identity fields each time; `created` tells whether this call
// made it. A device already known ends at the first SELECT.
bool SqlAccountStore::Register(const DeviceRecord& device, std::int64_t now, std::string& kxUdid,
                               bool& created, std::string& error) {
    const std::vector<SqlValue> identity = {device.gameCode, device.mobileType, device.imei, device.androidId,
                                            device.address};
    return db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
            created = false;
            SqlRows rows;
            const char* find =
                "SELECT kx_udid FROM devices WHERE game_code = $1 AND mobile_type = $2 AND imei = $3"
                " AND android_id = $4 AND address = $5";
            if (!s.Exec(find, identity, &rows, err)) return false;
            if (!rows.empty()) {
                kxUdid = rows[0].Text(0);
                return true;
            }
            const auto id = RandomId::Make("kxd");
            if (!id) {
                err = "the system gave no random bytes for a new id";
                return false;
            }
            std::vector<SqlValue> values = identity;
            values.emplace_back(*id);
            values.emplace_back(now);
            // RETURNING gives a row only when the INSERT took place. On a conflict PostgreSQL
            // first waits for the other transaction to end, so the lookup that follows can see the
            // row it committed.
            if (!s.Exec("INSERT INTO devices (game_code, mobile_type, imei, android_id, address, kx_udid, "
                        "registered_at)"
                        " VALUES ($1, $2, $3, $4, $5, $6, $7)"
                        " ON CONFLICT (game_code, mobile_type, imei, android_id, address) DO NOTHING "
                        "RETURNING kx_udid",
                        values, &rows, err))
                return false;
            if (!rows.empty()) {
                kxUdid = rows[0].Text(0);
                created = true;
                return true;
            }
            // Another server registered the same device a moment ago.
            if (!s.Exec(find, identity, &rows, err)) return false;
            if (rows.empty()) {
                err = "the device vanished while it was registered";
                return false;
            }
            kxUdid = rows[0].Text(0);
            return true;
        },
        error);
}

// Creates or refreshes the account of a platform identity. An unregistered device is an answer,
// not a database error: the lambda returns true and passes it out through `unknown`. `account`
// means something only with LoginResult::Ok.
AccountStorage::LoginResult SqlAccountStore::Login(const std::string& kxUdid, const std::string& gameCode,
                                                   const std::string& platformType,
                                                   const std::string& platformAccount,
                                                   const std::string& nikename, const std::string& head,
                                                   std::int64_t now, AccountRecord& account,
                                                   std::string& error) {
    bool unknown = false;
    // A guest is identified by the device, so platformAccount is ignored and kxUdid takes its
    // place: one guest account per device. The head passed in is dropped too.
    const bool guest = platformType == "guest";
    const bool ok = db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
            unknown = false;
            SqlRows rows;
            if (!s.Exec("SELECT game_code FROM devices WHERE kx_udid = $1", {kxUdid}, &rows, err))
                return false;
            if (rows.empty() || rows[0].Text(0) != gameCode) {
                unknown = true;
                return true;
            }
            // Drawn for each login of a known device but used only if the account is new; on a
            // conflict kx_account is not among the updated columns, so an account keeps its id.
            const auto id = RandomId::Make("kxa");
            if (!id) {
                err = "the system gave no random bytes for a new id";
                return false;
            }
            rows.clear();
            // A returning player's account moves to the device of this login. The CASE keeps a
            // guest's stored head, since the value sent along for guests carries nothing.
            if (!s.Exec(
                    "INSERT INTO accounts (kx_account, platform_type, platform_account, kx_udid, nikename, "
                    "head,"
                    " last_login_at) VALUES ($1, $2, $3, $4, $5, $6, $7)"
                    " ON CONFLICT (platform_type, platform_account) DO UPDATE SET kx_udid = excluded.kx_udid,"
                    " nikename = excluded.nikename,"
                    " head = CASE WHEN excluded.platform_type = 'guest' THEN accounts.head ELSE "
                    "excluded.head END,"
                    " last_login_at = excluded.last_login_at"
                    " RETURNING kx_account, platform_type, platform_account, kx_udid, nikename, head, "
                    "last_login_at",
                    {*id, platformType, guest ? kxUdid : platformAccount, kxUdid, nikename,
                     guest ? std::string() : head, now},
                    &rows, err))
                return false;
            if (rows.empty()) {
                err = "the account was not stored";
                return false;
            }
            const SqlRow& r = rows[0];
            account.kxAccount = r.Text(0);
            account.platformType = r.Text(1);
            account.platformAccount = r.Text(2);
            account.kxUdid = r.Text(3);
            account.nikename = r.Text(4);
            account.head = r.Text(5);
            account.lastLoginAt = r.Int(6);
            return true;
        },
        error);
    // Checked first, as `unknown` may be set by a run whose commit then failed.
    if (!ok) return LoginResult::Failed;
    return unknown ? LoginResult::UnknownDevice : LoginResult::Ok;
}

bool SqlAccountStore::AnnounceGame(const GameRecord& game, std::int64_t now, std::string& error) {
    return db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
            // Keyed by platform_id: a repeated announcement overwrites the row, and announced_at
            // moves to the latest one.
            return s.Exec(
                "INSERT INTO games (platform_id, platform_url, platform_version, name, mobile_type, "
                "announced_at)"
                " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (platform_id) DO UPDATE SET"
                " platform_url = excluded.platform_url, platform_version = excluded.platform_version,"
                " name = excluded.name, mobile_type = excluded.mobile_type, announced_at = "
                "excluded.announced_at",
                {game.platformId, game.platformUrl, game.platformVersion, game.name, game.mobileType, now},
                nullptr, err);
        },
        error);
}

// False means the lookup failed; a missing account is a true return with `exists` false.
bool SqlAccountStore::HasAccount(const std::string& kxAccount, bool& exists, std::string& error) {
    return db_->Transaction(
        false,
        [&](SqlSession& s, std::string& err) {
            SqlRows rows;
            if (!s.Exec("SELECT 1 FROM accounts WHERE kx_account = $1", {kxAccount}, &rows, err))
                return false;
            exists = !rows.empty();
            return true;
        },
        error);
}

// Recomputes board_counts from scores alone, inside the caller's transaction, for migration 2 and
// after an import.
bool SqlAccountStore::RebuildCounts(SqlSession& s, std::string& error) {
    // The plain INSERTs below need an empty table, as an old row with the same key would make them
    // fail.
    if (!s.Exec("DELETE FROM board_counts", {}, nullptr, error)) return false;
    std::map<std::tuple<std::string, std::string, std::int64_t, std::int64_t>, std::int64_t> counts;
    if (!s.Query(
            "SELECT game_code, rank_name, best, day, day_best FROM scores", {},
            [&](const SqlRow& r) {
                const std::string game = r.Text(0), board = r.Text(1);
                // Each entry counts once on the all-time board and once on its stored day. A best
                // of 50 with a day_best of 30 on day 100 adds 1 to the bucket of 50 under
                // kTotalDay and 1 to the bucket of 30 under day 100.
                ++counts[{game, board, kTotalDay, BucketOf(r.Real(2))}];
                ++counts[{game, board, r.Int(3), BucketOf(r.Real(4))}];
            },
            error))
        return false;
    for (const auto& [key, n] : counts)
        if (!s.Exec(
                "INSERT INTO board_counts (game_code, rank_name, day, bucket, n) VALUES ($1, $2, $3, $4, $5)",
                {std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key), n}, nullptr, error))
            return false;
    return true;
}

// Stores one upload and keeps board_counts in step. An account has one row per board, holding its
// best ever and the best of a single day, the latest one seen. Either the INSERT creates that row,
// or the old one is read under a lock, merged with the new score and written back, with the
// differences turned into count deltas.
bool SqlAccountStore::UploadScore(const ScoreRecord& upload, double score, std::int64_t now,
                                  ScoreRecord& entry, std::string& error) {
    const std::int64_t day = DayOf(now);
    const bool postgres = db_->GetKind() == SqlDatabase::Kind::Postgres;
    return db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
            entry = upload;
            entry.best = entry.dayBest = score;
            entry.bestAt = entry.dayBestAt = now;
            entry.day = day;
            // A first upload inserts the entry; a later one finds it there, locked against
            // concurrent uploads (PostgreSQL; SQLite has one writer at a time) until this commits.
            SqlRows rows;
            if (!s.Exec("INSERT INTO scores (game_code, rank_name, kx_account, user_name, user_head, best, "
                        "best_at, day,"
                        " day_best, day_best_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $6, $7)"
                        " ON CONFLICT (game_code, rank_name, kx_account) DO NOTHING RETURNING best",
                        {upload.gameCode, upload.rankName, upload.kxAccount, upload.userName,
                         static_cast<std::int64_t>(upload.userHead), score, now, day},
                        &rows, err))
                return false;
            const std::vector<SqlValue> key = {upload.gameCode, upload.rankName, upload.kxAccount};
            if (!rows.empty())
                return ApplyCounts(s, upload.gameCode, upload.rankName,
                                   {{kTotalDay, BucketOf(score), 1}, {day, BucketOf(score), 1}}, err);

            // DO NOTHING takes no lock on the existing row, so FOR UPDATE does. Otherwise two
            // uploads could start from the same old best, one would overwrite the other, and both
            // would subtract from the same bucket. SQLite has no such clause.
            const std::string find =
                std::string("SELECT best, best_at, day, day_best, day_best_at FROM scores"
                            " WHERE game_code = $1 AND rank_name = $2 AND kx_account = $3") +
                (postgres ? " FOR UPDATE" : "");
            if (!s.Exec(find, key, &rows, err)) return false;
            if (rows.empty()) {
                err = "the score entry vanished while it was updated";
                return false;
            }
            const SqlRow& old = rows[0];
            const double oldBest = old.Real(0), oldDayBest = old.Real(3);
            const std::int64_t oldDay = old.Int(2);
            entry.best = oldBest;
            entry.bestAt = old.Int(1);
            entry.day = oldDay;
            entry.dayBest = oldDayBest;
            entry.dayBestAt = old.Int(4);
            std::vector<CountDelta> deltas;
            // An equal score changes nothing: the earlier time stays, and it decides ties in Rank.
            if (score > oldBest) {
                entry.best = score;
                entry.bestAt = now;
                deltas.push_back({kTotalDay, BucketOf(oldBest), -1});
                deltas.push_back({kTotalDay, BucketOf(score), 1});
            }
            // A day after the stored one starts that day's entry; an upload dated before it (another
            // server's clock behind) changes only the best ever.
            if (day > oldDay || (day == oldDay && score > oldDayBest)) {
                // The row holds only one day, so it leaves the old day's board when a new day
                // starts, even with a lower score. Stored day 100 with 30, then 20 on day 101:
                // dayBest becomes 20, day 100 loses one in the bucket of 30 and day 101 gains one
                // in the bucket of 20; a best of 50 stays.
                entry.day = day;
                entry.dayBest = score;
                entry.dayBestAt = now;
                deltas.push_back({oldDay, BucketOf(oldDayBest), -1});
                deltas.push_back({day, BucketOf(score), 1});
            }
            // Written even when no score improved, so the latest name and head show on the boards.
            if (!s.Exec("UPDATE scores SET user_name = $4, user_head = $5, best = $6, best_at = $7, day = $8,"
                        " day_best = $9, day_best_at = $10 WHERE game_code = $1 AND rank_name = $2 AND "
                        "kx_account = $3",
                        {upload.gameCode, upload.rankName, upload.kxAccount, upload.userName,
                         static_cast<std::int64_t>(upload.userHead), entry.best, entry.bestAt, entry.day,
                         entry.dayBest, entry.dayBestAt},
                        nullptr, err))
                return false;
            // A move inside one bucket leaves its count as it was.
            std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> net;
            for (const CountDelta& d : deltas)
                net[{d.day, d.bucket}] += d.delta;
            deltas.clear();
            for (const auto& [at, delta] : net)
                if (delta != 0) deltas.push_back({at.first, at.second, delta});
            return ApplyCounts(s, upload.gameCode, upload.rankName, std::move(deltas), err);
        },
        error);
}

// Builds one board's view for a player: its size from board_counts, its top `limit` rows, and the
// requester's own place. Without an entry there, the call succeeds and self stays as Ranking{}
// left it.
bool SqlAccountStore::Rank(const std::string& gameCode, const std::string& rankName, bool today,
                           std::int64_t day, const std::string& requester, std::size_t limit, Ranking& out,
                           std::string& error) {
    const std::int64_t boardDay = today ? day : kTotalDay;
    // The order matches the scores_today and scores_total indexes, so the database can stop after
    // `limit` rows. It must also agree with the tie rules of the `ahead` query, or a player's
    // place would differ from their position in the list.
    const char* top =
        today ? "SELECT user_name, user_head, day_best FROM scores"
                " WHERE game_code = $1 AND rank_name = $2 AND day = $3"
                " ORDER BY day_best DESC, day_best_at, kx_account LIMIT $4"
              : "SELECT user_name, user_head, best FROM scores WHERE game_code = $1 AND rank_name = $2"
                " ORDER BY best DESC, best_at, kx_account LIMIT $3";
    const char* mine = today ? "SELECT day_best, day_best_at, user_name, user_head FROM scores"
                               " WHERE game_code = $1 AND rank_name = $2 AND kx_account = $3 AND day = $4"
                             : "SELECT best, best_at, user_name, user_head FROM scores"
                               " WHERE game_code = $1 AND rank_name = $2 AND kx_account = $3";
    // Ahead of a player: the entries of every higher bucket, those of their own bucket with a
    // higher score, and those with the same score reached earlier (or at once by a smaller id).
    const char* ahead =
        today ? "SELECT (SELECT coalesce(sum(n), 0) FROM board_counts WHERE game_code = $1 AND rank_name = $2"
                " AND day = $3 AND bucket > $7)"
                " + (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2 AND day = $3"
                " AND day_best > $4 AND day_best < $8)"
                " + (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2 AND day = $3"
                " AND day_best = $4 AND (day_best_at < $5 OR (day_best_at = $5 AND kx_account < $6)))"
              : "SELECT (SELECT coalesce(sum(n), 0) FROM board_counts WHERE game_code = $1 AND rank_name = $2"
                " AND day = $3 AND bucket > $7)"
                " + (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2"
                " AND best > $4 AND best < $8)"
                " + (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2"
                " AND best = $4 AND (best_at < $5 OR (best_at = $5 AND kx_account < $6)))";
    // Several statements must describe one state. In a single read snapshot an upload cannot slip
    // in between and give a place beyond the count.
    return db_->Transaction(
        false,
        [&](SqlSession& s, std::string& err) {
            out = Ranking{};
            SqlRows rows;
            if (!s.Exec("SELECT coalesce(sum(n), 0) FROM board_counts WHERE game_code = $1 AND rank_name = $2"
                        " AND day = $3",
                        {gameCode, rankName, boardDay}, &rows, err))
                return false;
            out.count = rows.empty() ? 0 : static_cast<std::size_t>(rows[0].Int(0));
            rows.clear();
            std::vector<SqlValue> params = {gameCode, rankName};
            if (today) params.emplace_back(day);
            params.emplace_back(static_cast<std::int64_t>(limit));
            if (!s.Exec(top, params, &rows, err)) return false;
            for (std::size_t i = 0; i < rows.size(); ++i)
                out.list.push_back({static_cast<std::int64_t>(i + 1), rows[i].Text(0),
                                    static_cast<std::int32_t>(rows[i].Int(1)), rows[i].Real(2)});
            rows.clear();
            params = {gameCode, rankName, requester};
            if (today) params.emplace_back(day);
            if (!s.Exec(mine, params, &rows, err)) return false;
            if (rows.empty()) return true;
            const double score = rows[0].Real(0);
            const std::int64_t at = rows[0].Int(1);
            RankEntry self{0, rows[0].Text(2), static_cast<std::int32_t>(rows[0].Int(3)), score};
            const std::int64_t bucket = BucketOf(score);
            rows.clear();
            // Both forms take the same eight values; for the all-time board $3 is kTotalDay and
            // serves only board_counts. Say the player reached 80 at time 9, another reached 80 at
            // time 5 and a third has 90. The 90 is counted once, by the bucket sum if it lies in a
            // higher bucket or else by the range up to BucketEnd; the earlier 80 is counted by the
            // last part. Two are ahead, so the rank is 3.
            if (!s.Exec(ahead,
                        {gameCode, rankName, boardDay, score, at, requester, bucket, BucketEnd(bucket)},
                        &rows, err))
                return false;
            self.rank = (rows.empty() ? 0 : rows[0].Int(0)) + 1;
            out.self = self;
            return true;
        },
        error);
}

} // namespace devserver
