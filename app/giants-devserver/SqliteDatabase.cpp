/*
 * Runs transactions on a pool of SQLite connections that grows on demand. Transaction borrows a
 * connection, opens a transaction on it, hands it to the caller's work as the session, then
 * commits or rolls back and returns it. Each connection keeps its prepared statements, so repeated
 * SQL is parsed once per connection. The mutex guards only the idle list and the count of open
 * connections, and is not held while SQL runs.
 */
#include "app/giants-devserver/SqliteDatabase.h"

#include <sqlite3.h>

#include <map>
#include <thread>

namespace devserver {

namespace {

// With this many transactions running, the next caller waits for a connection to come back.
constexpr int kPoolSize = 8;
constexpr int kBusyMs = 10000;

/// "$1" -> "?1": SQLite takes numbered parameters in that form.
std::string Numbered(std::string_view sql) {
    // SQLite would read "$2" as a name and number it by first appearance, so in "VALUES ($2, $1)"
    // the values would be swapped. Each '$' is replaced, even inside a quoted literal, so
    // statements must pass such text as a parameter.
    std::string out(sql);
    for (char& c : out)
        if (c == '$') c = '?';
    return out;
}

} // namespace

// One pooled connection, used by one thread at a time; that is what allows SQLITE_OPEN_NOMUTEX,
// which drops SQLite's own locking of the connection.
class SqliteDatabase::Connection final : public SqlSession {
public:
    ~Connection() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [sql, stmt] : statements_)
            sqlite3_finalize(stmt);
        if (db_) sqlite3_close(db_);
    }

    bool Connect(const std::filesystem::path& file, std::string& error) {
        if (sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return false;
        }
        sqlite3_busy_timeout(db_, kBusyMs);
        for (const char* pragma :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"})
            if (!Run(pragma, error)) {
                error = file.string() + ": " + error;
                return false;
            }
        return true;
    }

    bool Run(const char* sql, std::string& error) {
        char* msg = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            error = msg ? msg : sqlite3_errmsg(db_);
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

    bool Query(std::string_view sql, const std::vector<SqlValue>& params, const RowFn& each,
               std::string& error) override {
        sqlite3_stmt* stmt = nullptr;
        const std::string key(sql);
        // The cache is keyed by the SQL as the caller wrote it and drops nothing before the
        // connection closes, so values belong in `params`, not in the text. A row callback must
        // not run the same SQL on this session: it would reset the statement being stepped.
        if (auto it = statements_.find(key); it != statements_.end()) {
            stmt = it->second;
        } else {
            const std::string text = Numbered(sql);
            if (sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
                error = sqlite3_errmsg(db_);
                return false;
            }
            statements_[key] = stmt;
        }
        // A reset keeps the old bindings; clearing them makes a parameter that is not supplied
        // NULL instead of the previous call's value.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] is $1.
            const int at = static_cast<int>(i + 1);
            const SqlValue& v = params[i];
            if (const auto* n = std::get_if<std::int64_t>(&v))
                sqlite3_bind_int64(stmt, at, *n);
            else if (const auto* d = std::get_if<double>(&v))
                sqlite3_bind_double(stmt, at, *d);
            else if (const auto* s = std::get_if<std::string>(&v))
                sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, at);
        }
        while (true) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                error = sqlite3_errmsg(db_);
                // Tells Transaction that the failure was a lock conflict, worth another attempt.
                busy_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
                sqlite3_reset(stmt);
                return false;
            }
            // Stepping goes on without a callback, so the statement still runs to its end.
            if (!each) continue;
            SqlRow row;
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.values.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    row.values.emplace_back(nullptr);
                    break;
                default: {
                    // The text is fetched before its byte count, which then refers to that form;
                    // passing the length keeps embedded NULs.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.values.emplace_back(std::string(text ? text : "", sqlite3_column_bytes(stmt, c)));
                }
                }
            }
            each(row);
        }
        sqlite3_reset(stmt);
        return true;
    }

    bool busy_ = false;

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

std::unique_ptr<SqliteDatabase> SqliteDatabase::Open(const std::filesystem::path& file, std::string& error) {
    std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(file));
    // Connecting once here reports an unusable file at startup instead of at the first
    // transaction.
    auto first = std::make_unique<Connection>();
    if (!first->Connect(file, error)) return nullptr;
    db->idle_.push_back(std::move(first));
    db->open_ = 1;
    return db;
}

SqliteDatabase::SqliteDatabase(std::filesystem::path file) : file_(std::move(file)) {}

SqliteDatabase::~SqliteDatabase() = default;

bool SqliteDatabase::Transaction(bool write, const Work& work, std::string& error) {
    std::unique_ptr<Connection> c;
    {
        std::unique_lock lock(mutex_);
        if (idle_.empty() && open_ < kPoolSize) {
            // The slot is claimed under the lock and the slow connect done outside it, so threads
            // arriving together cannot exceed the pool size; a failed connect gives the slot back.
            ++open_;
            lock.unlock();
            c = std::make_unique<Connection>();
            if (!c->Connect(file_, error)) {
                std::lock_guard again(mutex_);
                --open_;
                return false;
            }
        } else {
            returned_.wait(lock, [this] { return !idle_.empty(); });
            c = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    bool ok = false;
    // `work` may run up to five times, so it must not rely on results left by an earlier attempt.
    // Failed BEGINs pause 10, 20, 40, 80 and 160 ms.
    for (int attempt = 0; attempt < 5; ++attempt) {
        error.clear();
        c->busy_ = false;
        if (!c->Run(write ? "BEGIN IMMEDIATE" : "BEGIN", error)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10 << attempt));
            continue;
        }
        ok = work(*c, error);
        std::string ignored;
        if (ok) ok = c->Run("COMMIT", error);
        if (ok) break;
        // The rollback's own message is kept apart so that `error` still names the original cause.
        c->Run("ROLLBACK", ignored);
        // A failure that was no lock conflict, such as `work` returning false by its own decision,
        // would only repeat.
        if (!c->busy_) break;
    }
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(c));
    }
    returned_.notify_one();
    return ok;
}

} // namespace devserver
