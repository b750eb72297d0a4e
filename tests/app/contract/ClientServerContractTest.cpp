// The contract between the game's service client and the reference server:
// the real client (account, ranking, server time, parameters, upload, bundle
// update) talks to the real giants-devserver started in-process on ports the
// system chooses, once with its SQLite database and once with a database on
// a throw-away PostgreSQL server. Nothing between them is written by hand, so
// a change of either side's wire form breaks these tests.

#include "app/giants-devserver/DevServer.h"
#include "app/giants-devserver/SqlDatabase.h"
#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "platform/settings/SettingsStore.h"
#include "services/account/SDKService.h"
#include "services/bundles/SDKBundleUpdate.h"
#include "services/params/KXParamManager.h"
#include "tests/app/devserver/TestPostgres.h"
#include "tests/services/account/ServiceTestWorld.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Runs the client's service calls against a live server and checks both ends: the answer the
// client receives, and the rows or files left on the other side. A test first adjusts the options,
// then calls StartServer, which starts the server and writes its addresses into SDKData for the
// client, and only then makes calls. Replies arrive asynchronously, so Answer records them while
// Wait steps the world until one is there. Every test runs once per Backend, and only SetUp and
// DevicesWithId treat the two differently.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parent folders are created first, so nested names such as ui/b.txt work. The temporary stream
// closes at the end of the statement, so the file is complete when Put returns.
void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// One answer of a client call.
struct Answer {
    // Tells "no answer yet" from "answered with a failure", since ok is false in both cases.
    int calls = 0;
    bool ok = false;
    std::string text;
    // The callback holds a pointer to this Answer, which therefore has to stay in place until the
    // reply has come.
    SDKService::Back Fn() {
        return [this](bool success, const std::string& t) {
            ++calls;
            ok = success;
            text = t;
        };
    }
};

enum class Backend { Sqlite, Postgres };

// gtest finds this by argument lookup and prints the name, not the raw value, in its messages.
void PrintTo(Backend b, std::ostream* os) {
    *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

class ContractTest : public testing_support::ServiceTestWorld, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        // SQLite needs no preparation: options.database stays empty, and the data is then in
        // accounts.sqlite in the state folder.
        if (GetParam() != Backend::Postgres) return;
        std::string why;
        testing_support::TestPostgres* pg = testing_support::TestPostgres::Shared(why);
        // No PostgreSQL at hand skips the test, but a server that is there and cannot provide a
        // database is a failure. The database is new for each test, so counts and rankings start
        // from nothing although the server is shared.
        if (!pg) GTEST_SKIP() << why;
        options.database = pg->NewDatabase(why);
        ASSERT_FALSE(options.database.empty()) << why;
    }

    /// How many devices the server's database holds under `kxUdid`.
    std::int64_t DevicesWithId(const std::string& kxUdid) {
        std::string error;
        // Opens a connection of its own beside the running server's, so the count shows what was
        // really stored and not what the server says. An empty options.database selects the same
        // SQLite file the server uses.
        auto db = devserver::SqlDatabase::Open(
            options.database.empty() ? (state.Path() / "accounts.sqlite").string() : options.database, error);
        if (!db) {
            ADD_FAILURE() << error;
            return -1;
        }
        // Stays -1 if the query fails, a number no real count can equal.
        std::int64_t n = -1;
        EXPECT_TRUE(db->Transaction(
            false,
            [&](devserver::SqlSession& s, std::string& err) {
                devserver::SqlRows rows;
                if (!s.Exec("SELECT count(*) FROM devices WHERE kx_udid = $1", {kxUdid}, &rows, err))
                    return false;
                n = rows.at(0).Int(0);
                return true;
            },
            error))
            << error;
        return n;
    }

    static constexpr std::int64_t kNow = 1766000000000; // the server's fixed clock, ms

    // Only fills in options; the server is built from them in StartServer. This leaves SetUp room
    // to choose the database and a test to add its own, such as paramsFile.
    ContractTest() {
        options.dataDir = state.Path();
        options.bundleDir = bundles.Path();
        options.fixedTime = kNow;
        options.requestLog = [](const std::string&) {};
    }
    ~ContractTest() override {
        // Replies still on their way are dropped once the world goes; the
        // server stops after the client's workers are done.
        EXPECT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(30)));
        // There is no server if SetUp skipped or failed before the test could start one.
        if (server) server->Stop();
    }

    void StartServer() {
        server = std::make_unique<devserver::DevServer>(options);
        ASSERT_TRUE(server->Start(devserver::DevServerPorts::Any())) << server->Error();
        const std::string host = "http://127.0.0.1:";
        // The ports are known only after Start, so the addresses are set here. Starting from the
        // current data keeps its other fields. UPDATE_SERVER ends in a slash, unlike the other
        // two.
        SDKData d = SDKData::Get();
        d.ACCOUNT_SERVER = host + std::to_string(server->AccountPort());
        d.PARAMS_SERVER = host + std::to_string(server->ParamsPort());
        d.UPDATE_SERVER = host + std::to_string(server->UpdatePort()) + "/";
        d.UPDATE_PRODUCT = "prod";
        SDKData::Set(d);
    }
    SDKService& Service() { return *SDKService::Instance(); }
    // Any answer ends the wait, a failed one too, so callers check ok separately. False means that
    // none came.
    bool Wait(const Answer& a) {
        return StepUntil([&] { return a.calls > 0; });
    }
    /// Registers and logs in as a guest through the client.
    void SignIn() {
        Answer reg, login;
        // The login is sent only after registration has been answered, so the two cannot overtake
        // each other.
        Service().startRegister(reg.Fn());
        ASSERT_TRUE(Wait(reg));
        ASSERT_TRUE(reg.ok) << reg.text;
        Service().loginWithGuest(login.Fn());
        ASSERT_TRUE(Wait(login));
        ASSERT_TRUE(login.ok) << login.text;
    }

    // Members are destroyed in reverse order, so the server goes before the folders it works in.
    // Keep the folders declared first.
    TempDir state, bundles;
    devserver::DevServerOptions options;
    std::unique_ptr<devserver::DevServer> server;
};

