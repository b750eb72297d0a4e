// The account database itself: schema versions, the import of an earlier
// server's accounts.json, and several server processes on one PostgreSQL.

#include "tests/app/devserver/DevServerFixture.h"

#include "app/giants-devserver/SqlAccountStore.h"
#include "tests/app/devserver/ServerProcess.h"

#include <algorithm>
#include <map>
#include <random>
#include <thread>

namespace devserver_test {
namespace {

// The version is a single row that the first start writes and a later start of the same program
// leaves alone. A higher number marks a newer schema, and then Start must give up and name the
// version instead of working on tables it doesn't know.
TEST_P(BackendTest, TheSchemaIsVersionedAndANewerOneIsRefused) {
    Start();
    const std::string account = Account("ann");
    Stop();
    EXPECT_EQ(Query("SELECT version FROM schema_version"), devserver::SqlAccountStore::kSchemaVersion);
    EXPECT_EQ(Query("SELECT count(*) FROM schema_version"), 1);

    Start(); // a second start on the same schema changes nothing
    EXPECT_EQ(Rank("total", account).Code(), "0");
    Stop();
    EXPECT_EQ(Query("SELECT version FROM schema_version"), devserver::SqlAccountStore::kSchemaVersion);

    Query("UPDATE schema_version SET version = 99");
    devserver::DevServer newer(options);
    EXPECT_FALSE(newer.Start(devserver::DevServerPorts::Any()));
    EXPECT_NE(newer.Error().find("version 99"), std::string::npos) << newer.Error();
    EXPECT_FALSE(newer.Running());
}

// Start has to upgrade an older schema in place: the scores are kept, and the missing counts are
// built from them. Counts that began at zero would not give Bob the place 2 of 2 expected below.
TEST_P(BackendTest, AVersionOneDatabaseGainsItsBoardCountsOnStart) {
    options.fixedTime = 1766000000000;
    Start();
    const std::string ann = Account("ann"), bob = Account("bob");
    ASSERT_EQ(UploadScore(ann, "Ann", "30").Code(), "0");
    ASSERT_EQ(UploadScore(bob, "Bob", "20").Code(), "0");
    Stop();
    // As a server of schema version 1 left it: no board counts.
    Query("DROP TABLE board_counts");
    // The version has to go back together with the table; a database still marked as current would
    // not look like one that needs the upgrade.
    Query("UPDATE schema_version SET version = 1");
    Start();
    EXPECT_EQ(Query("SELECT version FROM schema_version"), devserver::SqlAccountStore::kSchemaVersion);
    for (const char* which : {"total", "today"}) {
        const Reply r = Rank(which, bob);
        EXPECT_EQ(r.doc["content"]["count"], 2) << which << ": " << r.body;
        EXPECT_EQ(r.doc["content"]["self"]["rank"], 2) << which << ": " << r.body;
    }
}

// The model repeats in memory what the server must keep for an account, and after each round both
// boards are compared for all 24 players. The 4 rounds of 40 uploads include lower and equal
// scores, which must leave the best alone.
TEST_P(BackendTest, PlacesAndCountsAgreeWithAFullSortAfterManyUploads) {
    // A model of both boards, sorted the way the server sorts, against what the server answers
    // from its bucket counts: scores of every sign and size, ties, and days that pass.
    std::int64_t now = 1766000000000;
    options.fixedTime = now;
    Start();
    // The best score of all time with the moment it was reached, and the best of one UTC day,
    // numbered in days since 1970, with its own moment.
    struct Entry {
        double best = 0, dayBest = 0;
        std::int64_t bestAt = 0, day = 0, dayBestAt = 0;
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 24; ++i)
        ids.push_back(Account("p" + std::to_string(i)));
    std::map<std::string, Entry> model;
    std::mt19937 rng(11);
    // Close neighbours such as 65536 and 65537, negatives and a tiny 1e-300 test the edges of the
    // buckets, and 1 is listed twice to make ties likelier.
    const std::vector<double> pool = {0,   1,       1,     2.5,   -3,    11.2,   11.25,
                                      1e7, 1e7 + 1, 65536, 65537, -1e-9, 1e-300, 42};
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 40; ++i) {
            const std::string& id = ids[rng() % ids.size()];
            // About one score in three comes from the pool. The rest are eighths from 0 to
            // 249.875, which a double holds exactly, so equal draws are real ties.
            const double score =
                (rng() % 3 == 0) ? pool[rng() % pool.size()] : static_cast<double>(rng() % 2000) / 8;
            char text[64];
            // 17 significant digits are enough to bring a double back unchanged, so server and
            // model compare the same number.
            std::snprintf(text, sizeof text, "%.17g", score);
            ASSERT_EQ(UploadScore(id, "N", text).Code(), "0");
            const std::int64_t day = now / 86400000;
            auto [it, fresh] = model.try_emplace(id);
            Entry& e = it->second;
            // fresh is needed because an Entry starts at 0: a first score of -3 isn't above that,
            // yet it has to count. The strict comparison keeps the earlier time when the score is
            // equal.
            if (fresh || score > e.best) {
                e.best = score;
                e.bestAt = now;
            }
            // A later day replaces the daily best even with a lower score: 200 yesterday and 5
            // today leaves 5. Within one day only a higher score does.
            if (fresh || day > e.day || score > e.dayBest) {
                e.day = day;
                e.dayBest = score;
                e.dayBestAt = now;
            }
            now += 1000;
            options.fixedTime = now;
            Start();
        }
        // Time starts at 19:33:20 UTC. After 40 s of uploads and 12 hours it is 07:34:00 the next
        // day, so the daily board is empty after the first round. The second round ends at
        // 19:34:40 on the day of its uploads and has entries. The third and fourth rounds repeat
        // the pattern.
        now += 86400000 / 2; // half a day on: some rounds change the day
        options.fixedTime = now;
        Start();
        const std::int64_t today = now / 86400000;
        for (const char* which : {"total", "today"}) {
            const bool isToday = std::string(which) == "today";
            std::vector<std::pair<std::string, Entry>> board;
            for (const auto& [id, e] : model)
                if (!isToday || e.day == today) board.emplace_back(id, e);
            // Higher score first, then the earlier time, then the smaller id. Uploads are a second
            // apart, so the id isn't reached with this data, but it makes the order complete.
            std::sort(board.begin(), board.end(), [isToday](const auto& a, const auto& b) {
                const double sa = isToday ? a.second.dayBest : a.second.best;
                const double sb = isToday ? b.second.dayBest : b.second.best;
                const std::int64_t ta = isToday ? a.second.dayBestAt : a.second.bestAt;
                const std::int64_t tb = isToday ? b.second.dayBestAt : b.second.bestAt;
                return sa != sb ? sa > sb : ta != tb ? ta < tb : a.first < b.first;
            });
            // Players without an entry on the board are asked for too: they must get the full
            // count but a null self.
            for (const std::string& id : ids) {
                const Reply r = Rank(which, id);
                ASSERT_EQ(r.Code(), "0") << r.body;
                EXPECT_EQ(r.doc["content"]["count"], board.size()) << which << " round " << round;
                const auto at =
                    std::find_if(board.begin(), board.end(), [&](const auto& b) { return b.first == id; });
                if (at == board.end()) {
                    EXPECT_TRUE(r.doc["content"]["self"].is_null()) << which << " " << r.body;
                } else {
                    EXPECT_EQ(r.doc["content"]["self"]["rank"], at - board.begin() + 1)
                        << which << " round " << round << " " << r.body;
                }
            }
        }
    }
}

