#include "app/giants-devserver/SqlAccountStore.h"

#include "app/giants-devserver/LegacyAccountFile.h"
#include "app/giants-devserver/RandomId.h"

#include <system_error>

namespace devserver {

namespace fs = std::filesystem;

namespace {

/// Statements of each schema version, in order; "{C}" stands for the
/// byte-order collation of ids and names (PostgreSQL's "C"; SQLite's default).
const std::vector<std::vector<const char*>> kMigrations = {
    // 1: devices, accounts, games, scores and the boards' indexes.
    {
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
    },
};

std::string Dialect(const char* sql, SqlDatabase::Kind kind) {
    std::string s = sql;
    const std::string with = kind == SqlDatabase::Kind::Postgres ? " COLLATE \"C\"" : "";
    for (std::size_t at = s.find("{C}"); at != std::string::npos; at = s.find("{C}", at + with.size()))
        s.replace(at, 3, with);
    return s;
}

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

/// The first of "<file>.bak", "<file>.bak-2", ... that does not exist yet.
fs::path BackupName(const fs::path& file) {
    std::error_code ec;
    fs::path candidate = file.string() + ".bak";
    for (int n = 2; fs::exists(candidate, ec) && n < 10000; ++n)
        candidate = file.string() + ".bak-" + std::to_string(n);
    return candidate;
}

std::int64_t DayOf(std::int64_t ms) {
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

bool SqlAccountStore::Migrate(const fs::path& legacyFile, std::string& notice, std::string& warning,
                              std::string& error) {
    const SqlDatabase::Kind kind = db_->GetKind();
    const int latest = static_cast<int>(kMigrations.size());
    bool imported = false;
    std::size_t importedAccounts = 0, importedScores = 0;
    const bool ok = db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
            imported = false;
            // Servers starting together on one PostgreSQL take turns here.
            if (kind == SqlDatabase::Kind::Postgres &&
                !s.Exec("SELECT pg_advisory_xact_lock(74210022)", {}, nullptr, err))
                return false;
            if (!s.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}, nullptr,
                        err))
                return false;
            SqlRows rows;
            if (!s.Exec("SELECT version FROM schema_version", {}, &rows, err)) return false;
            int version = 0;
            if (rows.empty()) {
                if (!s.Exec("INSERT INTO schema_version (version) VALUES (0)", {}, nullptr, err))
                    return false;
            } else {
                version = static_cast<int>(rows[0].Int(0));
            }
            if (version > latest) {
                err = "the database's schema is version " + std::to_string(version) +
                      ", newer than this server's " + std::to_string(latest) +
                      "; use a newer giants-devserver";
                return false;
            }
            const bool fresh = version == 0;
            for (int v = version; v < latest; ++v) {
                for (const char* sql : kMigrations[static_cast<std::size_t>(v)])
                    if (!s.Exec(Dialect(sql, kind), {}, nullptr, err)) {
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

AccountStorage::LoginResult SqlAccountStore::Login(const std::string& kxUdid, const std::string& gameCode,
                                                   const std::string& platformType,
                                                   const std::string& platformAccount,
                                                   const std::string& nikename, const std::string& head,
                                                   std::int64_t now, AccountRecord& account,
                                                   std::string& error) {
    bool unknown = false;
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
            const auto id = RandomId::Make("kxa");
            if (!id) {
                err = "the system gave no random bytes for a new id";
                return false;
            }
            rows.clear();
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
    if (!ok) return LoginResult::Failed;
    return unknown ? LoginResult::UnknownDevice : LoginResult::Ok;
}

bool SqlAccountStore::AnnounceGame(const GameRecord& game, std::int64_t now, std::string& error) {
    return db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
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

bool SqlAccountStore::UploadScore(const ScoreRecord& upload, double score, std::int64_t now,
                                  ScoreRecord& entry, std::string& error) {
    const std::int64_t day = DayOf(now);
    return db_->Transaction(
        true,
        [&](SqlSession& s, std::string& err) {
            // One statement: the database applies concurrent uploads for one entry one after another.
            SqlRows rows;
            if (!s.Exec(
                    "INSERT INTO scores (game_code, rank_name, kx_account, user_name, user_head, best, "
                    "best_at, day,"
                    " day_best, day_best_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $6, $7)"
                    " ON CONFLICT (game_code, rank_name, kx_account) DO UPDATE SET"
                    " user_name = excluded.user_name, user_head = excluded.user_head,"
                    " best_at = CASE WHEN excluded.best > scores.best THEN excluded.best_at ELSE "
                    "scores.best_at END,"
                    " best = CASE WHEN excluded.best > scores.best THEN excluded.best ELSE scores.best END,"
                    " day_best_at = CASE WHEN excluded.day > scores.day OR (excluded.day = scores.day"
                    " AND excluded.day_best > scores.day_best) THEN excluded.day_best_at ELSE "
                    "scores.day_best_at END,"
                    " day_best = CASE WHEN excluded.day > scores.day OR (excluded.day = scores.day"
                    " AND excluded.day_best > scores.day_best) THEN excluded.day_best ELSE scores.day_best "
                    "END,"
                    " day = CASE WHEN excluded.day > scores.day THEN excluded.day ELSE scores.day END"
                    " RETURNING user_name, user_head, best, best_at, day, day_best, day_best_at",
                    {upload.gameCode, upload.rankName, upload.kxAccount, upload.userName,
                     static_cast<std::int64_t>(upload.userHead), score, now, day},
                    &rows, err))
                return false;
            if (rows.empty()) {
                err = "the score was not stored";
                return false;
            }
            const SqlRow& r = rows[0];
            entry = upload;
            entry.userName = r.Text(0);
            entry.userHead = static_cast<std::int32_t>(r.Int(1));
            entry.best = r.Real(2);
            entry.bestAt = r.Int(3);
            entry.day = r.Int(4);
            entry.dayBest = r.Real(5);
            entry.dayBestAt = r.Int(6);
            return true;
        },
        error);
}

bool SqlAccountStore::Rank(const std::string& gameCode, const std::string& rankName, bool today,
                           std::int64_t day, const std::string& requester, std::size_t limit, Ranking& out,
                           std::string& error) {
    // The same four reads for both boards; the today board is the day's slice of its index.
    const char* count =
        today ? "SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2 AND day = $3"
              : "SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2";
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
    const char* ahead =
        today ? "SELECT (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2 AND day = $3"
                " AND day_best > $4) + (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2"
                " AND day = $3 AND day_best = $4 AND (day_best_at < $5 OR (day_best_at = $5 AND kx_account < "
                "$6)))"
              : "SELECT (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2 AND best > $3)"
                " + (SELECT count(*) FROM scores WHERE game_code = $1 AND rank_name = $2 AND best = $3"
                " AND (best_at < $4 OR (best_at = $4 AND kx_account < $5)))";
    return db_->Transaction(
        false,
        [&](SqlSession& s, std::string& err) {
            out = Ranking{};
            std::vector<SqlValue> board = {gameCode, rankName};
            if (today) board.emplace_back(day);
            SqlRows rows;
            if (!s.Exec(count, board, &rows, err)) return false;
            out.count = rows.empty() ? 0 : static_cast<std::size_t>(rows[0].Int(0));
            rows.clear();
            std::vector<SqlValue> params = board;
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
            params = board;
            params.emplace_back(score);
            params.emplace_back(at);
            params.emplace_back(requester);
            rows.clear();
            if (!s.Exec(ahead, params, &rows, err)) return false;
            self.rank = (rows.empty() ? 0 : rows[0].Int(0)) + 1;
            out.self = self;
            return true;
        },
        error);
}

} // namespace devserver
