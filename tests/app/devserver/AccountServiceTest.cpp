// Registration, logins, injected failures, server time, scores and rankings.

#include "tests/app/devserver/DevServerFixture.h"

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace devserver_test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Identity is the pair of device and game: repeating a pair gives back the id already stored, and
// changing either part gives a new one. A client can therefore repeat a registration without
// gaining a second id.
TEST_P(BackendTest, RegistrationGivesOneIdPerDeviceAndGame) {
    Start();
    const std::string a = Register("device-a");
    EXPECT_TRUE(IsRandomId(a, "kxd")) << a;
    EXPECT_EQ(Register("device-a"), a) << "the same device registers again";
    const std::string b = Register("device-b");
    EXPECT_NE(b, a);
    EXPECT_NE(Register("device-a", "9999999999"), a) << "another game on the same device is another device";
    EXPECT_EQ(Register("device-b"), b);

    // The client's own body: the desktop's three identifiers are one value with a space in it.
    const Reply raw =
        PostRaw(server->AccountPort(), "/app/v1/mobile/register",
                "imei=my+pc&androidId=my+pc&address=my+pc&mobileType=android&gameCode=1234567890",
                "application/x-www-form-urlencoded");
    EXPECT_EQ(raw.Code(), "0") << raw.body;
    // PostRaw sends the body as written, and in form encoding a plus stands for a space. So my+pc
    // is decoded to "my pc", and this Register call must find the device that the raw post
    // created.
    EXPECT_EQ(raw.doc["content"]["kxUdid"], Register("my pc"));
}

// Forty registrations, 5 from each of 8 threads, reach the server together. The set drops repeats,
// so its size falls below 40 if two devices were given the same id.
TEST_P(BackendTest, ConcurrentRegistrationsGetDistinctIdsAndAllAreKept) {
    Start();
    constexpr int kThreads = 8, kEach = 5;
    std::vector<std::thread> threads;
    std::mutex m;
    std::set<std::string> ids;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string id = Register("dev-" + std::to_string(t) + "-" + std::to_string(i));
                // The lock covers only the shared set. Register runs before it, so the requests
                // themselves can overlap; taking the lock earlier would send them one by one and
                // the test would lose its point.
                std::lock_guard lock(m);
                ids.insert(id);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
    Start(); // a restart reads back every one of them
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(ids.count(Register("dev-" + std::to_string(t) + "-" + std::to_string(i))));
    EXPECT_TRUE(IsRandomId(Register("one-more"), "kxd"));
    // 40 devices from the threads and "one-more" make 41 rows, so registering the 40 again after
    // the restart must not have added any.
    EXPECT_EQ(Query("SELECT count(*) FROM devices"), kThreads * kEach + 1);
}

// The bodies go through PostRaw so that a broken form arrives exactly as written. A refusal has to
// show both in the HTTP status and in the code of the reply, and it must come before anything is
// stored.
TEST_P(BackendTest, MalformedRegistrationsAreRefusedWith400) {
    Start();
    const Pairs good = {
        {"imei", "x"}, {"androidId", "x"}, {"address", "x"}, {"mobileType", "android"}, {"gameCode", kGame}};
    struct Case {
        const char* what;
        std::string body;
        std::string type;
        std::string message;
    };
    const std::string form = "application/x-www-form-urlencoded";
    const std::vector<Case> cases = {
        {"missing gameCode", "imei=x&androidId=x&address=x&mobileType=android", form,
         "missing field \"gameCode\""},
        {"gameCode twice", Form(good) + "&gameCode=", form, "field \"gameCode\" is given 2 times"},
        {"gameCode empty", "imei=x&androidId=x&address=x&mobileType=android&gameCode=", form,
         "field \"gameCode\" is empty"},
        {"no identifier", "imei=&androidId=&address=&mobileType=android&gameCode=1", form,
         "no device identifier"},
        {"not UTF-8", "imei=%FF%FE&androidId=x&address=x&mobileType=android&gameCode=1", form,
         "field \"imei\" is not valid UTF-8"},
        {"too long", "imei=" + std::string(300, 'a') + "&androidId=x&address=x&mobileType=android&gameCode=1",
         form, "field \"imei\" is longer than 256 bytes"},
        {"JSON body", R"({"imei":"x"})", "application/json", "expected a form body"},
    };
    for (const Case& c : cases) {
        const Reply r = PostRaw(server->AccountPort(), "/app/v1/mobile/register", c.body, c.type);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.Code(), "400") << c.what;
        EXPECT_NE(r.Msg().find(c.message), std::string::npos) << c.what << ": " << r.Msg();
    }
    EXPECT_EQ(Query("SELECT count(*) FROM devices"), 0) << "no refused request created a device";
}

