#include "platform/settings/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace platform {
namespace {

// The value column declares no type, so SQLite keeps a value in the form it was bound. It also
// carries no NOT NULL, which a stored NaN needs because it becomes NULL.
constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS settings ("
                                     "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)";
constexpr const char* kFind = "SELECT type, value FROM settings WHERE key = ?1";
// Type and value are replaced together, so setting a float under a key that held an int turns it
// into a float entry.
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kList = "SELECT key, type, value FROM settings ORDER BY key";

// A busy store (the game and `giants settings` at the same time) is waited for, not treated as broken.
constexpr int kBusyTimeoutMs = 5000;
#ifdef __EMSCRIPTEN__
// The browser's file system (emscripten's, saved to IndexedDB) has no shared
// memory for a write-ahead log's index, and its SQLite is built without one:
// there the store keeps a rollback journal, deleted at each commit, by choice.
constexpr const char* kJournalPragma = "PRAGMA journal_mode = DELETE";
constexpr std::string_view kJournalMode = "delete";
constexpr const char* kWithoutJournal = " runs without its rollback journal";
#else
constexpr const char* kJournalPragma = "PRAGMA journal_mode = WAL";
constexpr std::string_view kJournalMode = "wal";
constexpr const char* kWithoutJournal = " runs without a write-ahead log";
#endif

// These words go into the type column and TypeFromName reads them back, so the two functions must
// stay exact inverses. Changing a word would hide existing rows, since Find and List pass over a
// type they do not know.
const char* NameOf(SettingsStore::Type type) {
    switch (type) {
    case SettingsStore::Type::Int:
        return "int";
    case SettingsStore::Type::Float:
        return "float";
    case SettingsStore::Type::String:
        return "string";
    }
    return "string";
}

std::optional<SettingsStore::Type> TypeFromName(std::string_view name) {
    if (name == "int") return SettingsStore::Type::Int;
    if (name == "float") return SettingsStore::Type::Float;
    if (name == "string") return SettingsStore::Type::String;
    return std::nullopt; // a row somebody wrote by hand: not ours to interpret
}

// The view points into memory owned by the statement and dies with the next step, reset or
// finalize, so callers copy it into a string. The length is asked for after the text, because
// fetching the text may convert the value and change its size. NULL gives an empty view.
std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view need not outlive the call.
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // Explicit length: keys and values may hold any byte, NUL included.
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

/// Resets a cached statement whatever way the scope is left.
struct StatementScope {
    sqlite3_stmt* stmt;
    // A lookup stops at its first row; without the reset it would keep its read transaction open,
    // and the next bind on the same statement would be refused.
    ~StatementScope() {
        if (!stmt) return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    // The result has 15 characters, which fit the buffer with their terminator.
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &utc);
    return buffer;
}

// The link itself is examined, not what it points to, so a dangling symbolic link still counts as
// a name that is taken.
bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// Appends to the name without a separator, as += does and / would not: "settings.sqlite" with
// "-wal" gives "settings.sqlite-wal".
std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix) {
    std::filesystem::path out = p;
    out += std::string(suffix);
    return out;
}

// Extended result codes keep the primary code in their low byte. SQLITE_BUSY_RECOVERY is 261, and
// 261 & 0xff is 5, which is SQLITE_BUSY.
bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Only these say something about the file's content; a full disk, a read-only folder or an I/O error
// say something about where it lies, and such a file is never moved aside.
bool IsCorrupt(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

/// SQLite's message for the last failure, with the system's reason when there is one
/// ("disk I/O error: No space left on device").
std::string Why(sqlite3* db) {
    std::string why = sqlite3_errmsg(db);
    if (const int err = sqlite3_system_errno(db); err != 0) why += std::string(": ") + std::strerror(err);
    return why;
}

/// A URI naming `path` for sqlite3_open_v2 with SQLITE_OPEN_URI.
std::string FileUri(const std::filesystem::path& path, const char* query) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    std::string uri = "file://";
    for (const char c : absolute.string()) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            uri += hex;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

} // namespace

const char* SettingsStore::TypeName(Type type) {
    return NameOf(type);
}

std::string SettingsStore::Entry::Text() const {
    switch (type) {
    case Type::Int:
        return std::to_string(intValue);
    case Type::Float: {
        // Entries are set from floats: the shortest text that reads back as the same float.
        char buffer[64];
        // The cast back to float matters: 0.1f widened to double would print as
        // 0.10000000149011612, while the float prints as 0.1. std::to_chars writes no terminator,
        // so the string is built up to result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(floatValue));
        return std::string(buffer, result.ptr);
    }
    case Type::String:
        return stringValue;
    }
    return stringValue;
}

SettingsStore::SettingsStore(const std::filesystem::path& path) : path_(path) {
    std::lock_guard lock(mutex_);
    Open();
}

SettingsStore::~SettingsStore() {
    std::lock_guard lock(mutex_);
    // Closing with a checkpoint lets SQLite fold the log into the database file when this is the
    // last connection to it.
    Close(true);
}

void SettingsStore::Open() {
    if (path_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path_.parent_path(), ec); // a failure shows up in the open below
    }
    std::string why;
    OpenResult result = TryOpen(path_.string(), why);
    if (result == OpenResult::Ok) return;
    Close(false);
    if (result == OpenResult::Busy) {
        OpenInMemory("settings: " + path_.string() + " is locked by another process (" + why +
                     "); settings are kept in memory for this run only");
        return;
    }
    if (!Exists(path_)) {
        OpenInMemory("settings: cannot create the settings store " + path_.string() + " (" + why +
                     "); settings are kept in memory for this run only");
        return;
    }
    if (result == OpenResult::Unwritable) {
        std::string readWhy;
        const OpenResult read = ReadIntoMemory(readWhy);
        if (read == OpenResult::Ok) {
            Log::Error("settings: cannot write to " + path_.string() + " (" + why +
                       "); its values are kept for this run, but changes will not be saved");
            return;
        }
        if (read != OpenResult::Corrupt) {
            OpenInMemory("settings: cannot write to " + path_.string() + " (" + why + ") nor read it (" +
                         readWhy + "); settings are kept in memory for this run only");
            return;
        }
        why = readWhy; // corrupt after all: moved aside below when the folder allows
    }
    const std::filesystem::path aside = MoveAside(why);
    if (aside.empty()) return; // MoveAside went to memory with its own line
    Log::Error("settings: " + path_.string() + " is not a usable settings store (" + why + "); moved it to " +
               aside.string() + " and started an empty store");
    std::string freshWhy;
    result = TryOpen(path_.string(), freshWhy);
    if (result == OpenResult::Ok) return;
    Close(false);
    OpenInMemory("settings: cannot create a fresh settings store " + path_.string() + " (" + freshWhy +
                 "); settings are kept in memory for this run only");
}