// The first start takes over the file and leaves it as a .bak copy; a later start must leave a new
// file where it is. Ids have to come over unchanged, since clients go on using them.
TEST_P(BackendTest, AnEarlierServersAccountsFileIsImportedOnceAndKept) {
    // In nlohmann::json a braced list made up of pairs that begin with a string becomes an object.
    // The extra braces around the records are what make devices, accounts and the others arrays,
    // even with one entry.
    const json old = {
        {"format", 1},
        {"nextDevice", 3},
        {"nextAccount", 2},
        {"devices",
         {{{"kxUdid", "kxd00000001"},
           {"gameCode", kGame},
           {"mobileType", "android"},
           {"imei", "ann"},
           {"androidId", "ann"},
           {"address", "ann"},
           {"registeredAt", 5}},
          {{"kxUdid", "kxd00000002"},
           {"gameCode", kGame},
           {"mobileType", "android"},
           {"imei", "bob"},
           {"androidId", "bob"},
           {"address", "bob"},
           {"registeredAt", 6}}}},
        {"accounts",
         {{{"kxAccount", "kxa00000001"},
           {"platformType", "guest"},
           {"platformAccount", "kxd00000001"},
           {"kxUdid", "kxd00000001"},
           {"nikename", "Ann"},
           {"head", ""},
           {"lastLoginAt", 7}}}},
        {"scores",
         {{{"gameCode", kGame},
           {"rankName", "normal"},
           {"kxAccount", "kxa00000001"},
           {"userName", "Ann"},
           {"userHead", 3},
           {"best", 77.5},
           {"bestAt", 8},
           {"day", 1},
           {"dayBest", 12},
           {"dayBestAt", 9}}}},
        {"games",
         {{{"platformId", "1111111111"},
           {"platformUrl", "u"},
           {"platformVersion", "1"},
           {"name", "巨人"},
           {"mobileType", "android"},
           {"announcedAt", 4}}}},
    };
    WriteFile(options.dataDir / "accounts.json", old.dump(2));
    Start();
    // The client's ids from before still work: the same device, its account, its score.
    EXPECT_EQ(Register("ann"), "kxd00000001");
    EXPECT_EQ(Register("bob"), "kxd00000002");
    EXPECT_EQ(GuestLogin("kxd00000001", "Ann").doc["content"]["kxAccount"], "kxa00000001");
    const Reply board = Rank("total", "kxa00000001");
    EXPECT_EQ(board.doc["content"]["self"]["userScore"], 77.5) << board.body;
    EXPECT_EQ(board.doc["content"]["self"]["userHead"], 3);
    EXPECT_EQ(Query("SELECT count(*) FROM games"), 1);
    EXPECT_TRUE(IsRandomId(Register("cat"), "kxd")) << "new devices get random ids";
    EXPECT_EQ(ReadFile(options.dataDir / "accounts.json.bak"), old.dump(2));
    EXPECT_FALSE(std::filesystem::exists(options.dataDir / "accounts.json"));

    // A file that turns up again later is not imported over the database.
    WriteFile(options.dataDir / "accounts.json",
              R"({"nextDevice":1,"nextAccount":1,"devices":[],"accounts":[],"scores":[]})");
    Start();
    EXPECT_EQ(Query("SELECT count(*) FROM devices"), 3);
    EXPECT_TRUE(std::filesystem::exists(options.dataDir / "accounts.json"));
}