TEST_P(ContractTest, RegistrationAndGuestLoginKeepTheServersId) {
    StartServer();
    SignIn();
    // This is the id the client saved in its own settings. The test then asks the server's
    // database for that very id.
    const std::string udid = platform::SettingsStore::Current().GetString(SDKService::kUdidKey);
    EXPECT_FALSE(udid.empty());
    // The server knows the device under the id the client kept.
    EXPECT_EQ(DevicesWithId(udid), 1);
}

TEST_P(ContractTest, AnUploadedScoreComesBackInBothRankingsAndTheServerTimeIsTheServers) {
    StartServer();
    SignIn();
    Service().uploadRankInfo("DEBUG", 1, 11.2f, "normal");
    // The upload is fire-and-forget: let it arrive before asking.
    ASSERT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(30)));
    StepFor(3);
    Answer today;
    Service().TodayRank(today.Fn(), "normal");
    ASSERT_TRUE(Wait(today));
    EXPECT_NE(today.text.find("DEBUG"), std::string::npos) << today.text;
    EXPECT_TRUE(today.ok) << today.text;
    // 11.2f widened to a double is about 11.1999998, so finding "11.2" also shows that the score
    // is not listed with those stray digits.
    EXPECT_NE(today.text.find("11.2"), std::string::npos) << today.text;

    Answer total;
    Service().TotalRank(total.Fn(), "normal");
    ASSERT_TRUE(Wait(total));
    EXPECT_TRUE(total.ok) << total.text;
    EXPECT_NE(total.text.find("DEBUG"), std::string::npos) << total.text;

    Answer time;
    Service().getServerTime(time.Fn());
    ASSERT_TRUE(Wait(time));
    EXPECT_TRUE(time.ok) << time.text;
    // With the clock fixed, the expected text is known in advance: 1766000000000 ms divided by
    // 1000 gives 1766000000.
    EXPECT_NE(time.text.find(std::to_string(kNow / 1000)), std::string::npos) << time.text;
}