SettingsStore::OpenResult SettingsStore::TryOpen(const std::string& target, std::string& why) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(target.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? Why(db_) : sqlite3_errstr(rc);
        return IsBusy(rc) ? OpenResult::Busy : OpenResult::Unwritable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // Each step that reads the file; the first failure decides.
    auto fail = [&](int code) {
        why = Why(db_);
        if (IsBusy(code)) return OpenResult::Busy;
        return IsCorrupt(code) ? OpenResult::Corrupt : OpenResult::Unwritable;
    };
    auto firstRow = [&](const char* sql, std::string& text) -> int {
        sqlite3_stmt* stmt = nullptr;
        int code = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(stmt);
            if (code == SQLITE_ROW) {
                text = std::string(ColumnText(stmt, 0));
                code = SQLITE_OK;
            } else if (code == SQLITE_DONE) {
                code = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        return code;
    };

    // Everything is checked before anything is changed: a broken file is moved aside as it was found.
    std::string check;
    if ((rc = firstRow("PRAGMA quick_check", check)) != SQLITE_OK) return fail(rc);
    if (check != "ok") {
        why = "integrity check: " + check;
        return OpenResult::Corrupt;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "the file is read-only";
        return OpenResult::Unwritable;
    }
    std::string tables;
    if ((rc = firstRow("SELECT count(*) FROM sqlite_master WHERE name = 'settings'", tables)) != SQLITE_OK)
        return fail(rc);
    const bool haveTable = tables != "0";
    if (haveTable && (rc = PrepareAll()) != SQLITE_OK) {
        // A settings object of another shape (a plain SQL error) can never hold our entries.
        if ((rc & 0xff) != SQLITE_ERROR) return fail(rc);
        why = Why(db_);
        return OpenResult::Corrupt;
    }

    std::string mode;
    if ((rc = firstRow(kJournalPragma, mode)) != SQLITE_OK) return fail(rc);
    if (mode != kJournalMode)
        Log::Error("settings: " + target + kWithoutJournal + " (journal mode " + mode + ")");
    if ((rc = firstRow("PRAGMA synchronous = NORMAL", mode)) != SQLITE_OK) return fail(rc);
    if (!haveTable) {
        if ((rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
        if ((rc = PrepareAll()) != SQLITE_OK) return fail(rc);
    }
    return OpenResult::Ok;
}

int SettingsStore::PrepareAll() {
    for (const auto& [sql, stmt] : {std::pair{kFind, &find_}, std::pair{kUpsert, &upsert_},
                                    std::pair{kDelete, &delete_}, std::pair{kList, &list_}}) {
        const int code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (code != SQLITE_OK) return code;
    }
    return SQLITE_OK;
}

SettingsStore::OpenResult SettingsStore::ReadIntoMemory(std::string& why) {
    // Reading a write-ahead-logged file needs its index beside it, which a read-only folder or a full
    // disk may not let us make. Without a log to replay the file alone holds every value, and is read
    // as it lies on disk.
    std::error_code ec;
    const auto logSize = std::filesystem::file_size(WithSuffix(path_, "-wal"), ec);
    const bool noLog = ec || logSize == 0;
    sqlite3* file = nullptr;
    int rc = SQLITE_CANTOPEN;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        if (std::string_view(query) == "immutable=1" && !noLog) break;
        sqlite3_close_v2(file);
        file = nullptr;
        rc = sqlite3_open_v2(FileUri(path_, query).c_str(), &file,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            why = file ? Why(file) : sqlite3_errstr(rc);
            continue;
        }
        sqlite3_extended_result_codes(file, 1);
        sqlite3_busy_timeout(file, kBusyTimeoutMs);
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(file, "PRAGMA quick_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        const std::string check = rc == SQLITE_ROW ? std::string(ColumnText(stmt, 0)) : std::string();
        sqlite3_finalize(stmt);
        if (rc == SQLITE_ROW && check != "ok") {
            sqlite3_close_v2(file);
            why = "integrity check: " + check;
            return OpenResult::Corrupt;
        }
        if (rc == SQLITE_ROW) {
            rc = SQLITE_OK;
            break;
        }
        why = Why(file);
        if (IsCorrupt(rc)) {
            sqlite3_close_v2(file);
            return OpenResult::Corrupt;
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(file);
        return IsBusy(rc) ? OpenResult::Busy : OpenResult::Unwritable;
    }

    // The whole file is copied into a database in memory, which then serves the run.
    inMemory_ = true;
    rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                         nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(db_, "main", file, "main");
        rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(db_);
        if (backup) sqlite3_backup_finish(backup);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        if (rc != SQLITE_OK) why = Why(file);
    }
    sqlite3_close_v2(file);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = PrepareAll();
    if (rc != SQLITE_OK) {
        if (why.empty() && db_) why = Why(db_);
        const bool corrupt = IsCorrupt(rc) || (rc & 0xff) == SQLITE_ERROR; // a table of another shape
        Close(false);
        inMemory_ = false;
        return corrupt ? OpenResult::Corrupt : OpenResult::Unwritable;
    }
    return OpenResult::Ok;
}

// Statements are finalized first, because sqlite3_close_v2 would otherwise keep the connection
// alive until the last of them is gone. Finalizing null does nothing, and clearing the pointers
// makes a repeated Close harmless and lets later calls see that no database is open.
void SettingsStore::Close(bool checkpoint) {
    for (sqlite3_stmt** stmt : {&find_, &upsert_, &delete_, &list_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (!db_) return;
    if (!checkpoint) {
        // A broken file is moved aside as it is: no checkpoint into it, and its log is kept.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        int persist = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::filesystem::path SettingsStore::MoveAside(const std::string& why) {
    // The -wal and -shm files follow their database under the new name, so the
    // set stays openable as one database for whoever looks into it later.
    const std::string stamp = ".corrupt-" + Timestamp();
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
        // The first try uses the bare stamp, and a second move within the same second gets "-2".
        // All three names must be free, since a rename silently replaces an existing file.
        aside = WithSuffix(path_, n == 1 ? stamp : stamp + "-" + std::to_string(n));
        if (!Exists(aside) && !Exists(WithSuffix(aside, "-wal")) && !Exists(WithSuffix(aside, "-shm"))) break;
    }
    std::error_code ec;
    // The main file goes first: if this rename fails nothing has moved, and the database is still
    // together with its log.
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        OpenInMemory("settings: " + path_.string() + " is not a usable settings store (" + why +
                     ") and cannot be moved to " + aside.string() + " (" + ec.message() +
                     "); settings are kept in memory for this run only");
        return {};
    }
    for (const char* companion : {"-wal", "-shm"}) {
        const auto from = WithSuffix(path_, companion);
        if (!Exists(from)) continue;
        std::filesystem::rename(from, WithSuffix(aside, companion), ec);
        if (ec) {
            // A stale log beside a fresh database would be replayed into it.
            OpenInMemory("settings: cannot move " + from.string() + " to " +
                         WithSuffix(aside, companion).string() + " (" + ec.message() +
                         "); settings are kept in memory for this run only");
            return {};
        }
    }
    return aside;
}

void SettingsStore::OpenInMemory(const std::string& why) {
    Log::Error(why);
    inMemory_ = true;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !Exec(kCreateTable)) {
        Close(false);
        return; // every call answers its default
    }
    if (PrepareAll() != SQLITE_OK) Close(false);
}

bool SettingsStore::Exec(const char* sql) const {
    if (!db_) return false;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    LogSqlError(sql);
    return false;
}

// sqlite3_errmsg describes the connection's recent calls, so this must run before the statement is
// reset or another call is made. Callers with a StatementScope log inside that scope for this
// reason.
void SettingsStore::LogSqlError(const char* what) const {
    Log::Error(std::string("settings: ") + what + " failed in " + path_.string() + ": " +
               (db_ ? sqlite3_errmsg(db_) : "no database"));
}

// Looks up one key with mutex_ held by the caller. Text is copied into the Row because the scope
// resets the statement on return. A missing key, a read error and an unknown type word all give
// nullopt, so HasKey is also false for a row whose type is not recognised.
std::optional<SettingsStore::Row> SettingsStore::Find(std::string_view key) const {
    if (!find_) return std::nullopt;
    StatementScope scope{find_};
    BindText(find_, 1, key);
    const int rc = sqlite3_step(find_);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) LogSqlError("reading an entry");
        return std::nullopt;
    }
    const auto type = TypeFromName(ColumnText(find_, 0));
    if (!type) return std::nullopt;
    Row row;
    row.type = *type;
    switch (*type) {
    case Type::Int:
        row.intValue = sqlite3_column_int64(find_, 1);
        break;
    case Type::Float:
        // SQLite keeps a NaN as NULL; a NaN that was set reads back as one.
        row.floatValue = sqlite3_column_type(find_, 1) == SQLITE_NULL
                             ? std::numeric_limits<double>::quiet_NaN()
                             : sqlite3_column_double(find_, 1);
        break;
    case Type::String:
        row.stringValue = std::string(ColumnText(find_, 1));
        break;
    }
    return row;
}

int SettingsStore::GetInt(std::string_view key, int fallback) const {
    std::lock_guard lock(mutex_);
    const auto row = Find(key);
    if (!row || row->type != Type::Int) return fallback;
    // The column holds 64 bits. A stored 3000000000 exceeds the 32-bit int maximum of 2147483647
    // and gives the fallback instead of a wrapped number.
    if (row->intValue < std::numeric_limits<int>::min() || row->intValue > std::numeric_limits<int>::max())
        return fallback; // only reachable through a hand-edited file
    return static_cast<int>(row->intValue);
}

float SettingsStore::GetFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    const auto row = Find(key);
    if (!row || row->type != Type::Float) return fallback;
    return static_cast<float>(row->floatValue);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    auto row = Find(key);
    if (!row || row->type != Type::String) return std::string(fallback);
    return std::move(row->stringValue);
}

