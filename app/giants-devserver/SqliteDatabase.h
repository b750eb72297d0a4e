#pragma once
// SqliteDatabase: the default account database, one SQLite file in WAL mode
// (synchronous=NORMAL: a committed change survives the process being killed
// at any moment). A pool of connections lets reads run beside the one
// writer; a write transaction takes the write lock at its start (BEGIN
// IMMEDIATE) and waits up to 10 s for it.

#include "app/giants-devserver/SqlDatabase.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace devserver {

class SqliteDatabase final : public SqlDatabase {
public:
    static std::unique_ptr<SqliteDatabase> Open(const std::filesystem::path& file, std::string& error);
    ~SqliteDatabase() override;

    Kind GetKind() const override { return Kind::Sqlite; }
    [[nodiscard]] bool Transaction(bool write, const Work& work, std::string& error) override;
    std::string Describe() const override { return "SQLite " + file_.string(); }

private:
    class Connection;
    explicit SqliteDatabase(std::filesystem::path file);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
};

} // namespace devserver