// The account hangs on the device id, and the name is just a value the login carries. A second
// login under another name returns the same account with the newest name, while a second device
// gets an account of its own.
TEST_P(BackendTest, GuestLoginKeepsOneAccountPerDeviceAndEchoesTheName) {
    Start();
    const std::string udid = Register("device-a");
    const Reply first = GuestLogin(udid, "默认 设备");
    ASSERT_EQ(first.Code(), "0") << first.body;
    const std::string account = first.doc["content"]["kxAccount"];
    EXPECT_TRUE(IsRandomId(account, "kxa")) << account;
    EXPECT_EQ(first.doc["content"]["nikename"], "默认 设备");
    const Reply again = GuestLogin(udid, "renamed");
    EXPECT_EQ(again.doc["content"]["kxAccount"], account);
    EXPECT_EQ(again.doc["content"]["nikename"], "renamed");
    const std::string other = GuestLogin(Register("device-b")).doc["content"]["kxAccount"];
    EXPECT_TRUE(IsRandomId(other, "kxa")) << other;
    EXPECT_NE(other, account);
}

// This refusal is an answer of the service, not an HTTP error: the status stays 200 and the code
// in the body is 2000. A device id counts only together with the game it was registered for.
TEST_P(BackendTest, LoginWithAnUnknownDeviceAnswers2000) {
    Start();
    const std::string udid = Register("device-a");
    struct Case {
        const char* what;
        std::string kxUdid, game;
    };
    for (const Case& c : {Case{"never registered", "kxd99999999", kGame}, Case{"empty id", "", kGame},
                          Case{"registered for another game", udid, "5555555555"}}) {
        const Reply r = GuestLogin(c.kxUdid, "n", c.game);
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_EQ(r.Code(), "2000") << c.what << ": " << r.body;
        EXPECT_FALSE(r.Msg().empty()) << c.what;
        // Searching for an empty string matches at position 0 and so can't give npos; the case
        // with the empty id has to skip this check.
        if (!c.kxUdid.empty()) {
            EXPECT_EQ(r.Msg().find(c.kxUdid), std::string::npos) << "ids stay out of messages";
        }
    }
}

// In a platform login the account follows platformAccount instead of the device: u1 on devices a
// and b is one account, and its head is the one sent with the latest login.
TEST_P(BackendTest, PlatformLoginFollowsThePlatformAccountAcrossDevices) {
    Start();
    const auto login = [&](const std::string& udid, const Pairs& extra) {
        Pairs pairs = {{"kxUdid", udid}, {"platformType", "social"}};
        pairs.insert(pairs.end(), extra.begin(), extra.end());
        pairs.insert(pairs.end(), {{"mobileType", "android"}, {"gameCode", kGame}});
        return PostForm("/app/v1/member/register", pairs);
    };
    const Reply a =
        login(Register("a"), {{"platformAccount", "u1"}, {"nikename", "Ann"}, {"head", "http://h/1"}});
    ASSERT_EQ(a.Code(), "0") << a.body;
    const Reply b =
        login(Register("b"), {{"platformAccount", "u1"}, {"nikename", "Ann"}, {"head", "http://h/2"}});
    EXPECT_EQ(b.doc["content"]["kxAccount"], a.doc["content"]["kxAccount"]);
    EXPECT_EQ(b.doc["content"]["head"], "http://h/2");
    EXPECT_NE(GuestLogin(Register("a")).doc["content"]["kxAccount"], a.doc["content"]["kxAccount"])
        << "the device's guest account is its own";
    const Reply missing = login(Register("a"), {{"nikename", "Ann"}, {"head", ""}});
    EXPECT_EQ(missing.status, 400);
    EXPECT_NE(missing.Msg().find("platformAccount"), std::string::npos) << missing.Msg();
}