// Shared by the three setters, which hold the lock; only the argument that matches `type` is bound
// and the others are placeholders. With no open database the value is dropped without a further
// log line.
void SettingsStore::Store(std::string_view key, Type type, long long i, double f, std::string_view s) {
    if (!upsert_) return;
    StatementScope scope{upsert_};
    BindText(upsert_, 1, key);
    // SQLITE_STATIC skips the copy, which is fine because NameOf returns string literals that live
    // as long as the program.
    sqlite3_bind_text(upsert_, 2, NameOf(type), -1, SQLITE_STATIC);
    switch (type) {
    case Type::Int:
        sqlite3_bind_int64(upsert_, 3, i);
        break;
    case Type::Float:
        sqlite3_bind_double(upsert_, 3, f);
        break;
    case Type::String:
        BindText(upsert_, 3, s);
        break;
    }
    // Autocommit: the statement is its own transaction, committed to the log before it returns.
    if (sqlite3_step(upsert_) != SQLITE_DONE) LogSqlError(("storing \"" + std::string(key) + "\"").c_str());
}

void SettingsStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    Store(key, Type::Int, value, 0.0, {});
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    Store(key, Type::Float, 0, static_cast<double>(value), {});
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    Store(key, Type::String, 0, 0.0, value);
}

bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return Find(key).has_value();
}