// The message has to say which server and database were tried. connect_timeout=2 keeps the wait
// short where the connection isn't refused at once.
TEST_F(DevServerTest, AnUnreachablePostgresFailsTheStartWithItsAddress) {
    options.database = "postgresql://giants@127.0.0.1:1/nowhere?connect_timeout=2";
    devserver::DevServer s(options);
    EXPECT_FALSE(s.Start(devserver::DevServerPorts::Any()));
    EXPECT_NE(s.Error().find("PostgreSQL 127.0.0.1:1/nowhere"), std::string::npos) << s.Error();
    EXPECT_FALSE(s.Running());
    options.database = "postgresql://[bad";
    devserver::DevServer bad(options);
    EXPECT_FALSE(bad.Start(devserver::DevServerPorts::Any()));
    EXPECT_FALSE(bad.Error().empty());
}

// The two processes meet only in the database, so a correct result can't come from a lock or cache
// inside one server. Without a PostgreSQL to run against, the test is skipped with the reason.
TEST_F(DevServerTest, TwoServerProcessesOnOnePostgresLoseNoUpdate) {
    std::string why;
    testing_support::TestPostgres* pg = testing_support::TestPostgres::Shared(why);
    if (!pg) GTEST_SKIP() << why;
    const std::string url = pg->NewDatabase(why);
    ASSERT_FALSE(url.empty()) << why;
    const std::string day = "1766000000000";
    const auto start = [&](const std::string& dir) {
        // Port 0 lets the system pick a free port, which PortIn then takes from the first line the
        // process prints. The data directories differ, but the database and the fixed time are the
        // same, so both servers agree on what today is.
        return std::make_unique<Process>(
            std::vector<std::string>{"--port", "0", "--data-dir", (data.Path() / dir).string(),
                                     "--bundle-dir", bundles.Str(), "--database", url, "--fixed-time", day});
    };
    // The second process starts before the first one's line is read, so both may set up the empty
    // database at the same time.
    auto a = start("a"), b = start("b");
    const int portA = PortIn(a->ReadLine()), portB = PortIn(b->ReadLine());
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);

    // One account, registered through one server and known to the other.
    httplib::Client ca("127.0.0.1", portA), cb("127.0.0.1", portB);
    const auto form = [](const std::vector<std::pair<std::string, std::string>>& p) { return Form(p); };
    const Reply reg = ToReply(ca.Post("/app/v1/mobile/register",
                                      form({{"imei", "x"},
                                            {"androidId", "x"},
                                            {"address", "x"},
                                            {"mobileType", "android"},
                                            {"gameCode", kGame}}),
                                      "application/x-www-form-urlencoded"));
    const std::string udid = reg.doc["content"]["kxUdid"];
    // The device was registered through the first server; the second can know it only from the
    // shared database.
    const Reply login = ToReply(cb.Post("/app/v1/member/register",
                                        form({{"kxUdid", udid},
                                              {"platformType", "guest"},
                                              {"nikename", "N"},
                                              {"mobileType", "android"},
                                              {"gameCode", kGame}}),
                                        "application/x-www-form-urlencoded"));
    const std::string account = login.doc["content"]["kxAccount"];
    ASSERT_TRUE(IsRandomId(account, "kxa")) << login.body;

    // 1,000 uploads through each server, four clients each, scores in a shuffled order.
    constexpr int kPerServer = 1000, kClients = 4;
    // The scores are 1 to 2000, each once, so the final best must be 2000 whatever the order of
    // arrival.
    std::vector<int> scores(2 * kPerServer);
    for (int i = 0; i < 2 * kPerServer; ++i)
        scores[static_cast<std::size_t>(i)] = i + 1;
    std::shuffle(scores.begin(), scores.end(), std::mt19937(7));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int server = 0; server < 2; ++server)
        for (int client = 0; client < kClients; ++client)
            threads.emplace_back([&, server, client] {
                httplib::Client c("127.0.0.1", server == 0 ? portA : portB);
                // Client 1 sends entries 1, 5, 9 and so on up to 997 of its server's block, 250 in
                // all; the second server's block starts at entry 1000.
                for (int i = client; i < kPerServer; i += kClients) {
                    const int score = scores[static_cast<std::size_t>(server * kPerServer + i)];
                    const Reply r = ToReply(c.Post("/app/v1/rank/upload",
                                                   Form({{"kxUdid", account},
                                                         {"userHead", "1"},
                                                         {"userName", "N"},
                                                         {"rankName", "normal"},
                                                         {"userScore", std::to_string(score)},
                                                         {"mobileType", "android"},
                                                         {"gameCode", kGame}}),
                                                   "application/x-www-form-urlencoded"));
                    // The best in the reply may be higher than the score just sent, because other
                    // threads upload too, but a lower one means an update was lost. The code is
                    // tested first, so content is read only from a successful reply.
                    if (r.Code() != "0" || r.doc["content"]["best"].get<double>() < score) ++failures;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    for (httplib::Client* c : {&ca, &cb})
        for (const char* which : {"total", "today"}) {
            const Reply r = ToReply(c->Get(("/app/v1/rank/" + std::string(which) + "?" +
                                            Form({{"kxUdid", account},
                                                  {"rankName", "normal"},
                                                  {"mobileType", "android"},
                                                  {"gameCode", kGame}}))
                                               .c_str()));
            // Eight threads may race to store the account's first score, yet the board must count
            // it as one player.
            EXPECT_EQ(r.doc["content"]["count"], 1) << which << ": " << r.body;
            EXPECT_EQ(r.doc["content"]["self"]["userScore"], 2 * kPerServer) << which << ": " << r.body;
        }
    // SIGTERM must lead to an orderly end with exit code 0, even after the load above.
    a->Signal(SIGTERM);
    b->Signal(SIGTERM);
    EXPECT_EQ(a->Wait(), 0);
    EXPECT_EQ(b->Wait(), 0);
}

} // namespace
} // namespace devserver_test
