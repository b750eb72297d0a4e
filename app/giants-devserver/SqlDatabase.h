#pragma once
// SqlDatabase: the account server's database, behind one interface with two
// real backends: SQLite (one file, the default) and PostgreSQL (a server
// that several giants-devserver processes share).
//
// Statements are written once for both: parameters are $1, $2, ... and the
// SQL keeps to what both accept (ON CONFLICT ... DO UPDATE, RETURNING, row
// values). Work runs in a transaction on a connection of a small pool;
// a transaction that loses a conflict with a concurrent one (a busy SQLite
// file, a PostgreSQL serialization failure or deadlock) is run again.
//
// Threading: Transaction from any thread, several at once; a session is used
// by the thread that was given it, inside that call only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace devserver {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

/// One result row. PostgreSQL returns text and SQLite typed values; the
/// getters read either.
struct SqlRow {
    std::vector<SqlValue> values;
    std::int64_t Int(std::size_t i) const;
    double Real(std::size_t i) const;
    std::string Text(std::size_t i) const;
};
using SqlRows = std::vector<SqlRow>;

class SqlSession {
public:
    using RowFn = std::function<void(const SqlRow&)>;

    virtual ~SqlSession() = default;
    /// Runs one statement, handing each result row to `each` (when given) as
    /// it is read, so a large result is never held whole. False with `error`
    /// on any failure.
    [[nodiscard]] virtual bool Query(std::string_view sql, const std::vector<SqlValue>& params,
                                     const RowFn& each, std::string& error) = 0;
    /// Runs one statement; its rows (if any) go to `rows` when given.
    [[nodiscard]] bool Exec(std::string_view sql, const std::vector<SqlValue>& params, SqlRows* rows,
                            std::string& error) {
        if (!rows) return Query(sql, params, nullptr, error);
        return Query(
            sql, params, [rows](const SqlRow& r) { rows->push_back(r); }, error);
    }
};

class SqlDatabase {
public:
    enum class Kind { Sqlite, Postgres };
    /// The work of one transaction: true commits, false (with `error`) rolls back.
    using Work = std::function<bool(SqlSession& session, std::string& error)>;

    virtual ~SqlDatabase() = default;
    virtual Kind GetKind() const = 0;
    /// Runs `work` in one transaction. `write`: it changes data (SQLite then
    /// takes the write lock at the start; PostgreSQL reads of a read-only
    /// transaction see one snapshot). False with `error` when it failed or
    /// the database cannot be reached.
    [[nodiscard]] virtual bool Transaction(bool write, const Work& work, std::string& error) = 0;
    /// "SQLite /path/accounts.sqlite", "PostgreSQL 127.0.0.1:5432/giants" (never a password).
    virtual std::string Describe() const = 0;

    /// Opens the database `url` names: "postgresql://..." or "postgres://..."
    /// (libpq's URI form), "sqlite:PATH" or a plain path for SQLite. None
    /// with `error` when it cannot be opened or reached.
    static std::unique_ptr<SqlDatabase> Open(const std::string& url, std::string& error);
};

} // namespace devserver