// Registration and login have their own pairs of counters, set in the options before Start. While
// the failure counter lasts, requests get 503; then the refusal counter gives status 200 with code
// 1; after that they are served.
TEST_P(BackendTest, InjectedFailuresComeFirstThenRefusalsThenService) {
    options.failRegister = 2;
    options.rejectRegister = 1;
    options.failLogin = 1;
    options.rejectLogin = 1;
    Start();
    const Pairs device = {
        {"imei", "d"}, {"androidId", "d"}, {"address", "d"}, {"mobileType", "android"}, {"gameCode", kGame}};
    // A malformed request does not use up an injected failure.
    EXPECT_EQ(PostForm("/app/v1/mobile/register", {{"imei", "d"}}).status, 400);
    struct Step {
        int status;
        std::string code;
    };
    // With failRegister 2 and rejectRegister 1 the five posts give 503, 503, a refusal and two
    // successes. Had the malformed post above used up a failure, only one 503 would be left.
    for (const Step& s :
         {Step{503, "503"}, Step{503, "503"}, Step{200, "1"}, Step{200, "0"}, Step{200, "0"}}) {
        const Reply r = PostForm("/app/v1/mobile/register", device);
        EXPECT_EQ(r.status, s.status) << r.body;
        EXPECT_EQ(r.Code(), s.code) << r.body;
    }
    const std::string udid = Register("d");
    for (const Step& s : {Step{503, "503"}, Step{200, "1"}, Step{200, "0"}}) {
        const Reply r = GuestLogin(udid);
        EXPECT_EQ(r.status, s.status) << r.body;
        EXPECT_EQ(r.Code(), s.code) << r.body;
    }
}

// The server's answer is bracketed by two readings of the same machine's clock, so the test needs
// no tolerance. The second half fixes the time and expects exactly that value back.
TEST_P(BackendTest, ServerTimeIsMillisecondsSince1970) {
    Start();
    using namespace std::chrono;
    const auto now = [] {
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    const auto before = now();
    const Reply r = Get(server->AccountPort(), "/app/v1/game/gettime");
    const auto after = now();
    ASSERT_EQ(r.Code(), "0") << r.body;
    ASSERT_TRUE(r.doc["content"].is_number_integer()) << r.body;
    EXPECT_GE(r.doc["content"].get<std::int64_t>(), before);
    EXPECT_LE(r.doc["content"].get<std::int64_t>(), after);

    options.fixedTime = 1700000000123;
    Start();
    EXPECT_EQ(Get(server->AccountPort(), "/app/v1/game/gettime").doc["content"], 1700000000123);
    const Reply post = PostForm("/app/v1/game/gettime", {});
    EXPECT_EQ(post.status, 405);
}

// Five uploads from three accounts give three rows, since a board holds one best score per
// account. By time: Ann 11.2 at 0 s, Bob 1E+07 at 1 s, Cat 11.2 at 2 s, Ann 5 at 3 s, Cat -3 at 4
// s. The last two change no score, but Cat's brings the name Cat 2.
TEST_P(BackendTest, RankingsOrderBestScoresAndMarkTheRequester) {
    options.fixedTime = 1700000000000;
    Start();
    const std::string ann = Account("ann"), bob = Account("bob"), cat = Account("cat");
    struct Upload {
        std::string account, name, score;
    };
    for (const Upload& u :
         {Upload{ann, "Ann", "11.2"}, Upload{bob, "Bob", "1E+07"}, Upload{cat, "Cat", "11.2"},
          Upload{ann, "Ann", "5"}, Upload{cat, "Cat 2", "-3"}}) {
        const Reply r = UploadScore(u.account, u.name, u.score);
        EXPECT_EQ(r.Code(), "0") << r.body;
        // One second between uploads, so a tie goes to who reached it first, not to the random ids.
        options.fixedTime = *options.fixedTime + 1000;
        Start();
    }
    const Reply total = Rank("total", cat);
    ASSERT_EQ(total.Code(), "0") << total.body;
    const json& c = total.doc["content"];
    EXPECT_EQ(c["type"], "total");
    EXPECT_EQ(c["count"], 3);
    ASSERT_EQ(c["list"].size(), 3u);
    // Highest first; Ann and Cat tie on 11.2 and Ann reached it first. A lower
    // upload keeps the best; names follow the latest upload.
    const std::vector<std::pair<std::string, double>> expected = {
        {"Bob", 1e7}, {"Ann", 11.2}, {"Cat 2", 11.2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Ranks count from 1 while the list index counts from 0, and players with equal scores
        // still get different ranks.
        EXPECT_EQ(c["list"][i]["rank"], i + 1);
        EXPECT_EQ(c["list"][i]["userName"], expected[i].first);
        EXPECT_DOUBLE_EQ(c["list"][i]["userScore"].get<double>(), expected[i].second);
        EXPECT_FALSE(c["list"][i].contains("kxAccount")) << "other players' account ids stay private";
    }
    EXPECT_EQ(c["self"]["rank"], 3);
    EXPECT_EQ(c["self"]["userName"], "Cat 2");
    EXPECT_EQ(Rank("total", cat, "weekly").doc["content"]["count"], 0) << "each board is its own";
    EXPECT_TRUE(Rank("total", cat, "weekly").doc["content"]["self"].is_null());
}

// The two server times lie on either side of midnight UTC. Bob's 50 from the day before must not
// hide his lower 20 on the daily board, while the total board keeps his 50. Ann has no score on
// the second day, so her own row there is null.
TEST_P(BackendTest, TodayCountsOnlyTheCurrentUtcDay) {
    constexpr std::int64_t kDay = 86400000, kMonday = 1700006400000; // 2023-11-15 00:00 UTC
    options.fixedTime = kMonday + kDay - 1;
    Start();
    const std::string ann = Account("ann"), bob = Account("bob");
    EXPECT_EQ(UploadScore(ann, "Ann", "100").Code(), "0");
    EXPECT_EQ(UploadScore(bob, "Bob", "50").Code(), "0");

    options.fixedTime = kMonday + kDay; // one millisecond later: the next day
    Start();
    EXPECT_EQ(UploadScore(bob, "Bob", "20").Code(), "0");
    const Reply today = Rank("today", ann);
    ASSERT_EQ(today.Code(), "0") << today.body;
    EXPECT_EQ(today.doc["content"]["day"], "2023-11-16");
    ASSERT_EQ(today.doc["content"]["list"].size(), 1u);
    EXPECT_EQ(today.doc["content"]["list"][0]["userName"], "Bob");
    EXPECT_EQ(today.doc["content"]["list"][0]["userScore"], 20) << "today's best, not the all-time one";
    EXPECT_TRUE(today.doc["content"]["self"].is_null());
    const Reply total = Rank("total", ann);
    ASSERT_EQ(total.doc["content"]["list"].size(), 2u);
    EXPECT_EQ(total.doc["content"]["list"][0]["userName"], "Ann");
    EXPECT_EQ(total.doc["content"]["list"][1]["userScore"], 50);
}

// An unknown account is answered with code 2001, a malformed field with status 400. Both have to
// be settled before a score is written, which the empty board near the end confirms.
TEST_P(BackendTest, ScoresAndRankingsNeedAKnownAccountAndWellFormedFields) {
    Start();
    const std::string ann = Account("ann");
    const Reply unknown = UploadScore("kxa99999999", "X", "1");
    EXPECT_EQ(unknown.Code(), "2001");
    EXPECT_EQ(unknown.Msg().find("kxa99999999"), std::string::npos) << "ids stay out of messages";
    EXPECT_EQ(Rank("today", "kxa99999999").Code(), "2001");
    EXPECT_EQ(Rank("total", Register("ann")).Code(), "2001") << "the device id is not the account id";
    struct Case {
        // The fields here stand in another order than the arguments of UploadScore, which takes
        // the board name before the head.
        const char* what;
        std::string score, head, rankName, message;
    };
    // The usual C and C++ number parsers accept nan and inf, so these need a refusal of their own.
    // 12x starts with a valid number, and 99999999999 is beyond a 32-bit integer.
    for (const Case& c :
         {Case{"text score", "abc", "1", "normal", "userScore"},
          Case{"NaN", "nan", "1", "normal", "userScore"}, Case{"infinite", "inf", "1", "normal", "userScore"},
          Case{"score with junk", "12x", "1", "normal", "userScore"},
          Case{"fractional head", "1", "1.5", "normal", "userHead"},
          Case{"huge head", "1", "99999999999", "normal", "userHead"},
          Case{"empty board", "1", "1", "", "rankName"}}) {
        const Reply r = UploadScore(ann, "Ann", c.score, c.rankName, c.head);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_NE(r.Msg().find(c.message), std::string::npos) << c.what << ": " << r.Msg();
    }
    EXPECT_EQ(Rank("total", ann).doc["content"]["count"], 0) << "no refused upload was recorded";
    const Reply noBoard = Get(server->AccountPort(), "/app/v1/rank/total", {{"kxUdid", ann}});
    EXPECT_EQ(noBoard.status, 400);
}

} // namespace
} // namespace devserver_test

