/*
 * Runs work in transactions on a small pool of libpq connections. Transaction takes an idle
 * connection or opens a new one, checks it with Healthy, and wraps the caller's work in BEGIN and
 * COMMIT; the work sends its statements through the same connection's Query. Query notes in retry_
 * whether a failure was a serialization conflict or a deadlock, and Transaction reads that flag to
 * decide whether to run the whole work again. The mutex guards idle_ and open_ but is not held
 * while connecting or running work.
 */
#include "app/giants-devserver/PostgresDatabase.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace devserver {

namespace {

constexpr int kPoolSize = 8;

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

class PostgresDatabase::Connection final : public SqlSession {
public:
    ~Connection() override {
        if (conn_) PQfinish(conn_);
    }

    bool Connect(const std::string& url, std::string& error) {
        conn_ = PQconnectdb(url.c_str());
        // PQconnectdb returns null only when out of memory; a failed attempt still gives an
        // object, which the destructor frees.
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            error = "cannot connect: " + Trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory");
            return false;
        }
        return Simple("SET statement_timeout = 10000", error) &&
               Simple("SET client_min_messages = warning", error);
    }

    /// Resets a connection the server dropped. False when it cannot be had again.
    bool Healthy(std::string& error) {
        if (PQstatus(conn_) == CONNECTION_OK) return true;
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) {
            error = "cannot connect: " + Trimmed(PQerrorMessage(conn_));
            return false;
        }
        // A reset starts a new server session, so the settings made in Connect are gone and must
        // be made again.
        return Simple("SET statement_timeout = 10000", error) &&
               Simple("SET client_min_messages = warning", error);
    }

    bool Simple(const char* sql, std::string& error) { return Query(sql, {}, nullptr, error); }

    bool Query(std::string_view sql, const std::vector<SqlValue>& params, const RowFn& each,
               std::string& error) override {
        // Owns the text the pointers in `values` refer to; sized in advance, so no later growth
        // can move the strings.
        std::vector<std::string> text(params.size());
        std::vector<const char*> values(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                text[i] = std::to_string(*n);
            } else if (const auto* d = std::get_if<double>(&v)) {
                char buf[40];
                // 17 significant digits are enough to restore the exact double, so a score
                // compares equal to its stored self.
                std::snprintf(buf, sizeof buf, "%.17g", *d);
                text[i] = buf;
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                text[i] = *s;
            } else {
                values[i] = nullptr;
                continue;
            }
            values[i] = text[i].c_str();
        }
        const std::string statement(sql);
        if (!PQsendQueryParams(conn_, statement.c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), nullptr, nullptr, 0)) {
            error = Trimmed(PQerrorMessage(conn_));
            if (error.empty()) error = "the server did not answer";
            return false;
        }
        // One row at a time: a large result is never held whole.
        if (each) PQsetSingleRowMode(conn_);
        bool ok = true;
        // PQgetResult must be called until it returns null, even after an error, or the connection
        // refuses the next statement.
        while (PGresult* res = PQgetResult(conn_)) {
            const ExecStatusType status = PQresultStatus(res);
            // In single-row mode each row comes as its own result, closed by an empty
            // PGRES_TUPLES_OK. Rows can reach `each` before the statement fails, so the caller may
            // rely on them only once Query returns true.
            if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
                if (each) {
                    const int n = PQntuples(res), cols = PQnfields(res);
                    for (int r = 0; r < n; ++r) {
                        SqlRow row;
                        for (int c = 0; c < cols; ++c) {
                            if (PQgetisnull(res, r, c))
                                row.values.emplace_back(nullptr);
                            else
                                row.values.emplace_back(
                                    std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
                        }
                        each(row);
                    }
                }
            } else if (status != PGRES_COMMAND_OK && ok) {
                ok = false;
                const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
                // 40001 serialization failure, 40P01 deadlock: the transaction may simply run again.
                retry_ = state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
                error = Trimmed(PQresultErrorMessage(res));
                if (error.empty()) error = "the server did not answer";
            }
            PQclear(res);
        }
        if (ok && PQstatus(conn_) != CONNECTION_OK) {
            ok = false;
            error = "the connection to the server broke";
        }
        return ok;
    }

    bool retry_ = false;

