// The checks that stand between request text and the file system or the
// state files, and a sweep of malformed requests over every endpoint.

#include "tests/app/devserver/DevServerFixture.h"

#include "app/giants-devserver/RequestFields.h"
#include "app/giants-devserver/SafePath.h"

#include <random>

namespace devserver_test {
namespace {

using devserver::RequestFields;
using devserver::SafePath;

// Each row is one string with the verdict expected for it. The valid rows include the largest code
// point, F4 8F BF BF, and the row F4 90 80 80 is its successor, so the upper limit is tested from
// both sides. The overlong row C0 AF would yield 0x2F, a slash, if its payload bits were simply
// joined, which is why a decoder must refuse the long form.
TEST(RequestFieldsTest, Utf8CheckRefusesEveryMalformedForm) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    };
    // In the row "\xE4\xB8x" the letter x ends the hex escape because it is no hex digit. A letter
    // from a to f there would be read as part of the escape and change the bytes under test.
    const std::vector<Case> cases = {
        {"ASCII", "DEBUG 1", true},
        {"Chinese", "默认设备", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"empty", "", true},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated at the end", "ab\xE4\xB8", false},
        {"truncated before ASCII", "\xE4\xB8x", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
        {"FF byte", "a\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestFields::IsUtf8(c.text), c.ok) << c.what;
}

// Resolve judges the path text and also where links lead. Neither a.txt nor sub/new/b.txt exists
// under the root, yet both must pass, so a path may name a file that is still to be created.
TEST(SafePathTest, OnlyPlainSegmentsInsideTheRootPass) {
    testing_support::TempDir root, outside;
    WriteFile(root.Path() / "sub" / "a.txt", "a");
    // Two links that look alike in a path: "out" leaves the root and must be refused, "inner"
    // leads to a folder under the root and must pass. Refusing every link would fail the second.
    std::filesystem::create_directory_symlink(outside.Path(), root.Path() / "out");
    std::filesystem::create_directory_symlink(root.Path() / "sub", root.Path() / "inner");
    struct Case {
        std::string path;
        bool ok;
    };
    // The row with an embedded NUL needs the explicit length 3. Built from the bare literal, the
    // string would end after "a" and be an acceptable name.
    const std::vector<Case> cases = {
        {"a.txt", true},
        {"sub/a.txt", true},
        {"sub/new/b.txt", true},
        {"inner/a.txt", true},
        {"", false},
        {"..", false},
        {"../a.txt", false},
        {"sub/../a.txt", false},
        {"./a.txt", false},
        {"/etc/passwd", false},
        {"sub//a.txt", false},
        {"sub/", false},
        {"a\\..\\b", false},
        {"out/x.txt", false},
        {".hidden", false},
        {std::string("a\0b", 3), false},
        {"line\nbreak", false},
        {"\xFF.txt", false},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto resolved = SafePath::Resolve(root.Path(), c.path, why);
        EXPECT_EQ(resolved.has_value(), c.ok) << "\"" << c.path << "\": " << why;
        if (resolved) {
            EXPECT_TRUE(SafePath::IsInside(root.Path(), *resolved)) << c.path;
        } else {
            // A refusal has to fill in the reason, so a caller can report why the path was turned
            // down.
            EXPECT_FALSE(why.empty()) << c.path;
        }
    }
}

TEST_F(DevServerTest, MalformedRequestsNeverBreakTheServer) {
    WriteFile(bundles.Path() / "a.txt", "a");
    // Port 0 asks the system for a free port, so the number can be read from the server only after
    // Start.
    Start(devserver::DevServerPorts::Single(0));
    const int port = server->AccountPort();
    // The fixed seed makes the 300 requests the same on each run, so the request number in a
    // failure message leads back to the same input.
    std::mt19937 rng(12345);
    const auto junk = [&](std::size_t max) {
        // The + 1 makes the length run from 0 to max inclusive, so empty tails and empty bodies
        // occur too.
        std::string s(rng() % (max + 1), '\0');
        for (char& c : s)
            c = static_cast<char>(rng() % 256);
        return s;
    };
    const std::vector<std::string> paths = {
        "/app/v1/mobile/register",
        "/app/v1/member/register",
        "/app/v1/rank/upload",
        "/app/v1/rank/total",
        "/app/v1/rank/today",
        "/app/v1/upload/image",
        "/app/v1/upload/files/",
        "/gameserver/app/v1/gameParam/",
        "/gameupdate/p/resource/android/",
    };
    const std::vector<std::string> types = {"application/x-www-form-urlencoded",
                                            "multipart/form-data;boundary=x", "multipart/form-data",
                                            "text/plain", ""};
    httplib::Client c("127.0.0.1", port);
    for (int i = 0; i < 300; ++i) {
        const std::string& base = paths[rng() % paths.size()];
        // Percent-encode the junk so it reaches the router as bytes rather than breaking the request line.
        std::string tail;
        for (const char ch : junk(12)) {
            // Room for the percent sign, two hex digits and the closing NUL.
            char buf[4];
            // The cast keeps the value in 0 to 255. With a signed char, the byte E4 would widen to
            // FFFFFFE4 and be cut to "%FF" by the buffer size.
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(ch));
            tail += buf;
        }
        const std::string path = base + tail;
        const std::string body = junk(200);
        const std::string& type = types[rng() % types.size()];
        // Odd requests post the junk as a raw body under a random content type. Even ones send it
        // encoded in the query, so both ways into the field parsing get bad bytes.
        auto r =
            (i % 2) ? c.Post(path.c_str(), body, type.c_str()) : c.Get((path + "?" + Encode(body)).c_str());
        // An empty result means that no reply came at all. The test stops here, since the checks
        // below read the reply.
        ASSERT_TRUE(r) << "no answer to request " << i << " (" << path << ")";
        EXPECT_TRUE(r->status == 200 || r->status == 400 || r->status == 404 || r->status == 405 ||
                    r->status == 413)
            << r->status << " for " << path;
        if (r->status >= 400) {
            // With exceptions off, bad JSON gives a discarded value that is not an object, so a
            // wrong error body fails the check below instead of throwing.
            const json doc = json::parse(r->body, nullptr, false);
            EXPECT_TRUE(doc.is_object() && doc.contains("msg")) << r->status << " " << r->body;
        }
    }
    // After the sweep the same server must still register a device and deliver a file, which shows
    // that the junk left its state usable.
    EXPECT_TRUE(IsRandomId(Register("still-here"), "kxd"));
    EXPECT_EQ(Get(port, "/gameupdate/p/resource/android/a.txt").body, "a");
}

} // namespace
} // namespace devserver_test
