// `giants-sdk bundles update` killed with SIGKILL at a random moment while it
// fetches many small files from the reference server (in this process, on
// loopback). Each run starts from the same old set: most files in their old
// content, a few missing, the old local version file. After each kill every
// resource file is wholly old or wholly new (or still missing), and the local
// version file matches them: it is whole, it names each file with its old
// token or its new one, a new token only for a file that holds the new
// content, and once it carries the server's version every file is new.
// A file whose content is new while the list still has its old token is
// fetched again by the next update; that is allowed. A kill between a
// temporary file's creation and its rename leaves that file behind; the next
// update removes the ones whose writer has gone.

#include "tests/app/crash/KilledChild.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"

#include "app/giants-devserver/DevServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kFiles = 24;    // published files (an update fetches one a frame)
constexpr int kOldFiles = 20; // of which the old set holds the first 20

std::string Name(int i) {
    return (i % 3 == 0 ? "ui/f" : "f") + std::to_string(i) + ".txt";
}
std::string NewContent(int i) {
    return "new " + std::to_string(i) + " " + std::string(1500, 'N');
}
std::string OldContent(int i) {
    return "old " + std::to_string(i) + " " + std::string(900, 'o');
}

void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class BundleUpdateCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kFiles; ++i)
            Put(bundles.Path() / Name(i), NewContent(i));
        devserver::DevServerOptions options;
        options.dataDir = state.Path();
        options.bundleDir = bundles.Path();
        options.requestLog = [](const std::string&) {};
        server = std::make_unique<devserver::DevServer>(options);
        ASSERT_TRUE(server->Start(devserver::DevServerPorts::Any())) << server->Error();
        const std::string host = "http://127.0.0.1:";
        env = {{"GIANTS_ACCOUNT_SERVER", host + std::to_string(server->AccountPort())},
               {"GIANTS_PARAMS_SERVER", host + std::to_string(server->ParamsPort())},
               {"GIANTS_UPDATE_SERVER", host + std::to_string(server->UpdatePort()) + "/"},
               {"GIANTS_UPDATE_PRODUCT", "prod"},
               {"GIANTS_AUDIO", "silent"},
               {"HOME", (home.Path() / "home").string()},
               {"XDG_DATA_HOME", (home.Path() / "xdg").string()}};
    }
    void TearDown() override {
        if (server) server->Stop();
    }

    /// The old set in `data`/res: the first kOldFiles files in their old
    /// content and the version file naming them with old tokens.
    static void PutOldSet(const fs::path& data) {
        std::error_code ec;
        fs::remove_all(data / "res", ec);
        json list = {{"version", "0"}, {"id", 0}, {"resource", json::object()}};
        for (int i = 0; i < kOldFiles; ++i) {
            Put(data / "res" / Name(i), OldContent(i));
            list["resource"][Name(i)] = "old-" + std::to_string(i);
        }
        Put(data / "res" / "bundle_list", list.dump());
    }

    std::vector<std::string> Args(const fs::path& data) const {
        return {"--data-dir", data.string(), "--timeout", "30", "bundles", "update"};
    }

    testing_support::TempDir state, bundles, home, scratch, reference, data;
    std::unique_ptr<devserver::DevServer> server;
    std::map<std::string, std::string> env;
};

