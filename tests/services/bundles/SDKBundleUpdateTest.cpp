#include "services/bundles/SDKBundleUpdate.h"

#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "sdk/config/SDKData.h"
#include "services/bundles/AtomicFile.h"
#include "tests/support/TestWorld.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/http/RawHttpServer.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using platform::LogLevel;
using testing_support::LoopbackServer;

namespace {

// UpdateServer stores its files under this prefix, so it has to agree with the address the updater
// builds from the product "prod".
const std::string kFolder = "/gameupdate/prod/resource/android/";

/// The update server: files by name (relative to the resource folder), and
/// every path asked for, in order.
class UpdateServer {
public:
    UpdateServer() {
        // Answers every GET path on the HTTP library's own threads, hence the lock. The path is
        // recorded before the lookup, so a request for a file that does not exist shows up in
        // Requested() too.
        server.Http().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            requested.push_back(req.path);
            auto it = files.find(req.path);
            if (it == files.end()) {
                res.status = 404;
                res.set_content("no such file", "text/plain");
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/octet-stream");
        });
        server.Start();
    }
    // Handlers touch the members below: stop serving before they go.
    ~UpdateServer() { server.Stop(); }
    // Replaces an earlier entry of the same name, which lets a loop serve a new version file for
    // each case. A status other than 200 is sent together with the body, as the failed download
    // test needs.
    void Put(const std::string& name, std::string body, int status = 200) {
        std::lock_guard lock(mutex);
        files[kFolder + name] = {status, std::move(body)};
    }
    // Returns a copy taken under the lock, so a test can go through it while the server keeps
    // recording.
    std::vector<std::string> Requested() {
        std::lock_guard lock(mutex);
        return requested;
    }
    std::string Base() const { return server.BaseUrl(); }

private:
    LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, std::pair<int, std::string>> files;
    std::vector<std::string> requested;
};

// While calls is 0, ok is false only by default, so a test has to check calls before it reads a
// failure into ok.
struct Outcome {
    int calls = 0;
    bool ok = false;
    std::string text;
};

class SDKBundleUpdateTest : public testing_support::WorldTest {
protected:
    SDKBundleUpdateTest() {
        SDKData data;
        // Base() ends without a slash and kFolder begins with one, so Base() + kFolder is the
        // address the updater is expected to use.
        data.UPDATE_SERVER = server.Base() + "/";
        data.UPDATE_PRODUCT = "prod";
        SDKData::Set(data);
        previousAssets = platform::Paths::AssetsDir();
        platform::Paths::SetAssetsDir(assets.Path());
    }
    // The assets folder is a setting shared by the process. It is put back here, before the
    // members go and the temporary folder with them.
    ~SDKBundleUpdateTest() override { platform::Paths::SetAssetsDir(previousAssets); }