private:
    PGconn* conn_ = nullptr;
};

std::unique_ptr<PostgresDatabase> PostgresDatabase::Open(const std::string& url, std::string& error) {
    // Where it is, for messages: host, port and database name as libpq reads them, no password.
    std::string where = url;
    char* parseError = nullptr;
    if (PQconninfoOption* opts = PQconninfoParse(url.c_str(), &parseError)) {
        std::string host, port, db;
        for (PQconninfoOption* o = opts; o->keyword; ++o) {
            if (!o->val) continue;
            if (std::strcmp(o->keyword, "host") == 0) host = o->val;
            if (std::strcmp(o->keyword, "port") == 0) port = o->val;
            if (std::strcmp(o->keyword, "dbname") == 0) db = o->val;
        }
        PQconninfoFree(opts);
        where = (host.empty() ? "localhost" : host) + ":" + (port.empty() ? "5432" : port) + "/" + db;
    } else {
        error = "not a PostgreSQL address: " + Trimmed(parseError);
        PQfreemem(parseError);
        return nullptr;
    }
    std::unique_ptr<PostgresDatabase> db(new PostgresDatabase(url, where));
    // Connecting once here reports a wrong address at start rather than at first use; the
    // connection then starts the pool.
    auto first = std::make_unique<Connection>();
    if (!first->Connect(url, error)) {
        error = "PostgreSQL " + where + ": " + error;
        return nullptr;
    }
    db->idle_.push_back(std::move(first));
    db->open_ = 1;
    return db;
}

PostgresDatabase::PostgresDatabase(std::string url, std::string where)
    : url_(std::move(url)), where_(std::move(where)) {}

PostgresDatabase::~PostgresDatabase() = default;

// `work` may run up to 8 times, so it must reset what it writes outside the database. It must not
// start another Transaction here while it holds a connection, since that one could wait for the
// pool forever.
bool PostgresDatabase::Transaction(bool write, const Work& work, std::string& error) {
    std::unique_ptr<Connection> c;
    {
        std::unique_lock lock(mutex_);
        if (idle_.empty() && open_ < kPoolSize) {
            // The slot is claimed before the lock is dropped, so threads connecting at once cannot
            // pass kPoolSize.
            ++open_;
            lock.unlock();
            c = std::make_unique<Connection>();
            if (!c->Connect(url_, error)) {
                std::lock_guard again(mutex_);
                --open_;
                error = "PostgreSQL " + where_ + ": " + error;
                return false;
            }
        } else {
            returned_.wait(lock, [this] { return !idle_.empty(); });
            c = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    bool ok = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        error.clear();
        c->retry_ = false;
        if (!c->Healthy(error)) {
            error = "PostgreSQL " + where_ + ": " + error;
            break;
        }
        // A read runs on one snapshot, so its statements see the same state. A dropped connection
        // may show only when BEGIN fails; the next round's Healthy then resets it.
        if (!c->Simple(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", error)) continue;
        ok = work(*c, error);
        std::string ignored;
        if (ok) ok = c->Simple("COMMIT", error);
        if (ok) break;
        c->Simple("ROLLBACK", ignored);
        // Other failures end here. A connection lost during COMMIT is among them: the server may
        // have committed, and a second run could apply the change twice.
        if (!c->retry_) break;
        // Waits 1, 2, 4 ... up to 128 ms, giving the competing transaction time to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
    }
    {
        std::lock_guard lock(mutex_);
        // Even a broken connection goes back, as Healthy resets it on the next use; open_
        // therefore stays the same.
        idle_.push_back(std::move(c));
    }
    returned_.notify_one();
    return ok;
}

} // namespace devserver
