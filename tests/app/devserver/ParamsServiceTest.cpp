// The parameter endpoint: its reply, the seed file's forms, keys, persistence.

#include "tests/app/devserver/DevServerFixture.h"

#include <chrono>
#include <thread>

namespace devserver_test {
namespace {

using Units = std::vector<std::pair<std::string, std::string>>;

// Asks the parameter endpoint for its list and checks how seed files are read, stored, replaced
// and refused. Seed writes a file and points the options at it, which takes effect at the next
// Start; Params then sends the request, and ListOf checks the shape of the reply and reduces it to
// ordered pairs. Without a seed file a start serves the set stored in the data directory, so the
// tests about restarts clear options.paramsFile first.
class ParamsTest : public DevServerTest {
protected:
    Reply Params(const std::string& key = kKey) {
        return Get(server->ParamsPort(), "/gameserver/app/v1/gameParam/" + key);
    }
    /// The list as (name, value) pairs, after checking the reply's shape.
    Units ListOf(const Reply& r) {
        std::vector<std::pair<std::string, std::string>> out;
        EXPECT_EQ(r.status, 200) << r.body;
        // Reading a member by name from a constant value that is not an object is an error in the
        // JSON library, so a bad reply ends here with the failure already recorded if its status
        // was not 200.
        if (!r.doc.is_object()) return out;
        EXPECT_EQ(r.doc["code"], 1);
        EXPECT_TRUE(r.doc["message"].is_string());
        EXPECT_EQ(r.doc["dataCount"], r.doc["dataList"].size());
        for (const auto& u : r.doc["dataList"]) {
            // The remark must be a string even for a unit whose seed gave none, such as InterCount
            // below.
            EXPECT_TRUE(u["name"].is_string() && u["value"].is_string() && u["remark"].is_string())
                << u.dump();
            out.emplace_back(u["name"], u["value"]);
        }
        return out;
    }
    void Seed(const std::string& text) {
        WriteFile(data.Path() / "seed.json", text);
        options.paramsFile = data.Path() / "seed.json";
    }
};

TEST_F(ParamsTest, NothingConfiguredIsCodeOneWithAnEmptyList) {
    Start();
    const Reply r = Params();
    // The body is compared as text, so the order of the members and the message wording are part
    // of the check.
    EXPECT_EQ(r.body, R"({"code":1,"dataCount":0,"message":"no parameters configured","dataList":[]})");
}

TEST_F(ParamsTest, SeedFormsAllServeTheirListInOrder) {
    struct Case {
        const char* what;
        std::string seed;
        // What kKey gets, and what a key not named in the seed gets. The second is the "*" list
        // when there is one, and otherwise empty.
        Units forKey, forOtherKey;
    };
    const std::string other = "ffffffffffffffffffffffffffffffff";
    const std::vector<Case> cases = {
        {"list of units, duplicates kept",
         R"([{"name":"ShowBanner","value":"1","remark":"on"},{"name":"InterCount","value":"3"},{"name":"ShowBanner","value":"0"}])",
         {{"ShowBanner", "1"}, {"InterCount", "3"}, {"ShowBanner", "0"}},
         {{"ShowBanner", "1"}, {"InterCount", "3"}, {"ShowBanner", "0"}}},
        {"names and values",
         R"({"ZYVersion":"2","提示":"中文"})",
         {{"ZYVersion", "2"}, {"提示", "中文"}},
         {{"ZYVersion", "2"}, {"提示", "中文"}}},
        {"per key with a default",
         std::string(R"({"*":{"A":"default"},")") + kKey + R"(":[{"name":"A","value":"mine"}]})",
         {{"A", "mine"}},
         {{"A", "default"}}},
        {"per key without a default", std::string(R"({")") + kKey + R"(":{"A":"1"}})", {{"A", "1"}}, {}},
    };
    // The cases share one data directory. This works because a seed replaces the stored set
    // instead of adding to it; otherwise ShowBanner from the first case would turn up in the
    // second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seed(c.seed);
        Start();
        EXPECT_EQ(ListOf(Params()), c.forKey);
        EXPECT_EQ(ListOf(Params(other)), c.forOtherKey);
    }
}

TEST_F(ParamsTest, SeededParametersOutliveARestartWithoutTheFile) {
    Seed(R"({"ShowBanner":"1"})");
    Start();
    // With the option cleared and the file deleted, the next start can take the set only from the
    // data directory.
    options.paramsFile.clear();
    std::filesystem::remove(data.Path() / "seed.json");
    Start();
    EXPECT_EQ(ListOf(Params()), (Units{{"ShowBanner", "1"}}));
    // An empty list is still a seed: it clears the stored set, unlike having no seed file, which
    // keeps it.
    Seed("[]");
    Start();
    EXPECT_TRUE(ListOf(Params()).empty()) << "a new seed replaces the stored set";
}

TEST_F(ParamsTest, ABadSeedFileStopsTheStartAndKeepsTheStoredSet) {
    Seed(R"({"Keep":"me"})");
    Start();
    // Only the stored copy of Keep is needed from here on, and the servers below use the same data
    // directory.
    Stop();
    struct Case {
        const char* what;
        std::string seed, message;
    };
    // Each message is the part of the error that tells the user what to correct; for text that is
    // not JSON, that is the name of the file.
    for (const Case& c :
         {Case{"not JSON", "{oops", "seed.json"}, Case{"number value", R"({"A":1})", "must be a string"},
          Case{"unit without value", R"([{"name":"A"}])", "needs both"},
          Case{"empty name", R"([{"name":"","value":"1"}])", "name is empty"},
          Case{"a bare string", R"("A")", "must be a list"}}) {
        Seed(c.seed);
        // A separate object is used because the fixture's Start asserts success.
        devserver::DevServer s(options);
        EXPECT_FALSE(s.Start(devserver::DevServerPorts::Any())) << c.what;
        EXPECT_NE(s.Error().find(c.message), std::string::npos) << c.what << ": " << s.Error();
        EXPECT_FALSE(s.Running());
    }
    options.paramsFile.clear();
    Start();
    // Five refused seeds later the first set is still served, so a seed must be checked in full
    // before it replaces anything.
    EXPECT_EQ(ListOf(Params()), (Units{{"Keep", "me"}}));
}

TEST_F(ParamsTest, MalformedKeysAre400AndTheKeyIsNeverLogged) {
    Start();
    // A key is exactly 32 lower-case hex digits. The list tries none, 4, upper case, a further
    // path part, and 33 digits.
    for (const std::string& key :
         std::vector<std::string>{"", "0123", "0123456789ABCDEF0123456789ABCDEF", std::string(kKey) + "/x",
                                  std::string(kKey) + "0"}) {
        const Reply r = Params(key);
        EXPECT_EQ(r.status, 400) << "key \"" << key << "\"";
        EXPECT_EQ(r.Code(), "400");
        EXPECT_FALSE(r.Msg().empty());
    }
    EXPECT_EQ(Params().status, 200);
    // Without the final slash the path still belongs to this endpoint, so the answer is 400 for a
    // missing key, not 404.
    EXPECT_EQ(Get(server->ParamsPort(), "/gameserver/app/v1/gameParam").status, 400);
    httplib::Client c("127.0.0.1", server->ParamsPort());
    EXPECT_EQ(c.Post((std::string("/gameserver/app/v1/gameParam/") + kKey).c_str(), "", "text/plain")->status,
              405);
    // The access line is written after the reply went out: wait for it (bounded).
    const std::string last = "POST /gameserver/app/v1/gameParam/*** -> 405";
    // Waits for the last request's line, for at least about five seconds in total, before the log
    // is examined.
    for (int i = 0; i < 1000 && (Lines().empty() || Lines().back() != last); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Searches for the first 16 digits only, so a line holding just half of the key, or the key
    // with something added, is caught too.
    for (const std::string& line : Lines())
        EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;
    EXPECT_EQ(Lines().back(), last);
}

TEST_F(ParamsTest, ABrokenStoredSetIsMovedAsideAndTheServerStartsEmpty) {
    Start();
    Stop();
    WriteFile(options.dataDir / "params.json", "{not json");
    Start();
    // A damaged stored set does not stop the start, unlike a bad seed file: the server goes on
    // with an empty list, keeps the old text under another name and logs an error.
    EXPECT_TRUE(ListOf(Params()).empty());
    EXPECT_EQ(ReadFile(options.dataDir / "params.json.broken"), "{not json");
    EXPECT_TRUE(log->Contains("params.json", platform::LogLevel::Error));
}

} // namespace
} // namespace devserver_test