namespace devserver_test {
namespace {

// One address serves two kinds of post, and a body with platformId is taken as a game
// announcement. It is kept in its own table, and no device row may appear.
TEST_P(BackendTest, AGameAnnouncementOnTheRegistrationAddressIsKeptApart) {
    Start();
    const Reply r = PostForm("/app/v1/mobile/register", {{"platformId", "1111111111"},
                                                         {"platformUrl", "market://details?id=a.b&x=1 2"},
                                                         {"platformVersion", "1.0"},
                                                         {"name", "巨人"},
                                                         {"mobileType", "android"}});
    ASSERT_EQ(r.Code(), "0") << r.body;
    EXPECT_EQ(r.doc["content"]["platformId"], "1111111111");
    EXPECT_FALSE(r.doc["content"].contains("kxUdid")) << "an announcement registers no device";
    EXPECT_EQ(Query("SELECT count(*) FROM devices"), 0) << "an announcement registers no device";
    Start();
    EXPECT_EQ(Query("SELECT count(*) FROM games"), 1);
    // The link itself contains an & and a space; sent unescaped, it would be cut off after id=a.b.
    EXPECT_EQ(Query("SELECT count(*) FROM games WHERE platform_url = 'market://details?id=a.b&x=1 2'"), 1)
        << "the link arrives whole";
    EXPECT_EQ(Query("SELECT count(*) FROM games WHERE name = '巨人'"), 1);
    EXPECT_EQ(PostForm("/app/v1/mobile/register", {{"platformId", ""}, {"mobileType", "android"}}).status,
              400);
}

} // namespace
} // namespace devserver_test

namespace devserver_test {
namespace {

// Bob reaches 50 at 0 s, Ann at 1 s, and Bob sends 50 again at 2 s. If the repeat moved his time
// to 2 s, Ann would lead, so an equal score must leave the stored time alone.
TEST_P(BackendTest, EqualScoresRankByWhoReachedThemFirst) {
    // This is midnight UTC, so all three uploads fall on one day and the daily board must give the
    // same order as the total one.
    options.fixedTime = 1700006400000;
    Start();
    const std::string ann = Account("ann"), bob = Account("bob"); // Ann has the smaller id
    EXPECT_EQ(UploadScore(bob, "Bob", "50").Code(), "0");
    options.fixedTime = *options.fixedTime + 1000;
    Start();
    EXPECT_EQ(UploadScore(ann, "Ann", "50").Code(), "0");
    options.fixedTime = *options.fixedTime + 1000;
    Start();
    EXPECT_EQ(UploadScore(bob, "Bob", "50").Code(), "0")
        << "reaching the same score again keeps the first time";
    for (const char* which : {"total", "today"}) {
        const Reply r = Rank(which, ann);
        ASSERT_EQ(r.doc["content"]["list"].size(), 2u) << which << ": " << r.body;
        EXPECT_EQ(r.doc["content"]["list"][0]["userName"], "Bob") << which;
        EXPECT_EQ(r.doc["content"]["list"][1]["userName"], "Ann") << which;
        EXPECT_EQ(r.doc["content"]["self"]["rank"], 2) << which;
    }
}

} // namespace
} // namespace devserver_test

namespace devserver_test {
namespace {
// Runs the BackendTest cases once per database, with BackendName supplying the suffix of each
// name. GoogleTest ties this to the suite and not to the file, so it also covers the BackendTest
// cases of DatabaseTest.cpp when they are linked into the same program.
INSTANTIATE_TEST_SUITE_P(Databases, BackendTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
} // namespace
} // namespace devserver_test