    fs::path Res() const { return dataDir.Path() / "res"; }
    void WriteLocal(const std::string& relative, const std::string& text) {
        fs::create_directories((Res() / relative).parent_path());
        std::ofstream(Res() / relative, std::ios::binary) << text;
    }
    std::optional<std::string> ReadLocal(const std::string& relative) const {
        return platform::ReadFile((Res() / relative).string());
    }
    // Packaged files lie below "resources" in the assets folder and are stored with their
    // extension: the packaged list is "bundle_list.json", while the local copy is plain
    // "bundle_list".
    void WritePackaged(const std::string& relative, const std::string& text) {
        const fs::path path = assets.Path() / "resources" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    /// A scene object carrying the updater; `callback` is handed to the update
    /// its first frame starts. Returns the version startLoadBoundle returned.
    SDKBundleUpdate& MakeUpdater(Outcome* outcome, std::string* returned = nullptr) {
        auto& updater = world->CreateObject("Updater").AddComponent<SDKBundleUpdate>();
        // The callback keeps the bare pointer, and the updater lives on in the world after the
        // test body. The update must therefore have ended, or the updater been destroyed, before
        // the Outcome goes out of scope.
        std::string version = updater.startLoadBoundle([outcome](bool ok, std::string text) {
            ++outcome->calls;
            outcome->ok = ok;
            outcome->text = std::move(text);
        });
        if (returned) *returned = version;
        return updater;
    }
    void RunUntilIdle(SDKBundleUpdate& updater) {
        // The update starts with the first frame. Without this step IsUpdating() would still be
        // false and the loop below would end before anything had happened.
        Step();
        // Bounded so that a hanging update fails the test: 20000 rounds of 200 µs are at least 4
        // seconds of sleep, plus the frames themselves.
        for (int i = 0; i < 20000 && updater.IsUpdating(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // On failure this leaves only the helper; the test goes on with its own checks.
        ASSERT_FALSE(updater.IsUpdating()) << "the update did not end";
        // Gives a second callback the chance to be counted.
        Step(3);
    }

    UpdateServer server;
    testing_support::TempDir assets;
    fs::path previousAssets;
};

TEST_F(SDKBundleUpdateTest, ChangedAndNewFilesAreFetchedInTheServersOrderAndTheVersionFileReplaced) {
    // Compared with the server's list, "a" has the same token, "b" goes from "2" to 3 and "c" is
    // new. So two files are due, "b" and then "c".
    WriteLocal("bundle_list", R"({"version":"v1","id":3,"resource":{"a":"1","b":"2"}})");
    WriteLocal("a", "old a");
    const std::string serverList = R"({"version":"v2","id":4,"resource":{"a":"1","b":3,"c":"1"}})";
    server.Put("bundle_list.json", serverList);
    // Differs from the local "old a", so that fetching it by mistake would show.
    server.Put("a", "new a");
    // The length is given because the content holds a zero byte; without it the string would end
    // after "bee".
    server.Put("b", std::string("bee\0\xff", 5));
    server.Put("c", "sea");

    Outcome outcome;
    std::string returned;
    auto& updater = MakeUpdater(&outcome, &returned);
    RunUntilIdle(updater);

    EXPECT_EQ(returned, "v1") << "startLoadBoundle answers the local version";
    EXPECT_EQ(server.Requested(),
              (std::vector<std::string>{kFolder + "bundle_list.json", kFolder + "b", kFolder + "c"}));
    EXPECT_TRUE(log->Contains("本次更新文件数：2", LogLevel::Info));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, "v2");
    EXPECT_EQ(updater.currentVersion, "v2");
    EXPECT_EQ(ReadLocal("a"), "old a") << "an equal token is not fetched";
    EXPECT_EQ(ReadLocal("b"), std::string("bee\0\xff", 5)) << "binary content as received";
    EXPECT_EQ(ReadLocal("c"), "sea");
    EXPECT_EQ(ReadLocal("bundle_list"), serverList) << "the server document, written out compactly";
}

TEST_F(SDKBundleUpdateTest, EqualListsFetchNothingTouchNothingAndCallNothing) {
    struct Case {
        const char* name;
        std::string local, server;
    };
    // Each pair leaves nothing to fetch. Tokens are compared as text, so 12 equals "12", and the
    // order of the names does not matter. A version file that cannot be read also counts as no
    // changes: the error goes to the log and the callback is not called.
    const Case cases[] = {
        {"same tokens", R"({ "version": "v1", "resource": { "a": "1", "b": "x" } })",
         R"({"version":"v9","resource":{"b":"x","a":"1"}})"},
        {"number and its digits", R"({ "resource": { "a": 12 } })", R"({"resource":{"a":"12"}})"},
        {"empty server list", R"({ "resource": { "a": "1" } })", R"({"version":"v2","resource":{}})"},
        {"server list nested far too deep", R"({ "resource": { "a": "1" } })",
         R"({"resource":)" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"server list not JSON", R"({ "resource": { "a": "1" } })", "<html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Res());
        WriteLocal("bundle_list", c.local);
        server.Put("bundle_list.json", c.server);
        log->Clear();
        Outcome outcome;
        auto& updater = MakeUpdater(&outcome);
        RunUntilIdle(updater);
        EXPECT_TRUE(log->Contains("本次更新文件数：0", LogLevel::Info));
        EXPECT_EQ(outcome.calls, 0);
        // A differing version alone, v1 against v9, does not replace the file. The spaces in the
        // local text would be lost if it were written out again, since the updater writes compact
        // JSON.
        EXPECT_EQ(ReadLocal("bundle_list"), c.local);
        EXPECT_EQ(server.Requested().back(), kFolder + "bundle_list.json");
        // Only the nested list is this long, with its 200000 brackets, so the size picks out that
        // case.
        if (c.server.size() > 100000) {
            EXPECT_TRUE(log->Contains("nested more than 256 levels deep", LogLevel::Error));
        }
        world->Destroy(updater.Object());
        Step();
    }
    // The log is cleared at the start of each case, so what is left here comes from the last one.
    // The "<html>" case has to stay at the end of the table.
    EXPECT_TRUE(log->Contains("parse error", LogLevel::Error)) << "the reader's message for \"<html>\"";
}

// A server list without its "resource" object lists nothing because it is not a list: a format error
// with an error line, nothing fetched or changed, and no document kept, so that no caller mistakes it
// for a set that is up to date.
TEST_F(SDKBundleUpdateTest, AServerListWithoutItsResourceObjectIsAFormatErrorNotAnUpToDateSet) {
    struct Case {
        const char* server;
        const char* line; ///< part of the error line
    };
    const Case cases[] = {
        {R"({"version":"v2"})", "\"resource\" is missing"},
        {R"({"version":"v2","resource":null})", "\"resource\" is not an object"},
        {R"({"version":"v2","resource":"a"})", "\"resource\" is not an object"},
        {R"({"version":"v2","resource":["a"]})", "\"resource\" is not an object"},
        {R"(["version","v2"])", "not a JSON object"},
        {"17", "not a JSON object"},
    };
    const std::string local = R"({"version":"v1","resource":{"a":"1"}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        fs::remove_all(Res());
        WriteLocal("bundle_list", local);
        WriteLocal("a", "old a");
        server.Put("bundle_list.json", c.server);
        server.Put("a", "new a");
        log->Clear();
        Outcome outcome;
        auto& updater = MakeUpdater(&outcome);
        RunUntilIdle(updater);
        EXPECT_TRUE(log->Contains("the server's version file", LogLevel::Error));
        EXPECT_TRUE(log->Contains(c.line, LogLevel::Error)) << c.line;
        EXPECT_TRUE(log->Contains("本次更新文件数：0", LogLevel::Info));
        EXPECT_FALSE(updater.jdServerFile.has_value()) << "a list of the wrong shape is not kept as read";
        EXPECT_EQ(outcome.calls, 0) << "as for a list that is no JSON";
        EXPECT_EQ(updater.currentVersion, "v1");
        EXPECT_EQ(ReadLocal("bundle_list"), local);
        EXPECT_EQ(ReadLocal("a"), "old a");
        EXPECT_EQ(server.Requested().back(), kFolder + "bundle_list.json");
        world->Destroy(updater.Object());
        Step();
    }
}

// A token is a string or a number. Anything else names no version: that entry is refused like an
// unsafe name (not fetched, old token kept, reported), and the rest of the list goes on.
TEST_F(SDKBundleUpdateTest, ATokenThatIsNeitherTextNorANumberIsRefusedAndTheRestGoesOn) {
    WriteLocal("bundle_list", R"({"version":"v1","resource":{"a":"1","b":"2"}})");
    WriteLocal("a", "old a");
    server.Put("bundle_list.json",
               R"({"version":"v2","resource":{"a":["x"],"b":3,"c":{"v":1},"d":true,"e":null,"f":"1"}})");
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        server.Put(name, std::string("new ") + name);

    Outcome outcome;
    auto& updater = MakeUpdater(&outcome);
    RunUntilIdle(updater);

    EXPECT_EQ(server.Requested(),
              (std::vector<std::string>{kFolder + "bundle_list.json", kFolder + "b", kFolder + "f"}));
    EXPECT_EQ(ReadLocal("a"), "old a");
    EXPECT_EQ(ReadLocal("b"), "new b");
    EXPECT_FALSE(ReadLocal("c").has_value());
    EXPECT_EQ(log->Count("Refused bundle file from the server: "), 4);
    EXPECT_TRUE(log->Contains("Refused bundle file from the server: \"a\" (its version token is neither text "
                              "nor a number)",
                              LogLevel::Error));
    EXPECT_TRUE(log->Contains("本次更新文件数：2"));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, R"(resource files not updated: "a", "c", "d", "e")");
    EXPECT_EQ(updater.currentVersion, "v1");
    const auto written = nlohmann::ordered_json::parse(ReadLocal("bundle_list").value_or("null"));
    EXPECT_EQ(written["version"], "v1");
    EXPECT_EQ(written["resource"]["a"], "1") << "a refused entry keeps its old token";
    EXPECT_EQ(written["resource"]["b"], 3);
    EXPECT_EQ(written["resource"]["f"], "1");
    for (const char* gone : {"c", "d", "e"})
        EXPECT_FALSE(written["resource"].contains(gone)) << gone << ": a new refused entry gets none";
}

TEST_F(SDKBundleUpdateTest, SubfolderNameIsFetchedFromThatPathAndWrittenIntoANewSubfolder) {
    // There is no local list, so the name counts as new. The folder ui/menu does not exist yet and
    // has to be created for the file.
    server.Put("bundle_list.json", R"({"version":"2","resource":{"ui/menu/main.txt":"1"}})");
    server.Put("ui/menu/main.txt", "menu");
    Outcome outcome;
    auto& updater = MakeUpdater(&outcome);
    RunUntilIdle(updater);
    EXPECT_EQ(server.Requested().back(), kFolder + "ui/menu/main.txt");
    EXPECT_EQ(ReadLocal("ui/menu/main.txt"), "menu");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, "2");
}

