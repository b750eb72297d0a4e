// Listeners and routing, request lines, restarts on the same data directory
// and start-up failures.

#include "tests/app/devserver/DevServerFixture.h"

#include <chrono>
#include <thread>

namespace devserver_test {
namespace {

// Drives DevServer objects in this process over real loopback sockets and checks statuses, bodies,
// stored state and request lines. The fixture's Start stops the current server and builds a new
// one from the options, so option changes count from the next Start, and state passes from one
// server to the next through options.dataDir. Ports are chosen by the system in most starts and
// therefore read back from the server afterwards. Stored state is checked through ordinary
// requests, through the files left in the data directory, or through Query, which opens the
// account database itself while the server runs.
TEST_F(DevServerTest, OnePortServesEveryRole) {
    WriteFile(bundles.Path() / "a.txt", "one");
    Start(devserver::DevServerPorts::Single(0));
    const int port = server->AccountPort();
    EXPECT_EQ(server->ParamsPort(), port);
    EXPECT_EQ(server->UpdatePort(), port);
    EXPECT_TRUE(IsRandomId(Register("d"), "kxd"));
    // The parameter endpoint reports success as code 1, while the account endpoints use 0.
    EXPECT_EQ(Get(port, std::string("/gameserver/app/v1/gameParam/") + kKey).doc["code"], 1);
    EXPECT_EQ(Get(port, "/gameupdate/p/resource/android/a.txt").body, "one");
    EXPECT_NE(server->StartLine().find("127.0.0.1:" + std::to_string(port)), std::string::npos);
}

// Any() gives the three roles a listener apiece. A path is answered with 200 on its own role's
// port and with 404 on another role's, so a client set to the wrong port gets a clear failure.
TEST_F(DevServerTest, SeparatePortsAnswerOnlyTheirOwnRole) {
    Start();
    const int account = server->AccountPort(), params = server->ParamsPort(), update = server->UpdatePort();
    EXPECT_NE(account, params);
    EXPECT_NE(account, update);
    EXPECT_NE(params, update);
    struct Case {
        int port;
        std::string path;
        int status;
    };
    const std::string paramsPath = std::string("/gameserver/app/v1/gameParam/") + kKey;
    // The first three cases pair a path with its own port; the other five send a path to a port of
    // another role.
    for (const Case& c :
         {Case{account, "/app/v1/game/gettime", 200}, Case{params, paramsPath, 200},
          Case{update, "/gameupdate/p/resource/android/bundle_list.json", 200},
          Case{account, paramsPath, 404}, Case{account, "/gameupdate/p/resource/android/x", 404},
          Case{params, "/app/v1/game/gettime", 404}, Case{update, "/app/v1/game/gettime", 404},
          Case{update, "/app/v1/upload/files/x", 404}}) {
        const Reply r = Get(c.port, c.path);
        EXPECT_EQ(r.status, c.status) << c.port << " " << c.path;
    }
    const std::string line = server->StartLine();
    // With system-chosen ports the start line is where a person or script learns the addresses, so
    // it must name all three.
    for (const int p : {account, params, update})
        EXPECT_NE(line.find("127.0.0.1:" + std::to_string(p)), std::string::npos) << line;
}

TEST_F(DevServerTest, UnknownPathsAndWrongMethodsGetJsonErrors) {
    Start(devserver::DevServerPorts::Single(0));
    httplib::Client c("127.0.0.1", server->AccountPort());
    struct Case {
        const char* method;
        std::string path;
        int status;
        std::string allow;
    };
    // A known path asked with the wrong method gives 405 and an Allow header naming the accepted
    // one. An unknown path gives 404 without that header, which get_header_value reports as an
    // empty string, hence the empty allow.
    for (const Case& k :
         {Case{"GET", "/", 404, ""}, Case{"GET", "/app/v1/nothing", 404, ""},
          Case{"GET", "/app/v1/mobile/register", 405, "POST"}, Case{"PUT", "/app/v1/rank/total", 405, "GET"},
          Case{"DELETE", "/gameupdate/p/resource/android/a", 405, "GET"},
          Case{"POST", "/app/v1/upload/files/x", 405, "GET"}, Case{"GET", "/app/v1/crash/report", 404, ""}}) {
        // The request is put together by hand because the method varies by case and includes PUT
        // and DELETE.
        httplib::Request req;
        req.method = k.method;
        req.path = k.path;
        auto r = c.send(req);
        ASSERT_TRUE(r) << k.method << " " << k.path;
        EXPECT_EQ(r->status, k.status) << k.method << " " << k.path;
        EXPECT_EQ(r->get_header_value("Allow"), k.allow) << k.method << " " << k.path;
        // Parsing with exceptions off yields a discarded value for a body that is not JSON;
        // value() then throws on it, so a plain-text error page fails the test too.
        const json doc = json::parse(r->body, nullptr, false);
        EXPECT_EQ(doc.value("code", 0), k.status) << r->body;
        EXPECT_FALSE(doc.value("msg", "").empty()) << r->body;
    }
    // A form body larger than any the client sends.
    const Reply big = PostRaw(server->AccountPort(), "/app/v1/mobile/register",
                              "imei=" + std::string(70000, 'a'), "application/x-www-form-urlencoded");
    // The body is 70005 bytes, five for "imei=" and 70000 for the value. The refusal must keep the
    // JSON form, and as Code() dumps the raw value, "413" without inner quotes also proves that
    // the code is a number.
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.Code(), "413");
}

TEST_F(DevServerTest, EachRequestGetsOneLineWithMethodPathAndStatus) {
    Start();
    // A line is written once its reply has gone out, so the next request may
    // be served (and logged) first: wait for each line before the next request.
    auto waitFor = [this](size_t count) {
        // Gives up after 5000 waits of a millisecond, about five seconds at least. A line that
        // does not come then fails the final comparison instead of hanging the test.
        for (int i = 0; i < 5000 && Lines().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Register("d");
    waitFor(1);
    // The query holds an id, and the expected line shows the path alone: query text must stay out
    // of the request log.
    Get(server->AccountPort(), "/app/v1/game/gettime", {{"kxUdid", "secret-ish"}});
    waitFor(2);
    // %0A decodes to a line feed. It must be logged as the four characters \x0A, or one request
    // could write two lines and forge an entry.
    Get(server->AccountPort(), "/app/v1/evil%0Aline");
    waitFor(3);
    Get(server->ParamsPort(), std::string("/gameserver/app/v1/gameParam/") + kKey);
    Stop(); // stopping waits for every line
    // The whole list is compared, so an extra, missing or reordered line fails as well. The
    // parameter key appears as ***.
    const std::vector<std::string> expected = {
        "POST /app/v1/mobile/register -> 200",
        "GET /app/v1/game/gettime -> 200",
        "GET /app/v1/evil\\x0Aline -> 404",
        "GET /gameserver/app/v1/gameParam/*** -> 200",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(DevServerTest, ARestartOnTheSameDataDirectoryCarriesOn) {
    // The fixed clock puts the upload and the later rank/today request on the same day; with the
    // real clock a run across a day change could lose the daily score.
    options.fixedTime = 1700006400000;
    Start();
    const std::string udid = Register("ann");
    const std::string account = GuestLogin(udid, "Ann").doc["content"]["kxAccount"];
    ASSERT_EQ(UploadScore(account, "Ann", "42").Code(), "0");
    Stop();

    devserver::DevServer again(options); // a new process would do the same
    ASSERT_TRUE(again.Start(devserver::DevServerPorts::Any())) << again.Error();
    server.reset();
    httplib::Client c("127.0.0.1", again.AccountPort());
    // PostForm cannot be used here: it asks the fixture's server for its port, and Stop() has
    // already reset that pointer.
    const auto post = [&](const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& pairs) {
        return ToReply(c.Post(path.c_str(), Form(pairs), "application/x-www-form-urlencoded"));
    };
    // These are the same field values that Register("ann") sent, so the stored device must be
    // found again instead of a second one being made.
    EXPECT_EQ(post("/app/v1/mobile/register", {{"imei", "ann"},
                                               {"androidId", "ann"},
                                               {"address", "ann"},
                                               {"mobileType", "android"},
                                               {"gameCode", kGame}})
                  .doc["content"]["kxUdid"],
              udid);
    EXPECT_EQ(post("/app/v1/member/register", {{"kxUdid", udid},
                                               {"platformType", "guest"},
                                               {"nikename", "Ann"},
                                               {"mobileType", "android"},
                                               {"gameCode", kGame}})
                  .doc["content"]["kxAccount"],
              account);
    // The score was uploaded as the text "42" and comes back as a number. Finding it in today's
    // ranking shows that the daily score, too, is kept on disk.
    const Reply today = ToReply(c.Get(
        ("/app/v1/rank/today?" +
         Form({{"kxUdid", account}, {"rankName", "normal"}, {"mobileType", "android"}, {"gameCode", kGame}}))
            .c_str()));
    EXPECT_EQ(today.doc["content"]["self"]["userScore"], 42) << today.body;
    const std::string bob = post("/app/v1/mobile/register", {{"imei", "bob"},
                                                             {"androidId", "bob"},
                                                             {"address", "bob"},
                                                             {"mobileType", "android"},
                                                             {"gameCode", kGame}})
                                .doc["content"]["kxUdid"];
    EXPECT_TRUE(IsRandomId(bob, "kxd")) << bob;
    EXPECT_NE(bob, udid) << "a new device gets an id of its own";
}

TEST_F(DevServerTest, AnUnreadableAccountsFileIsMovedAsideNotOverwritten) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The first text is cut off in the middle of a value. The second is valid JSON, but nextDevice
    // is a string where the importable file in the ranking test below has a number.
    for (const Case& c :
         {Case{"not JSON", "{\"devices\": [tr"},
          Case{"wrong layout", R"({"nextDevice":"one","devices":[],"accounts":[],"scores":[]})"}}) {
        SCOPED_TRACE(c.what);
        // Removes the database left by the previous case, so this start finds nothing but the bad
        // accounts.json.
        std::filesystem::remove_all(options.dataDir);
        WriteFile(options.dataDir / "accounts.json", c.text);
        // Drops what earlier starts logged; otherwise the error from the first case would satisfy
        // the check in the second.
        log->Clear();
        Start();
        EXPECT_EQ(ReadFile(options.dataDir / "accounts.json.broken"), c.text);
        EXPECT_TRUE(log->Contains("accounts.json.broken", platform::LogLevel::Error));
        const std::string id = Register("d");
        // The one row is the device registered just above, so nothing was taken over from the bad
        // file.
        EXPECT_EQ(Query("SELECT count(*) FROM devices"), 1) << "it started empty";
        Start();
        EXPECT_EQ(Register("d"), id) << "the new database is readable";
    }
}

TEST_F(DevServerTest, ABusyPortFailsTheStartAndLeavesNothingRunning) {
    Start();
    const int busy = server->AccountPort();
    devserver::DevServer second(options);
    // One listener is given the taken port and the others are left to the system. The failure has
    // to name the address, and afterwards the object must report that it is not running and has
    // account port 0.
    EXPECT_FALSE(second.Start({0, 0, busy, false}));
    EXPECT_NE(second.Error().find("127.0.0.1:" + std::to_string(busy)), std::string::npos) << second.Error();
    EXPECT_FALSE(second.Running());
    EXPECT_EQ(second.AccountPort(), 0);
    EXPECT_EQ(Get(busy, "/app/v1/game/gettime").Code(), "0") << "the first server is untouched";

    // The same object may be started again after a failure. 70000 lies above 65535, the highest
    // TCP port, and the message must name the number.
    EXPECT_FALSE(second.Start({70000, 0, 0, false}));
    EXPECT_NE(second.Error().find("70000"), std::string::npos);
    // Stopping a server that did not start, even twice, must do no harm.
    second.Stop();
    second.Stop();
}

// Reuses one object for three rounds, whereas the fixture's Start builds a new one. The client is
// made inside the loop because the port may differ from round to round.
TEST_F(DevServerTest, StartAfterStopServesAgain) {
    devserver::DevServer s(options);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(s.Start(devserver::DevServerPorts::Any())) << s.Error();
        httplib::Client c("127.0.0.1", s.AccountPort());
        auto r = c.Get("/app/v1/game/gettime");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        s.Stop();
        EXPECT_FALSE(s.Running());
    }
}

} // namespace
} // namespace devserver_test

namespace devserver_test {
namespace {

TEST_F(DevServerTest, AChangeThatCannotBeSavedIsNotMade) {
    Start();
    const std::string ann = Account("ann");
    // Account() has already registered this device, so this call only fetches its id for the
    // comparison further down.
    const std::string annDevice = Register("ann");
    // Triggers that refuse every new device and score stand for a database that cannot be written.
    Query(
        "CREATE TRIGGER refuse_devices BEFORE INSERT ON devices BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // Creating a trigger returns no row, so Query yields -1 here and the result is ignored; a
    // statement that fails is reported by the checks inside Query.
    Query("CREATE TRIGGER refuse_scores BEFORE INSERT ON scores BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const Reply reg = PostForm("/app/v1/mobile/register", {{"imei", "bob"},
                                                           {"androidId", "bob"},
                                                           {"address", "bob"},
                                                           {"mobileType", "android"},
                                                           {"gameCode", kGame}});
    EXPECT_EQ(reg.status, 500);
    EXPECT_NE(reg.Msg().find("could not be saved"), std::string::npos) << reg.body;
    // The text raised by the trigger must reach the client, so the reply tells the cause as well
    // as the fact that nothing was saved.
    EXPECT_NE(reg.Msg().find("disk full"), std::string::npos) << reg.body;
    EXPECT_EQ(UploadScore(ann, "Ann", "5").status, 500);
    // The triggers fire on INSERT only, so a known device must be answered from its stored row
    // without a new one being written.
    EXPECT_EQ(Register("ann"), annDevice) << "reading still works";

    Query("DROP TRIGGER refuse_devices");
    Query("DROP TRIGGER refuse_scores");
    // Only ann's row is left. Had bob been kept in spite of the 500, the count would be 2.
    EXPECT_EQ(Query("SELECT count(*) FROM devices"), 1) << "the failed registration left no device";
    EXPECT_EQ(Rank("total", ann).doc["content"]["count"], 0) << "the failed upload left no score";
    // With the triggers gone the refused device registers normally, and the restart shows that its
    // id was really stored.
    const std::string bob = Register("bob");
    Start();
    EXPECT_EQ(Register("bob"), bob);

    // The same for an upload whose folder cannot be made.
    WriteFile(options.dataDir / "uploads", "a file in the way");
    // The multipart body is written by hand. The boundary B in the content type below must match
    // the --B that opens the part and the --B-- that ends the body.
    const std::string body =
        "--B\r\nContent-Disposition:form-data;name=\"file\";filename=\"a.jpg\"\r\n\r\nx\r\n--B--\r\n";
    const Reply up =
        PostRaw(server->AccountPort(), "/app/v1/upload/image", body, "multipart/form-data;boundary=B");
    EXPECT_EQ(up.status, 500) << up.body;
    EXPECT_EQ(ReadFile(options.dataDir / "uploads"), "a file in the way");
}

TEST_F(DevServerTest, ARankingListsTheFirstHundredAndStillPlacesTheRequester) {
    // 101 players on the board, written straight into the state file (its layout is kept across
    // versions, so a hand-made file is a fair way to fill a board quickly).
    json state = {{"format", 1},
                  {"nextDevice", 102},
                  {"nextAccount", 102},
                  {"devices", json::array()},
                  {"accounts", json::array()},
                  {"scores", json::array()}};
    // Player i scores 1000 - i, so rank equals i: player 1 has 999, player 100 has 900 and player
    // 101 has 899, just outside the list.
    for (int i = 1; i <= 101; ++i) {
        char id[16];
        // Eight digits with leading zeros turn 101 into 00000101, which gives the account id
        // kxa00000101 used in the request below.
        std::snprintf(id, sizeof id, "%08d", i);
        state["devices"].push_back({{"kxUdid", std::string("kxd") + id},
                                    {"gameCode", kGame},
                                    {"mobileType", "android"},
                                    {"imei", id},
                                    {"androidId", id},
                                    {"address", id},
                                    {"registeredAt", 0}});
        // A guest account is tied to its device by carrying the device's kxUdid as
        // platformAccount, so both loops of ids must stay in step.
        state["accounts"].push_back({{"kxAccount", std::string("kxa") + id},
                                     {"platformType", "guest"},
                                     {"platformAccount", std::string("kxd") + id},
                                     {"kxUdid", std::string("kxd") + id},
                                     {"nikename", ""},
                                     {"head", ""},
                                     {"lastLoginAt", 0}});
        state["scores"].push_back({{"gameCode", kGame},
                                   {"rankName", "normal"},
                                   {"kxAccount", std::string("kxa") + id},
                                   {"userName", "P" + std::to_string(i)},
                                   {"userHead", 1},
                                   {"best", 1000 - i},
                                   {"bestAt", i},
                                   {"day", 0},
                                   {"dayBest", 1000 - i},
                                   {"dayBestAt", i}});
    }
    WriteFile(options.dataDir / "accounts.json", state.dump());
    Start();
    EXPECT_FALSE(std::filesystem::exists(options.dataDir / "accounts.json")) << "imported once";
    EXPECT_EQ(ReadFile(options.dataDir / "accounts.json.bak"), state.dump()) << "kept as a backup";
    const Reply r = Rank("total", "kxa00000101");
    const json& c = r.doc["content"];
    // The count covers the whole board of 101 although the list stops at 100 entries. The
    // requester's own place, 101, therefore has to come from self.
    EXPECT_EQ(c["count"], 101) << r.body.substr(0, 200);
    ASSERT_EQ(c["list"].size(), 100u);
    EXPECT_EQ(c["list"][0]["userScore"], 999);
    EXPECT_EQ(c["list"][99]["userScore"], 900);
    EXPECT_EQ(c["self"]["rank"], 101);
    EXPECT_EQ(c["self"]["userScore"], 899);
    // A device made after the import gets a random id, not the next number after the file's
    // kxd00000101.
    EXPECT_TRUE(IsRandomId(Register("new"), "kxd"));
    // 101 imported devices and the one just registered.
    EXPECT_EQ(Query("SELECT count(*) FROM devices"), 102);
}

} // namespace
} // namespace devserver_test
