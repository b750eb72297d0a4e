#pragma once
// The persistent key-value settings store: int, float and string entries,
// each read with a default.
//
// Backed by SQLite ("settings.sqlite" in the data directory, WAL journal,
// one table keyed by the entry's name). A Set* that has returned survives the
// process being killed at any moment; Flush() also makes everything durable
// against power loss (a checkpoint with full sync). An entry read as another
// type than the one it was stored with reads as the default. Keys and values
// are bound parameters, never pasted into SQL.
//
// Only a corrupt database (SQLite reports it corrupt or not a database, its
// integrity check fails, or a "settings" object of another shape sits under
// our name) is moved aside under a timestamped name, with one error line
// naming both paths, and the store starts empty; nothing else is deleted or
// moved. A file that can be read but not written (a full disk, a read-only
// folder or file, an I/O error while opening) is read into memory: every value
// is kept for the run, changes live until the process ends, one error line says
// that changes will not be saved, and Flush() answers false. A write that fails
// on an open store (the disk filled up meanwhile) logs one error line and
// leaves the old value in place.
//
// Moving aside: "settings.sqlite" becomes "settings.sqlite.corrupt-YYYYMMDD-HHMMSS"
// (UTC; "-2", "-3" appended if taken) and its -wal/-shm files move to that name
// plus "-wal"/"-shm", so the old set still opens as one database. When no file
// can be created at the path, the file can be neither written nor read, or
// another process keeps it locked past a 5 s wait, the store runs empty in
// memory for the process with one error line, and Flush() answers false.
//
// Safe to call from any thread (one lock); the game and the service layer
// call it from the main thread.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SettingsStore {
public:
    enum class Type { Int, Float, String };
    /// "int", "float" or "string", as stored in the table and shown by `giants settings list`.
    static const char* TypeName(Type type);

    /// One stored entry as listed by List().
    struct Entry {
        std::string key;
        Type type;
        long long intValue = 0;
        double floatValue = 0.0;
        std::string stringValue;
        /// The value as text ("30", "1.5", "hello").
        std::string Text() const;
    };

    /// Opens (or creates) the store at `path`. Never fails: see the header comment.
    explicit SettingsStore(const std::filesystem::path& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    /// The stored type of an entry, if it exists.
    std::optional<Type> TypeOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    /// Every entry, sorted by key.
    std::vector<Entry> List() const;
    /// Makes every set durable against power loss. False on failure, with an error line (an in-memory
    /// store answers false quietly: its one line came at opening).
    bool Flush();

    const std::filesystem::path& Path() const { return path_; }

    /// The process's store: set by the app at start-up, or opened on first use
    /// at DataDir()/settings.sqlite.
    static SettingsStore& Current();
    /// Replaces the process's store (tests, --data-dir). Null closes it; the
    /// next Current() opens the default again.
    static void SetCurrent(std::unique_ptr<SettingsStore> store);

private:
    /// How an attempt to open a database file ended: usable; corrupt (its content can never serve, so it
    /// may be moved aside); readable at best (a full disk, a read-only folder or file, an I/O error);
    /// locked by another process.
    enum class OpenResult { Ok, Corrupt, Unwritable, Busy };
    /// One stored row as the lookup statement returns it.
    struct Row {
        Type type = Type::String;
        long long intValue = 0;
        double floatValue = 0.0;
        std::string stringValue;
    };

    void Open();
    OpenResult TryOpen(const std::string& target, std::string& why);
    /// Prepares the cached statements on db_; SQLite's result code.
    int PrepareAll();
    /// Copies the file at path_, opened read-only, into a database in memory that then serves the run.
    OpenResult ReadIntoMemory(std::string& why);
    /// Renames the file and its -wal/-shm companions; the new main path, or empty on failure.
    std::filesystem::path MoveAside(const std::string& why);
    void OpenInMemory(const std::string& why);
    void Close(bool checkpoint);
    bool Exec(const char* sql) const;
    void LogSqlError(const char* what) const;
    std::optional<Row> Find(std::string_view key) const;
    void Store(std::string_view key, Type type, long long i, double f, std::string_view s);

    std::filesystem::path path_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    bool inMemory_ = false;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* list_ = nullptr;
};

/// Shorthand for SettingsStore::Current().
inline SettingsStore& Settings() {
    return SettingsStore::Current();
}

} // namespace platform