std::optional<SettingsStore::Type> SettingsStore::TypeOf(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto row = Find(key);
    if (!row) return std::nullopt;
    return row->type;
}

void SettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (!delete_) return;
    StatementScope scope{delete_};
    BindText(delete_, 1, key);
    // Deleting a key that does not exist also ends in SQLITE_DONE, so it is not an error.
    if (sqlite3_step(delete_) != SQLITE_DONE) LogSqlError(("deleting \"" + std::string(key) + "\"").c_str());
}

void SettingsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    // The rows go but the table stays, so the prepared statements remain usable.
    Exec("DELETE FROM settings");
}

// Copies the rows out under the lock, so the result is a snapshot that later sets do not change.
// Rows with an unknown type word are skipped. If a step fails midway, the error is logged and the
// entries read until then are still returned.
std::vector<SettingsStore::Entry> SettingsStore::List() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> entries;
    if (!list_) return entries;
    StatementScope scope{list_};
    int rc;
    while ((rc = sqlite3_step(list_)) == SQLITE_ROW) {
        const auto type = TypeFromName(ColumnText(list_, 1));
        if (!type) continue;
        Entry e;
        e.key = std::string(ColumnText(list_, 0));
        e.type = *type;
        switch (*type) {
        case Type::Int:
            e.intValue = sqlite3_column_int64(list_, 2);
            break;
        case Type::Float:
            e.floatValue = sqlite3_column_type(list_, 2) == SQLITE_NULL
                               ? std::numeric_limits<double>::quiet_NaN()
                               : sqlite3_column_double(list_, 2);
            break;
        case Type::String:
            e.stringValue = std::string(ColumnText(list_, 2));
            break;
        }
        entries.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) LogSqlError("listing the entries");
    return entries;
}

