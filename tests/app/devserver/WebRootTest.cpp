// The page's files beside the services (--web-root): what is served, what is
// refused, and the cross-origin-isolation headers on every reply.

#include "app/giants-devserver/WebRoot.h"
#include "tests/app/devserver/DevServerFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>

namespace devserver_test {
namespace {

using devserver::WebRoot;

// The web root is a subfolder of the temporary folder, so outside.txt can lie next to it: a real,
// readable file that a wrong path could reach. The constructor fills in the options but does not
// start the server, which leaves a test free to change them first.
class WebRootTest : public DevServerTest {
protected:
    WebRootTest() {
        root = site.Path() / "web";
        WriteFile(root / "index.html", "<!doctype html>page");
        // The length is given because the literal starts with a NUL. Without it the string, and so
        // the file, would be empty.
        WriteFile(root / "giants.wasm", std::string("\0asm\1\0\0\0", 8));
        WriteFile(root / "giants.js", "var Module;");
        WriteFile(root / "scripts" / "touch.txt", "90 quit\n");
        WriteFile(root / "scripts" / "index.html", "scripts");
        WriteFile(root / ".hidden", "secret");
        WriteFile(site.Path() / "outside.txt", "outside");
        // The link's own name lies inside the root while its target does not, so a check of the
        // path text alone would let it through.
        std::filesystem::create_symlink(site.Path() / "outside.txt", root / "escape.txt");
        options.webRoot = root;
    }
    testing_support::TempDir site;
    std::filesystem::path root;
};

// Calls ServeStatic directly, without a socket. The targets are raw request targets, so the query
// and the percent escapes are still in them.
TEST_F(WebRootTest, ServesFilesWithTheirTypes) {
    struct Case {
        const char* target;
        const char* type;
        std::string body;
    };
    // A path that ends in a slash gets that folder's index.html, a query does not affect the file
    // chosen, and %74 is decoded to "t" before the lookup.
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "<!doctype html>page"},
        {"/index.html?script=touch&seed=1", "text/html; charset=utf-8", "<!doctype html>page"},
        {"/giants.wasm", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
        {"/giants.js", "text/javascript; charset=utf-8", "var Module;"},
        {"/scripts/touch.txt", "text/plain; charset=utf-8", "90 quit\n"},
        {"/scripts/", "text/html; charset=utf-8", "scripts"},
        {"/scripts/%74ouch.txt", "text/plain; charset=utf-8", "90 quit\n"},
    };
    for (const Case& c : cases) {
        const auto reply = WebRoot::ServeStatic(root, "GET", c.target);
        ASSERT_TRUE(reply) << c.target;
        EXPECT_EQ(reply->status, 200) << c.target;
        EXPECT_EQ(reply->contentType, c.type) << c.target;
        EXPECT_EQ(reply->body, c.body) << c.target;
    }
    const auto head = WebRoot::ServeStatic(root, "HEAD", "/giants.js");
    // Stops the test when there is no reply, because the next lines dereference it.
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->body.empty());
    // A HEAD reply has no body but must still tell the size a GET would send: "var Module;" is 11
    // bytes.
    EXPECT_EQ(head->length, 11u);
}

// Refusal is an empty result, not an error status. The list covers steps out of the root both
// plain and as %2e%2e, a folder without its closing slash, broken or cut-off escapes, an encoded
// NUL, and targets that do not begin with a slash.
TEST_F(WebRootTest, RefusesWhatIsNotAFileUnderTheRoot) {
    for (const char* target : {"/../outside.txt", "/scripts/../../outside.txt", "/%2e%2e/outside.txt",
                               "/.hidden", "/escape.txt", "/missing.js", "/scripts", "/scripts\\touch.txt",
                               "/giants.js%00.txt", "/bad%zz", "/trailing%2", "giants.js", ""}) {
        EXPECT_FALSE(WebRoot::ServeStatic(root, "GET", target)) << target;
    }
    // The file exists, so the method alone is the reason for the refusal.
    EXPECT_FALSE(WebRoot::ServeStatic(root, "POST", "/index.html"));
    EXPECT_FALSE(WebRoot::ServeStatic({}, "GET", "/index.html")); // no web root: nothing is a file
}

// Over a real socket: the page and a service from one port, both cross-origin isolated.
TEST_F(WebRootTest, PageAndServicesShareOnePortWithIsolationHeaders) {
    Start(devserver::DevServerPorts::Single(0));
    httplib::Client client("127.0.0.1", server->AccountPort());
    const auto page = client.Get("/?script=touch");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html>page");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const auto wasm = client.Get("/giants.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");

    // Registering a device between the page requests shows that the services still answer while a
    // web root is set.
    const std::string device = Register("web-device");
    EXPECT_FALSE(device.empty());
    const auto service = client.Get("/app/v1/game/gettime");
    ASSERT_TRUE(service);
    // The 404 is kept for the header loop below, since error replies need the isolation headers as
    // well.
    const auto missing = client.Get("/no-such-file.js");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    const auto head = client.Head("/giants.js");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // The length that ServeStatic reports for HEAD has to arrive as the header, although no body
    // follows.
    EXPECT_EQ(head->get_header_value("Content-Length"), "11");
    EXPECT_TRUE(head->body.empty());
    // A reply the server makes itself, without a service: a body over its limit.
    const auto refused = client.Post("/giants.js", std::string(2 * 1024 * 1024, 'x'), "text/plain");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    // The loop goes over pointers because httplib::Result can be moved but not copied, so an
    // initializer list of the results themselves would not compile.
    for (const httplib::Result* r : {&page, &wasm, &service, &missing, &head, &refused}) {
        EXPECT_EQ((*r)->get_header_value("Cross-Origin-Opener-Policy"), "same-origin");
        EXPECT_EQ((*r)->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
        EXPECT_EQ((*r)->get_header_value("Cross-Origin-Resource-Policy"), "same-origin");
    }
}

TEST_F(WebRootTest, WithoutAWebRootNoFilesAndNoIsolationHeaders) {
    // The fixture's constructor has set the web root, so it must be cleared before Start.
    options.webRoot.clear();
    Start(devserver::DevServerPorts::Single(0));
    httplib::Client client("127.0.0.1", server->AccountPort());
    const auto page = client.Get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);
    // The other test finds this header on a 404 too, so its absence here comes from the missing
    // web root and not from the status.
    EXPECT_FALSE(page->has_header("Cross-Origin-Embedder-Policy"));
}

} // namespace
} // namespace devserver_test