TEST_F(SDKBundleUpdateTest, FailedSecondOfThreeDownloadsStopsAndKeepsTheOldVersionFile) {
    const std::string localList = R"({"version":"v1","resource":{"a":"0"}})";
    WriteLocal("bundle_list", localList);
    server.Put("bundle_list.json", R"({"version":"v2","resource":{"a":"1","b":"1","c":"1"}})");
    server.Put("a", "A");
    server.Put("b", "broken", 500);
    server.Put("c", "C");
    Outcome outcome;
    auto& updater = MakeUpdater(&outcome);
    RunUntilIdle(updater);

    // "a" is already replaced when "b" fails, yet the local list keeps its token "0". The next run
    // would see "0" against "1" and fetch it again, so stopping midway loses nothing.
    EXPECT_EQ(ReadLocal("a"), "A");
    EXPECT_FALSE(ReadLocal("c"));
    EXPECT_EQ(server.Requested().back(), kFolder + "b") << "c is never fetched";
    EXPECT_EQ(ReadLocal("bundle_list"), localList);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    // The text is the status line of the reply, not its body "broken".
    EXPECT_EQ(outcome.text, "HTTP/1.1 500 Internal Server Error");
    EXPECT_TRUE(
        log->Contains("www.url is " + server.Base() + kFolder + "b. error:HTTP/1.1 500 Internal Server Error",
                      LogLevel::Error));
    EXPECT_EQ(updater.currentVersion, "v1");
}

TEST_F(SDKBundleUpdateTest, UnsafeNamesAreRefusedNotFetchedAndTheUpdateGoesOn) {
    const fs::path outside = dataDir.Path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(Res());
    // A link inside the resource folder that leads out of it. The name "link/evil" holds no "..",
    // so looking at the text alone would let it through.
    fs::create_directory_symlink(outside, Res() / "link");
    // Gives one refused name an old token, to tell keeping an entry apart from adding none.
    WriteLocal("bundle_list", R"({"version":"v1","resource":{"../kept":"0"}})");

    struct Case {
        std::string jsonKey; // as written in the server's JSON
        std::string name;    // as decoded
    };
    const Case refused[] = {
        {"", ""},
        {"/etc/passwd", "/etc/passwd"},
        {"../escape", "../escape"},
        {"a/../../escape", "a/../../escape"},
        {"..", ".."},
        {"sub\\\\x", "sub\\x"},
        {"nul\\u0000x", std::string("nul\0x", 5)},
        {"link/evil", "link/evil"},
        {"folder/", "folder/"},
        {"bundle_list", "bundle_list"},
        {"../kept", "../kept"},
    };
    // The refused names stand between "first" and "last", so fetching "last" proves that the
    // update goes on after a refusal.
    std::string list = R"({"version":"v2","resource":{"first":"1")";
    for (const Case& c : refused)
        list += ",\"" + c.jsonKey + "\":\"9\"";
    list += R"(,"last":"1"}})";
    server.Put("bundle_list.json", list);
    server.Put("first", "1st");
    server.Put("last", "2nd");
    // These would be served if asked for, so a name that slips through shows up as a request or a
    // written file instead of ending in a 404.
    for (const char* trap : {"etc/passwd", "escape", "link/evil", "bundle_list"})
        server.Put(trap, "trap");

    Outcome outcome;
    auto& updater = MakeUpdater(&outcome);
    RunUntilIdle(updater);

    EXPECT_EQ(server.Requested(),
              (std::vector<std::string>{kFolder + "bundle_list.json", kFolder + "first", kFolder + "last"}));
    EXPECT_EQ(ReadLocal("first"), "1st");
    EXPECT_EQ(ReadLocal("last"), "2nd");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(log->Count("Refused bundle file name from the server: "), static_cast<int>(std::size(refused)));
    // The zero byte is logged as the four characters \x00, so the message is not cut off there.
    EXPECT_TRUE(log->Contains("Refused bundle file name from the server: \"nul\\x00x\"", LogLevel::Error));
    EXPECT_TRUE(log->Contains("Refused bundle file name from the server: \"link/evil\"", LogLevel::Error));
    EXPECT_TRUE(log->Contains("本次更新文件数：2"));

    EXPECT_EQ(outcome.calls, 1);
    // Both permitted files arrived, but the refused ones are missing, so the run is reported as a
    // failure that names them.
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("\"../escape\""), std::string::npos) << outcome.text;
    // A missing file is read as JSON null instead of an empty optional being dereferenced.
    const auto written = nlohmann::ordered_json::parse(ReadLocal("bundle_list").value_or("null"));
    EXPECT_EQ(written["version"], "v1") << "not every file is at the server's version";
    EXPECT_EQ(written["resource"]["first"], "1");
    EXPECT_EQ(written["resource"]["last"], "1");
    EXPECT_EQ(written["resource"]["../kept"], "0") << "a refused name keeps its old token";
    EXPECT_FALSE(written["resource"].contains("../escape")) << "and a new one gets no entry";
}

