// The update server: the version file made from the bundle folder, file
// downloads, revisions across restarts and refused paths.

#include "tests/app/devserver/DevServerFixture.h"

#include "app/giants-devserver/BundleCatalog.h"

namespace devserver_test {
namespace {

// Runs each test against the update port, with the bundle folder filled by the test itself.
// VersionFile() and File() fetch below the one resource folder, while RawStatus() takes a whole
// request target, so it can also name paths outside that folder.
class UpdateTest : public DevServerTest {
protected:
    // Ends in a slash, so file names are simply appended.
    static constexpr const char* kFolder = "/gameupdate/giants/resource/android/";
    Reply VersionFile() { return Get(server->UpdatePort(), std::string(kFolder) + "bundle_list.json"); }
    Reply File(const std::string& name) { return Get(server->UpdatePort(), kFolder + name); }
    /// A raw request line, sent as it is (no client-side normalisation of the path).
    int RawStatus(const std::string& target) {
        httplib::Client c("127.0.0.1", server->UpdatePort());
        auto r = c.Get(target.c_str());
        // No test expects -1, so a missing reply fails the check instead of passing as a refusal.
        return r ? r->status : -1;
    }
};

TEST_F(UpdateTest, TheVersionFileListsEveryPublishedFileWithItsContentHash) {
    // Written in another order than they are listed. The listing is sorted by byte value, so
    // "Configs" with its capital comes before "a.txt".
    WriteFile(bundles.Path() / "b.txt", "two");
    WriteFile(bundles.Path() / "a.txt", "one");
    WriteFile(bundles.Path() / "Configs" / "SDKConfig.json", "{}");
    WriteFile(bundles.Path() / ".hidden", "no");
    WriteFile(bundles.Path() / ".git" / "config", "no");
    Start();
    const Reply r = VersionFile();
    ASSERT_EQ(r.status, 200);
    // The whole text is compared, which fixes the order, the layout and the first revision, and
    // shows that neither dot entry is listed.
    const std::string expected = std::string(R"({"version":"1","id":1,"resource":{)") +
                                 R"("Configs/SDKConfig.json":")" + devserver::BundleCatalog::Token("{}") +
                                 R"(","a.txt":")" + devserver::BundleCatalog::Token("one") +
                                 R"(","b.txt":")" + devserver::BundleCatalog::Token("two") + R"("}})";
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(File("Configs/SDKConfig.json").body, "{}");
    EXPECT_EQ(File("a.txt").body, "one");
    // A dot file is refused with 400 even though it exists, and is not reported as missing.
    EXPECT_EQ(File(".hidden").status, 400);
}

