// The test console's upload: the client's multipart body, storage, names.

#include "tests/app/devserver/DevServerFixture.h"

namespace devserver_test {
namespace {

// Drives a running dev server over HTTP and checks three things: the reply, the files below the
// data folder's uploads directory, and what a later download returns. Upload wraps raw bytes in
// the client's own multipart writer and posts them to the account port, so the server's reader
// meets the format the client sends. Start has to run before Upload or Get, because both take the
// port from the running server. Refusals are told apart by status and by a piece of the message.
class UploadTest : public DevServerTest {
protected:
    /// The client's own multipart body, byte for byte.
    static std::string Body(const std::string& boundary, const std::string& fileName,
                            const std::string& bytes) {
        return HttpUtils::MultipartBody(boundary, fileName, bytes);
    }
    Reply Upload(const std::string& fileName, const std::string& bytes) {
        // The same boundary goes into the body and into the Content-Type header; if the two
        // differed, the reader would find no part.
        const std::string boundary = "8DBE5F3A1C2B4D0";
        // The port is asked for on each call, so Upload keeps working after a test has started the
        // server again.
        return PostRaw(server->AccountPort(), "/app/v1/upload/image", Body(boundary, fileName, bytes),
                       "multipart/form-data;charset=utf-8;boundary=" + boundary);
    }
    std::filesystem::path Uploads() const { return options.dataDir / "uploads"; }
};

// The payload is 24 + 70000 = 70024 bytes with a NUL near the front, so storing it as a C string
// would cut it short and fail both the size and the content check.
TEST_F(UploadTest, EveryUploadIsStoredWholeUnderItsOwnNumber) {
    Start();
    // Bytes that look like a boundary line or hold NUL must come back unchanged.
    const std::string bytes =
        std::string("\x89PNG\r\n\x00\x01--8DBE5F3A1C2B4D0\r\n", 24) + std::string(70000, 'z');
    const Reply first = Upload("aaaa.jpg", bytes);
    // Stops the test here on a failed upload, since the lines below index into "content".
    ASSERT_EQ(first.Code(), "0") << first.body;
    // The stored name is a six-digit, zero-padded number, a hyphen and the client's name, so equal
    // client names do not collide.
    EXPECT_EQ(first.doc["content"]["fileName"], "000001-aaaa.jpg");
    EXPECT_EQ(first.doc["content"]["size"], bytes.size());
    EXPECT_EQ(ReadFile(Uploads() / "000001-aaaa.jpg"), bytes);

    const Reply second = Upload("aaaa.jpg", "second");
    EXPECT_EQ(second.doc["content"]["fileName"], "000002-aaaa.jpg") << "the first is not overwritten";
    EXPECT_EQ(ReadFile(Uploads() / "000001-aaaa.jpg"), bytes);

    // The url from the reply is requested as it stands, which ties the upload reply to the
    // download route.
    const Reply back = Get(server->AccountPort(), first.doc["content"]["url"].get<std::string>());
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body, bytes);

    // The third upload must get 000003, not 000001, so the number cannot live in the server's
    // memory alone.
    Start(); // numbering goes on after a restart
    EXPECT_EQ(Upload("图片.png", "x").doc["content"]["fileName"], "000003-图片.png");
}

// A bad name has to be refused with 400, not trimmed into a good one. The list covers parent
// steps, both kinds of slash, a leading dot, an absolute path and a name of 201 characters.
TEST_F(UploadTest, NamesThatCouldLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
    Start();
    for (const std::string& name :
         std::vector<std::string>{"../escape.jpg", "../../etc/passwd", "sub/a.jpg", "a\\b.jpg", ".hidden",
                                  "..", "/abs.jpg", std::string(201, 'n')}) {
        const Reply r = Upload(name, "data");
        EXPECT_EQ(r.status, 400) << name;
        EXPECT_NE(r.Msg().find("file name refused"), std::string::npos) << name << ": " << r.Msg();
    }
    // With an error_code the file system calls report failure without throwing. The folder may be
    // absent or empty, and is_empty is asked only when it exists.
    std::error_code ec;
    EXPECT_TRUE(!std::filesystem::exists(Uploads(), ec) || std::filesystem::is_empty(Uploads(), ec));
    // From the uploads folder, "../escape.jpg" would land exactly here.
    EXPECT_FALSE(std::filesystem::exists(options.dataDir / "escape.jpg"));
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "escape.jpg"));

    // Downloads take a name from the URL, so the same kind of path steps must be refused on
    // reading too.
    for (const std::string name : {"../state/accounts.json", "..", "x/../../y"}) {
        const Reply r = Get(server->AccountPort(), "/app/v1/upload/files/" + name);
        EXPECT_EQ(r.status, 400) << name;
    }
    // A well-formed name with no stored file is 404, which keeps "not there" apart from the 400
    // for "not allowed".
    EXPECT_EQ(Get(server->AccountPort(), "/app/v1/upload/files/000009-none.jpg").status, 404);
}

TEST_F(UploadTest, BodiesThatAreNotOneFilePartAre400) {
    Start();
    struct Case {
        const char* what;
        std::string body, type, message;
    };
    const std::string b = "BOUNDARY";
    const std::string mp = "multipart/form-data;boundary=" + b;
    // The first case fails on its content type. The others are well-formed multipart bodies that
    // break one rule each: the part is called "file", there is one of it, and it has a filename.
    const std::vector<Case> cases = {
        {"a form", "file=abc", "application/x-www-form-urlencoded", "expected a multipart"},
        {"another part name",
         "--" + b + "\r\nContent-Disposition:form-data;name=\"image\";filename=\"a.jpg\"\r\n\r\nx\r\n--" + b +
             "--\r\n",
         mp, "no part named \"file\""},
        {"two file parts",
         "--" + b + "\r\nContent-Disposition:form-data;name=\"file\";filename=\"a.jpg\"\r\n\r\nx\r\n--" + b +
             "\r\nContent-Disposition:form-data;name=\"file\";filename=\"b.jpg\"\r\n\r\ny\r\n--" + b +
             "--\r\n",
         mp, "more than one"},
        {"no filename",
         "--" + b + "\r\nContent-Disposition:form-data;name=\"file\"\r\n\r\nx\r\n--" + b + "--\r\n", mp,
         "no filename"},
    };
    for (const Case& c : cases) {
        const Reply r = PostRaw(server->AccountPort(), "/app/v1/upload/image", c.body, c.type);
        EXPECT_EQ(r.status, 400) << c.what;
        // The status alone would not show which check fired, so a fragment of the message is
        // matched as well.
        EXPECT_NE(r.Msg().find(c.message), std::string::npos) << c.what << ": " << r.body;
    }
    // A body the multipart reader cannot follow still gets a 400 with a message.
    const Reply broken = PostRaw(server->AccountPort(), "/app/v1/upload/image", "garbage", mp);
    EXPECT_EQ(broken.status, 400);
    // The error code is the string "400", in the same field that holds "0" after a successful
    // upload.
    EXPECT_EQ(broken.Code(), "400") << broken.body;
    // The path exists for POST, so a GET is answered 405 and not 404.
    EXPECT_EQ(Get(server->AccountPort(), "/app/v1/upload/image").status, 405);
}

} // namespace
} // namespace devserver_test