TEST_F(SDKBundleUpdateTest, WriteFailureKeepsTheOldTokenReportsTheFileAndIsFetchedAgainNextTime) {
    WriteLocal("bundle_list", R"({"version":"v1","resource":{"a":"0","b":"0"}})");
    fs::create_directories(Res() / "b");      // a folder where the file should go
    std::ofstream(Res() / "sub") << "a file"; // a file where a folder should go
    server.Put("bundle_list.json", R"({"version":"v2","resource":{"a":"1","b":"1","sub/c":"1"}})");
    server.Put("a", "A");
    server.Put("b", "B");
    server.Put("sub/c", "C");

    Outcome outcome;
    {
        // The first updater is destroyed inside this block, so the second run below starts with a
        // new one that has to read the list back from disk.
        auto& updater = MakeUpdater(&outcome);
        RunUntilIdle(updater);
        EXPECT_EQ(updater.currentVersion, "v1");
        world->Destroy(updater.Object());
        Step();
    }
    EXPECT_EQ(ReadLocal("a"), "A");
    EXPECT_TRUE(log->Contains("file is b", LogLevel::Info));
    EXPECT_TRUE(log->Contains("file is sub/c", LogLevel::Info));
    EXPECT_TRUE(log->Contains("e is ", LogLevel::Info));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("\"b\""), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find("\"sub/c\""), std::string::npos) << outcome.text;
    // The list is written even though two files failed, with one token per result: "a" moves to
    // "1", "b" stays at "0", and "sub/c", which had no entry, gets none. That is what makes the
    // next run fetch just the missing ones.
    auto written = nlohmann::ordered_json::parse(ReadLocal("bundle_list").value_or("null"));
    EXPECT_EQ(written["resource"]["a"], "1");
    EXPECT_EQ(written["resource"]["b"], "0");
    EXPECT_FALSE(written["resource"].contains("sub/c"));
    for (const auto& entry : fs::directory_iterator(Res()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left";

    // Once the obstacles are gone, the next run fetches exactly the two again.
    fs::remove_all(Res() / "b");
    fs::remove(Res() / "sub");
    Outcome second;
    auto& again = MakeUpdater(&second);
    RunUntilIdle(again);
    // The last three requests belong to the second run. "a" is not among them, as its token was
    // saved as "1" by the first.
    const auto requested = server.Requested();
    EXPECT_EQ(std::vector<std::string>(requested.end() - 3, requested.end()),
              (std::vector<std::string>{kFolder + "bundle_list.json", kFolder + "b", kFolder + "sub/c"}));
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.text, "v2");
    EXPECT_EQ(ReadLocal("b"), "B");
    EXPECT_EQ(ReadLocal("sub/c"), "C");
}

TEST_F(SDKBundleUpdateTest, VersionFileThatCannotBeWrittenIsAFailureNotASuccess) {
    // A folder with something in it stands where the version file should go. A file cannot be
    // renamed over it, and the check at the end shows that it was not cleared away either.
    fs::create_directories(Res() / "bundle_list" / "in the way");
    server.Put("bundle_list.json", R"({"version":"v2","resource":{"a":"1"}})");
    server.Put("a", "A");
    Outcome outcome;
    auto& updater = MakeUpdater(&outcome);
    RunUntilIdle(updater);
    EXPECT_EQ(ReadLocal("a"), "A");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("the local version file could not be written"), std::string::npos)
        << outcome.text;
    EXPECT_TRUE(log->Contains("Cannot write the local version file: ", LogLevel::Error));
    EXPECT_TRUE(fs::is_directory(Res() / "bundle_list" / "in the way"));
    // There was no readable local version to begin with, so it stays empty and does not become
    // "v2".
    EXPECT_EQ(updater.currentVersion, "") << "the local version did not move on";
}

TEST_F(SDKBundleUpdateTest, LocalListComesFromTheDownloadedCopyElseThePackagedOneElseNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> local, packaged;
        std::vector<std::string> fetched;
    };
    // The first case tells the two lists apart: the packaged one lacks "b", so using it would
    // fetch "b" as well as "c".
    const Case cases[] = {
        {"downloaded copy wins", R"({"resource":{"a":"1","b":"1"}})", R"({"resource":{"a":"1"}})", {"c"}},
        {"packaged list", std::nullopt, R"({"resource":{"a":"1","b":"1"}})", {"c"}},
        {"no list at all", std::nullopt, std::nullopt, {"a", "b", "c"}},
    };
    server.Put("bundle_list.json", R"({"resource":{"a":"1","b":"1","c":"1"}})");
    for (const char* f : {"a", "b", "c"})
        server.Put(f, f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Res());
        fs::remove_all(assets.Path() / "resources");
        if (c.local) WriteLocal("bundle_list", *c.local);
        if (c.packaged) WritePackaged("bundle_list.json", *c.packaged);
        const size_t before = server.Requested().size();
        Outcome outcome;
        auto& updater = MakeUpdater(&outcome);
        RunUntilIdle(updater);
        const auto requested = server.Requested();
        std::vector<std::string> fetched;
        // The first request of each run is for the version file; before + 1 skips it and leaves
        // only the resources.
        for (size_t i = before + 1; i < requested.size(); ++i)
            fetched.push_back(requested[i].substr(kFolder.size()));
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_TRUE(outcome.ok);
        world->Destroy(updater.Object());
        Step();
    }
}

TEST_F(SDKBundleUpdateTest, LoadResPrefersTheLocalCopy) {
    WriteLocal("texts/hello.txt", "local hello");
    WritePackaged("texts/hello.txt", "packaged hello");
    WritePackaged("texts/only.json", "packaged only");
    WritePackaged("bundle_list.json", R"({"version":"packaged"})");
    auto& updater = world->CreateObject("U").AddComponent<SDKBundleUpdate>();
    struct Case {
        std::string name, expected;
        bool refused = false;
    };
    // A local file wins over a packaged one of the same name. "texts/only" finds the packaged
    // only.json without its extension, and an unknown name gives an empty text without a refusal
    // in the log.
    const Case cases[] = {
        {"texts/hello.txt", "local hello"},
        {"texts/only", "packaged only"},
        {"texts/none", ""},
        {"bundle_list", R"({"version":"packaged"})"}, // the version file reads like any resource
        {"../outside", "", true},
    };
    for (const Case& c : cases) {
        log->Clear();
        EXPECT_EQ(updater.LoadRes(c.name), c.expected) << c.name;
        // Compared in both directions: the refusal must be logged for "../outside" and must not be
        // for the other names.
        EXPECT_EQ(log->Contains("Refused resource name: \"" + c.name + "\"", LogLevel::Error), c.refused)
            << c.name;
    }
    // The same name answered the packaged list a moment ago; once a local copy exists, that one is
    // read.
    WriteLocal("bundle_list", R"({"version":"local"})");
    EXPECT_EQ(updater.LoadRes("bundle_list"), R"({"version":"local"})");
}

TEST_F(SDKBundleUpdateTest, DestroyingTheUpdaterMidDownloadEndsQuietly) {
    server.Put("bundle_list.json", R"({"resource":{"a":"1"}})");
    server.Put("a", "A");
    Outcome outcome;
    auto& updater = MakeUpdater(&outcome);
    world->Destroy(updater.Object());
    // Leaves a few frames in which a late callback or a written file would show.
    Step(5);
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_FALSE(ReadLocal("a"));
}

TEST_F(SDKBundleUpdateTest, ResourceFolderAddressFromTheSettings) {
    // With or without a slash at its end, the server address gives the same folder, with no slash
    // doubled or missing.
    EXPECT_EQ(SDKBundleUpdate::ResourceFolderUrl("http://127.0.0.1:9/", "giants"),
              "http://127.0.0.1:9/gameupdate/giants/resource/android/");
    EXPECT_EQ(SDKBundleUpdate::ResourceFolderUrl("http://127.0.0.1:9", "giants"),
              "http://127.0.0.1:9/gameupdate/giants/resource/android/");
    auto& updater = world->CreateObject("U").AddComponent<SDKBundleUpdate>();
    Step();
    // Both values end in a slash, so a resource name can be appended directly.
    EXPECT_EQ(updater.SERVER_RES_URL, server.Base() + kFolder);
    EXPECT_EQ(updater.LOCAL_RES_PATH, Res().string() + "/");
}

TEST(AtomicFileTest, ReplacesWholeContentOrLeavesTheTargetAlone) {
    testing_support::TempDir dir;
    const fs::path target = dir.Path() / "file";
    std::string error;
    ASSERT_TRUE(AtomicFile::Write(target, "first, longer content", error)) << error;
    // Shorter than the first content, so leftover bytes at the end would show if the old file were
    // merely written over.
    ASSERT_TRUE(AtomicFile::Write(target, "second", error)) << error;
    EXPECT_EQ(platform::ReadFile(target.string()), "second");

    fs::create_directories(dir.Path() / "folder");
    EXPECT_FALSE(AtomicFile::Write(dir.Path() / "folder", "x", error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));
    // Write does not create missing parent folders; a caller has to do that first.
    EXPECT_FALSE(AtomicFile::Write(dir.Path() / "missing" / "file", "x", error));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        (void)e;
        ++entries;
    }
    // One successful target and one folder remain after two good and two failed writes, so the
    // failed ones left nothing behind.
    EXPECT_EQ(entries, 2) << "only the file and the folder, no temporary file";
}

} // namespace
