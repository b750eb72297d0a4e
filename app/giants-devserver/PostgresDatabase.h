#pragma once
// PostgresDatabase: the account database on a PostgreSQL server, through
// libpq. Several giants-devserver processes may share one: every change is
// one statement or one transaction the server serialises, so none is lost.
//
// A pool of up to 8 connections is opened as work needs them; a connection
// that broke (the server restarted) is reset before the next transaction.
// Each statement may run for at most 10 s (statement_timeout).

#include "app/giants-devserver/SqlDatabase.h"

#include <condition_variable>
#include <mutex>

namespace devserver {

class PostgresDatabase final : public SqlDatabase {
public:
    static std::unique_ptr<PostgresDatabase> Open(const std::string& url, std::string& error);
    ~PostgresDatabase() override;

    Kind GetKind() const override { return Kind::Postgres; }
    [[nodiscard]] bool Transaction(bool write, const Work& work, std::string& error) override;
    std::string Describe() const override { return "PostgreSQL " + where_; }

private:
    class Connection;
    PostgresDatabase(std::string url, std::string where);

    std::string url_, where_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
};

} // namespace devserver