TEST_P(ContractTest, ParametersSeededOnTheServerReachTheClient) {
    Put(state.Path() / "seed.json", R"({"ZYVersion":"7","InterCount":"3","提示":"中文"})");
    // Has to be set before StartServer, which hands the options to the server. The last seeded
    // entry has a Chinese key and value, so text outside ASCII is checked on the way as well.
    options.paramsFile = state.Path() / "seed.json";
    StartServer();
    KXParamManager& params = *KXParamManager::Instance();
    ASSERT_TRUE(StepUntil([&] { return params.Loaded(); }));
    EXPECT_EQ(params.GetParam("ZYVersion", "none"), "7");
    // The seed holds "3" as a string and the client turns it into a number. The default of -1
    // would show that the entry had not arrived.
    EXPECT_EQ(params.GetParam_Int("InterCount", -1), 3);
    EXPECT_EQ(params.GetParam("提示", ""), "中文");
    EXPECT_EQ(params.GetParam("Missing", "fallback"), "fallback");
}

TEST_P(ContractTest, TheConsolesTestImageIsStoredByTheServerUnderItsName) {
    StartServer();
    const fs::path image = fs::path(GIANTS_SOURCE_ASSETS) / "console" / "aaaa.jpg";
    ASSERT_TRUE(fs::exists(image));
    std::string reply;
    bool done = false;
    HttpUtils::AsyncUploadFile("http://127.0.0.1:" + std::to_string(server->AccountPort()) +
                                   "/app/v1/upload/image",
                               image.string(), "aaaa.jpg", [&](const std::string& text) {
                                   reply = text;
                                   done = true;
                               });
    // The callback writes to reply and done by reference, so the upload must be over before these
    // locals go away.
    ASSERT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(30)));
    ASSERT_TRUE(done);
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object.
    // The check below then fails and shows the raw reply.
    const auto doc = nlohmann::json::parse(reply, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << reply;
    EXPECT_EQ(doc["code"], 0) << reply;
    const std::string stored = doc["content"].value("fileName", "");
    // The server puts a six-digit number before the name that was sent, 000001 for the first
    // upload.
    EXPECT_EQ(stored, "000001-aaaa.jpg");
    EXPECT_EQ(Slurp(state.Path() / "uploads" / stored), Slurp(image));
}

TEST_P(ContractTest, ABundleUpdateFetchesWhatTheServerPublishesThenFindsNothingToDo) {
    // One file lies at the top and one in a subfolder, so the update also has to recreate the
    // folder.
    Put(bundles.Path() / "a.txt", "alpha");
    Put(bundles.Path() / "ui" / "b.txt", "beta");
    StartServer();
    struct Outcome {
        int calls = 0;
        bool ok = false;
        std::string text;
    } outcome;
    auto run = [&](SDKBundleUpdate& updater) {
        updater.startLoadBoundle([&](bool ok, std::string text) {
            ++outcome.calls;
            outcome.ok = ok;
            outcome.text = std::move(text);
        });
        Step();
        // The end is read from IsUpdating and not from outcome.calls, because a run that finds
        // nothing new never calls back. Waiting for a call would hang the second run below until
        // it timed out.
        return StepUntil([&] { return !updater.IsUpdating(); });
    };
    SDKBundleUpdate& updater = world->CreateObject("Updater").AddComponent<SDKBundleUpdate>();
    ASSERT_TRUE(run(updater));
    // One report covers the whole update, not one for each file.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok) << outcome.text;
    const fs::path res = dataDir.Path() / "res";
    EXPECT_EQ(Slurp(res / "a.txt"), "alpha");
    EXPECT_EQ(Slurp(res / "ui" / "b.txt"), "beta");
    EXPECT_EQ(updater.LoadRes("ui/b.txt"), "beta");
    // The local version file now matches the server's list.
    const auto local = nlohmann::json::parse(Slurp(res / "bundle_list"), nullptr, false);
    ASSERT_TRUE(local.is_object());
    EXPECT_TRUE(local["resource"].contains("a.txt"));

    // Cleared because the first run left calls at 1; otherwise the check for 0 could not hold.
    outcome = {};
    ASSERT_TRUE(run(updater));
    EXPECT_EQ(outcome.calls, 0) << "nothing changed, so nothing is reported: " << outcome.text;
}

} // namespace

// Each TEST_P above becomes two tests, one for each value.
INSTANTIATE_TEST_SUITE_P(Databases, ContractTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             // Ends the test's name, as in Databases/ContractTest.<test>/Sqlite.
                             // gtest allows only letters, digits and underscores here, and the
                             // names must differ.
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });
