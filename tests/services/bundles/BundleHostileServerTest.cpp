// The bundle update against servers that misbehave on purpose. A resource
// file of 100 MB streams into its temporary file and never sits in memory; a
// file or a version file that never ends, or a server that never answers, is
// stopped by the download time limit; a version file past the reply bound is
// refused. The finish callback runs once, the old files and the local version
// file stay as they were after any failure, no temporary file is left behind,
// and no frame takes more than 50 ms meanwhile.
#include "services/bundles/SDKBundleUpdate.h"

#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "sdk/config/SDKData.h"
#include "tests/support/TestWorld.h"
#include "tests/support/http/FrameWatch.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>

namespace fs = std::filesystem;
using platform::LogLevel;
using testing_support::FrameWatch;
using testing_support::RawHttpServer;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// Has to match the path the updater builds from the product "prod" set in Settings(): the
// responder looks files up by their full path and answers 404 to everything else.
const std::string kFolder = "/gameupdate/prod/resource/android/";
// Both tokens differ from those in kServerList, so "big" and "small" are both due for download.
const std::string kLocalList = R"({"version":"v1","resource":{"big":"1","small":"1"}})";
const std::string kServerList = R"({"version":"v2","resource":{"big":"2","small":"2"}})";

// Builds only the head of a reply with a declared length; the body comes from the chunks given to
// SetStreamingReply.
std::string Sized(std::uint64_t n) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\nConnection: close\r\n\r\n";
}
// With no Content-Length the body lasts until the connection closes, so the client cannot tell
// from the head how much will come.
const std::string kEndless = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";

// The calls are counted, not just flagged, so that a finish callback that runs twice is noticed.
struct Outcome {
    int calls = 0;
    bool ok = false;
    std::string text;
};

class BundleHostileServerTest : public testing_support::WorldTest {
protected:
    // Sets up an update that would succeed: new files on the server, old ones in the resource
    // folder, and a 60 second limit. Each test then spoils one part of it. The assets folder is an
    // empty temporary one, so no packaged list can stand in for the local one.
    BundleHostileServerTest() {
        server.SetResponder([this](const std::string& r) {
            // Held until the reply is built, because a test may call Put() while requests are
            // being answered.
            std::lock_guard lock(mutex);
            auto it = files.find(RawHttpServer::Path(r));
            return it == files.end() ? RawHttpServer::Reply(404, "") : RawHttpServer::Reply(200, it->second);
        });
        Put("bundle_list.json", kServerList);
        Put("small", "new small");
        Settings(60);
        previousAssets = platform::Paths::AssetsDir();
        platform::Paths::SetAssetsDir(assets.Path());
        WriteLocal("bundle_list", kLocalList);
        WriteLocal("big", "old big");
        WriteLocal("small", "old small");
    }
    ~BundleHostileServerTest() override {
        // The responder uses mutex and files, which are declared after server and so are destroyed
        // before it. Serving has to end while they still exist.
        server.Stop();
        platform::Paths::SetAssetsDir(previousAssets);
        platform::WebRequest::SetThreadLimit(8);
    }

    // Sets a whole new SDKData, so a second call, as with Settings(1), has to fill in the server
    // and product again.
    void Settings(int timeoutSeconds) {
        SDKData data;
        data.UPDATE_SERVER = server.Url("/");
        data.UPDATE_PRODUCT = "prod";
        data.BUNDLE_DOWNLOAD_TIMEOUT = timeoutSeconds;
        SDKData::Set(data);
    }
    void Put(const std::string& name, std::string body) {
        std::lock_guard lock(mutex);
        files[kFolder + name] = std::move(body);
    }
    fs::path Res() const { return dataDir.Path() / "res"; }
    void WriteLocal(const std::string& relative, const std::string& text) {
        fs::create_directories((Res() / relative).parent_path());
        std::ofstream(Res() / relative, std::ios::binary) << text;
    }
    std::optional<std::string> ReadLocal(const std::string& relative) const {
        return platform::ReadFile((Res() / relative).string());
    }
    // Names in the resource folder that are not resources: temporary files left behind.
    std::vector<std::string> Leftovers() const {
        // Walks subfolders too. The folder must exist or the iterator throws; the constructor's
        // WriteLocal calls create it.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Res()))
            if (e.path().filename().string().starts_with(".")) out.push_back(e.path().string());
        return out;
    }
    // Starts an update and steps frames until it ends. The callback keeps the bare pointer, so the
    // outcome must outlive the update. The object stays in the world; tests that run several
    // updates destroy it themselves before the next one.
    SDKBundleUpdate& Update(Outcome* outcome) {
        auto& updater = world->CreateObject("Updater").AddComponent<SDKBundleUpdate>();
        updater.startLoadBoundle([outcome](bool ok, std::string text) {
            ++outcome->calls;
            outcome->ok = ok;
            outcome->text = std::move(text);
        });
        // IsUpdating() is also false before the first frame has started the update, hence the
        // demand that a frame has been recorded.
        EXPECT_TRUE(frames.Until([&] { Step(); },
                                 [&] { return frames.Frames() > 0 && !updater.IsUpdating(); }, 60000));
        // A few frames more, so that a second callback would still be counted.
        frames.For([&] { Step(); }, 5);
        return updater;
    }
    void ExpectUnchanged() {
        EXPECT_EQ(ReadLocal("bundle_list"), kLocalList) << "the local version file stays";
        EXPECT_EQ(ReadLocal("big"), "old big");
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    }

    RawHttpServer server;
    std::mutex mutex;
    std::map<std::string, std::string> files;
    testing_support::TempDir assets;
    fs::path previousAssets;
    // Collects frame times over the whole test, so Longest() covers every case of a table and not
    // just the last.
    FrameWatch frames;
};

TEST_F(BundleHostileServerTest, AHundredMegabyteFileStreamsIntoItsTemporaryFile) {
    server.SetStreamingReply(Sized(100 * kMiB), std::string(64 * 1024, 'b'), 100 * kMiB, kFolder + "big");
    Outcome outcome;
    Update(&outcome);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(outcome.text, "v2");
    EXPECT_EQ(fs::file_size(Res() / "big"), 100 * kMiB);
    EXPECT_EQ(ReadLocal("small"), "new small");
    EXPECT_EQ(ReadLocal("bundle_list"), kServerList);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(BundleHostileServerTest, DownloadsThatNeverEndOrNeverStartFailOnceAtTheTimeLimit) {
    Settings(1);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool mayHitTheBound; // a version file may reach the reply bound before the time limit
    };
    const Case cases[] = {
        {"a resource file that never ends",
         [&] { server.SetStreamingReply(kEndless, std::string(1024, 'e'), 0, kFolder + "big"); }, false},
        {"a version file that never ends",
         [&] { server.SetStreamingReply(kEndless, std::string(1024, '{'), 0, kFolder + "bundle_list.json"); },
         true},
        {"a server that never answers", [&] { server.SetSilent(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        log->Clear();
        Outcome outcome;
        auto& updater = Update(&outcome);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.ok);
        const bool timedOut = outcome.text.find("imed out") != std::string::npos;
        const bool bound = outcome.text == "The reply is larger than 8388608 bytes";
        EXPECT_TRUE(timedOut || (c.mayHitTheBound && bound)) << outcome.text;
        EXPECT_TRUE(log->Contains("www.url is ", LogLevel::Error));
        EXPECT_EQ(updater.currentVersion, "v1");
        ExpectUnchanged();
        world->Destroy(updater.Object());
        Step();
        server.SetSilent(false);
        server.ClearStreamingReply();
    }
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(BundleHostileServerTest, AVersionFilePastTheReplyBoundIsRefused) {
    // Opens a JSON string that is not closed within the chunk, so the reply looks like the start
    // of a real version file for as long as it is read.
    const std::string chunk = R"({"resource":{"big":")" + std::string(64 * 1024, 'v');
    // The first size is announced in Content-Length; 0 stands for an endless body without one. The
    // bound has to hold both ways. The limit is still 60 seconds here, and the exact text checked
    // below shows that the size ended the download, not the clock.
    for (std::uint64_t bytes : {std::uint64_t{100} * kMiB, std::uint64_t{0}}) {
        SCOPED_TRACE(bytes);
        server.SetStreamingReply(bytes ? Sized(bytes) : kEndless, chunk, bytes, kFolder + "bundle_list.json");
        Outcome outcome;
        auto& updater = Update(&outcome);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, "The reply is larger than 8388608 bytes");
        ExpectUnchanged();
        world->Destroy(updater.Object());
        Step();
    }
}

TEST_F(BundleHostileServerTest, AnUpdateDroppedMidDownloadLeavesTheOldFileAndNoTemporaryOne) {
    server.SetStreamingReply(kEndless, std::string(64 * 1024, 'e'), 0, kFolder + "big");
    auto& updater = world->CreateObject("Updater").AddComponent<SDKBundleUpdate>();
    updater.startLoadBoundle(nullptr);
    ASSERT_TRUE(frames.Until([&] { Step(); }, [&] { return server.RequestCount() >= 2; }, 60000));
    frames.For([&] { Step(); }, 20); // the endless body is arriving
    frames.Frame([&] {
        world->Destroy(updater.Object());
        Step();
    });
    frames.For([&] { Step(); }, 5);
    ExpectUnchanged();
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(BundleHostileServerTest, WrongTypesInTheVersionFileWriteNothingInvalid) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string lists[] = {
        R"({"version":"v2","resource":["big","small"]})",
        R"({"version":"v2","resource":"big"})",
        R"({"version":"v2","resource":null})",
        R"({"version":"v2","resource":)" + deep + "}",
        R"(["version","v2"])",
        deep,
    };
    for (const std::string& list : lists) {
        SCOPED_TRACE(list.substr(0, 60));
        Put("bundle_list.json", list);
        Outcome outcome;
        auto& updater = Update(&outcome);
        EXPECT_LE(outcome.calls, 1);
        if (outcome.calls == 1) {
            EXPECT_FALSE(outcome.ok);
        }
        EXPECT_EQ(updater.currentVersion, "v1");
        ExpectUnchanged();
        EXPECT_EQ(ReadLocal("small"), "old small");
        world->Destroy(updater.Object());
        Step();
    }
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

} // namespace