TEST_F(UpdateTest, TokensAreFnv1aOfTheContent) {
    // Reference values of 64-bit FNV-1a.
    EXPECT_EQ(devserver::BundleCatalog::Token(""), "cbf29ce484222325");
    // One round of the hash: the offset basis xor the byte 0x61, times the FNV prime, modulo 2^64,
    // written as 16 hex digits.
    EXPECT_EQ(devserver::BundleCatalog::Token("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(devserver::BundleCatalog::Token("foobar"), "85944171f73967e8");
}

TEST_F(UpdateTest, TheRevisionMovesOnlyWhenTheSetChangesAndSurvivesRestarts) {
    WriteFile(bundles.Path() / "a.txt", "one");
    Start();
    // Puts the revision and the file list into one string, such as "1 {...}", so a single
    // comparison covers both. A reply that is not a JSON object comes back as its raw body, which
    // then shows in the failure message.
    const auto version = [&] {
        const Reply r = VersionFile();
        return r.doc.is_object() ? r.doc["version"].get<std::string>() + " " + r.doc["resource"].dump()
                                 : r.body;
    };
    const std::string first = version();
    // The space belongs to the check: without it "1" would also match revision 10.
    EXPECT_EQ(first.substr(0, 2), "1 ");
    EXPECT_EQ(version(), first) << "nothing changed";

    WriteFile(bundles.Path() / "a.txt", "changed");
    const std::string second = version();
    EXPECT_EQ(second.substr(0, 2), "2 ");
    EXPECT_NE(second, first);

    // Rewritten with the same size within the same timestamp tick: the same mtime.
    const auto mtime = std::filesystem::last_write_time(bundles.Path() / "a.txt");
    // Seven bytes as before, and the old mtime is put back, so size and time both look unchanged.
    // Only the content tells the two versions apart.
    WriteFile(bundles.Path() / "a.txt", "CHANGED");
    std::filesystem::last_write_time(bundles.Path() / "a.txt", mtime);
    const std::string third = version();
    EXPECT_EQ(third.substr(0, 2), "3 ");
    EXPECT_NE(third, second);

    // A second start on the same folders. Comparing the whole string shows that neither the
    // revision nor a token moved.
    Start();
    EXPECT_EQ(version(), third) << "a restart keeps the revision";
    WriteFile(bundles.Path() / "sub" / "new.txt", "new");
    EXPECT_EQ(version().substr(0, 2), "4 ");
    std::filesystem::remove(bundles.Path() / "sub" / "new.txt");
    EXPECT_EQ(version().substr(0, 2), "5 ") << "a removed file is a change too";
    // The numeric id carries the same revision as the version string.
    EXPECT_EQ(VersionFile().doc["id"], 5);
}

TEST_F(UpdateTest, AHandWrittenVersionFileIsServedAsItIs) {
    // The trailing word makes this invalid JSON, and the list names a b.txt that does not exist.
    // Parsing the file or building it anew could not give back the same text.
    const std::string text = R"({"version":"9.9","resource":{"a.txt":3, "b.txt":"x"}} trailing)";
    WriteFile(bundles.Path() / "bundle_list.json", text);
    WriteFile(bundles.Path() / "a.txt", "one");
    Start();
    EXPECT_EQ(VersionFile().body, text);
    EXPECT_EQ(File("a.txt").body, "one");
}

TEST_F(UpdateTest, ADefaultBundleFolderIsMadeInTheDataDirectory) {
    options.bundleDir.clear();
    Start();
    EXPECT_EQ(server->BundleDir(), options.dataDir / "bundles");
    EXPECT_TRUE(std::filesystem::is_directory(options.dataDir / "bundles"));
    EXPECT_EQ(VersionFile().body, R"({"version":"1","id":1,"resource":{}})");
    // Written while the server runs: a new file can be fetched without a restart.
    WriteFile(options.dataDir / "bundles" / "x.txt", "x");
    EXPECT_EQ(File("x.txt").body, "x");
}

TEST_F(UpdateTest, PathsOutsideTheBundleFolderAreRefused) {
    WriteFile(bundles.Path() / "a.txt", "one");
    // Lies in the data directory, outside the bundle folder. One link leads to its folder and the
    // other straight to the file, so both kinds are tried.
    WriteFile(data.Path() / "secret.txt", "secret");
    std::filesystem::create_directory_symlink(data.Path(), bundles.Path() / "link");
    std::filesystem::create_symlink(data.Path() / "secret.txt", bundles.Path() / "secret-link.txt");
    Start();
    struct Case {
        std::string target;
        int status;
    };
    const std::string folder = kFolder;
    // A malformed or escaping path gets 400, whether its dots and slashes are plain,
    // percent-encoded or backslashes. A well-formed path with nothing behind it gets 404.
    const std::vector<Case> cases = {
        {folder + "../../../secret.txt", 400},
        {folder + "sub/../../a.txt", 400},
        {folder + "%2e%2e/%2e%2e/secret.txt", 400},
        {folder + "..%2F..%2Fsecret.txt", 400},
        {folder + "a.txt%00.png", 400},
        {folder + "..\\secret.txt", 400},
        {folder + "link/secret.txt", 400},
        {folder + "secret-link.txt", 400},
        {folder + "a.txt/", 400},
        {folder + "missing.txt", 404},
        {"/gameupdate/giants/resource/ios/a.txt", 404},
        {"/gameupdate/../resource/android/a.txt", 400},
        {"/gameupdate/giants", 404},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RawStatus(c.target), c.status) << c.target;
    // An ordinary file is still served, so the refusals above do not come from a server that turns
    // everything down.
    EXPECT_EQ(File("a.txt").body, "one");
    EXPECT_EQ(VersionFile().doc["resource"].size(), 1u)
        << "links out of the folder are not listed: " << VersionFile().body;
}

TEST_F(UpdateTest, AMissingBundleFolderStopsTheStart) {
    options.bundleDir = data.Path() / "nowhere";
    // Makes its own server because the start is meant to fail. Start() reports that by returning
    // false, and Error() must name the folder so the user can see which path is wrong.
    devserver::DevServer s(options);
    EXPECT_FALSE(s.Start(devserver::DevServerPorts::Any()));
    EXPECT_NE(s.Error().find("nowhere"), std::string::npos) << s.Error();
}

} // namespace
} // namespace devserver_test