bool SettingsStore::Flush() {
    std::lock_guard lock(mutex_);
    if (!db_ || inMemory_) return false; // the line that said so came when the store was opened
    // A full checkpoint syncs the log, copies it into the database file and syncs that.
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    if (rc != SQLITE_OK) {
        LogSqlError("flushing");
        return false;
    }
    // Both counts cover the whole log: with 12 frames in it and 9 copied, 3 exist only in the log
    // and the flush has not finished. Outside WAL mode SQLite reports -1 for both, and the test
    // does not apply.
    if (logFrames > 0 && copied < logFrames) {
        Log::Error("settings: flushing " + path_.string() + " stopped early: another process is reading it");
        return false;
    }
    // The database file's own name must survive power loss too, on the first flush after creating it.
    if (path_.has_parent_path()) {
        const int dir = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

namespace {
// Guards the pointer g_current alone; work on the store itself is covered by that store's own
// mutex_.
std::mutex g_currentMutex;
std::unique_ptr<SettingsStore> g_current;
} // namespace

// The lock spans both the test and the creation, so two threads arriving first cannot open two
// stores. The reference stays valid only until the next SetCurrent.
SettingsStore& SettingsStore::Current() {
    std::lock_guard lock(g_currentMutex);
    if (!g_current) {
        // The store makes the data directory itself, and reports a failure once, in its own words.
        g_current = std::make_unique<SettingsStore>(Paths::DataDir() / "settings.sqlite");
    }
    return *g_current;
}

// The assignment destroys the previous store, which closes its database, so no reference obtained
// from Current() may still be in use.
void SettingsStore::SetCurrent(std::unique_ptr<SettingsStore> store) {
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(store);
}

} // namespace platform