TEST_F(BundleUpdateCrashTest, EachFileIsWhollyOldOrNewAndTheVersionFileMatchesThemAfterAKill) {
    // One whole update first: the new tokens and version, and how long an update takes.
    PutOldSet(reference.Path());
    testing_support::ChildOptions whole{env, {"DISPLAY", "WAYLAND_DISPLAY"}, ""};
    const auto began = std::chrono::steady_clock::now();
    const auto full =
        testing_support::RunChild(GIANTS_SDK_BINARY, Args(reference.Path()), scratch.Path(), whole);
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_EQ(full.code, 0) << full.out << full.err;
    const json newList =
        json::parse(testing_support::ReadAll(reference.Path() / "res" / "bundle_list"), nullptr, false);
    ASSERT_TRUE(newList.is_object() && newList.contains("resource") && newList["resource"].is_object())
        << newList;
    ASSERT_EQ(newList["resource"].size(), static_cast<std::size_t>(kFiles)) << newList;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(testing_support::ReadAll(reference.Path() / "res" / Name(i)), NewContent(i)) << Name(i);
    const json newVersion = newList.value("version", json());

    const std::uint32_t seed = crash_testing::KillSeed();
    // Fewer kills under AddressSanitizer, where each update takes several times longer.
    const int runs = crash_testing::KillRuns(100, 30);
    const auto window = std::chrono::duration_cast<std::chrono::microseconds>(took) * 11 / 10;
    std::printf("bundle update: %d kills within %lld ms (a whole update took %lld ms), seed %u "
                "(GIANTS_CRASH_SEED=%u replays the moments)\n",
                runs, static_cast<long long>(window.count() / 1000),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                seed, seed);
    SCOPED_TRACE("GIANTS_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delayUs(0, window.count());

    int midUpdate = 0, leftTemp = 0;
    for (int r = 0; r < runs; ++r) {
        PutOldSet(data.Path());
        const long long delay = delayUs(random);
        SCOPED_TRACE("run " + std::to_string(r) + ", killed after " + std::to_string(delay) + " us");
        const auto run =
            crash_testing::RunAndKill(GIANTS_SDK_BINARY, Args(data.Path()), scratch.Path(),
                                      std::chrono::microseconds(delay), env, {"DISPLAY", "WAYLAND_DISPLAY"});
        if (!run.killed) {
            EXPECT_EQ(run.code, 0) << run.out << run.err;
        }

        const fs::path res = data.Path() / "res";
        const json list = json::parse(testing_support::ReadAll(res / "bundle_list"), nullptr, false);
        ASSERT_TRUE(list.is_object() && list.contains("resource") && list["resource"].is_object())
            << "the local version file is not whole: " << testing_support::ReadAll(res / "bundle_list");
        int fresh = 0;
        for (int i = 0; i < kFiles; ++i) {
            const fs::path file = res / Name(i);
            const bool exists = fs::exists(file);
            const std::string content = exists ? testing_support::ReadAll(file) : std::string();
            const bool isNew = exists && content == NewContent(i);
            const bool isOld = exists && i < kOldFiles && content == OldContent(i);
            if (exists) {
                EXPECT_TRUE(isNew || isOld) << Name(i) << " is neither wholly old nor wholly new";
            }
            if (i < kOldFiles) {
                EXPECT_TRUE(exists) << Name(i) << " was lost";
            }
            fresh += isNew ? 1 : 0;

            const json& resource = list["resource"];
            if (!resource.contains(Name(i))) {
                EXPECT_GE(i, kOldFiles) << Name(i) << " fell out of the version file";
                continue;
            }
            const json& token = resource[Name(i)];
            const bool oldToken = i < kOldFiles && token == "old-" + std::to_string(i);
            const bool newToken = token == newList["resource"][Name(i)];
            EXPECT_TRUE(oldToken || newToken) << Name(i) << " has the token " << token;
            if (newToken) {
                EXPECT_TRUE(isNew) << "the version file names " << Name(i) << " new, its content is not";
            }
        }
        if (list.value("version", json()) == newVersion) {
            EXPECT_EQ(fresh, kFiles) << "the version moved on early";
        }
        if (run.killed && fresh > 0 && fresh < kFiles) ++midUpdate;
        for (const fs::path& folder : {res, res / "ui"})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().front() == '.') ++leftTemp;
        if (::testing::Test::HasFailure()) return;
    }
    std::printf("bundle update: %d of %d kills landed mid-update; %d temporary files were left behind\n",
                midUpdate, runs, leftTemp);

    // The next update clears what killed writers left, and only that: a
    // temporary file of a process that still runs (this one) stays.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const fs::path res = data.Path() / "res";
    Put(res / ("." + Name(1) + ".tmp" + std::to_string(gone) + "-3"), "half");
    Put(res / "ui" / (".f3.txt.tmp" + std::to_string(gone) + "-4"), "half");
    const fs::path live = res / (".f2.txt.tmp" + std::to_string(::getpid()) + "-5");
    Put(live, "being written");
    const auto after = testing_support::RunChild(GIANTS_SDK_BINARY, Args(data.Path()), scratch.Path(), whole);
    ASSERT_EQ(after.code, 0) << after.out << after.err;
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(testing_support::ReadAll(res / Name(i)), NewContent(i)) << Name(i);
    std::vector<std::string> left;
    for (const fs::path& folder : {res, res / "ui"})
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().front() == '.') left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{live.filename().string()});
    // The moments are spread so that many kills cut an update in the middle.
    EXPECT_GE(midUpdate, runs / 5);
}

} // namespace
