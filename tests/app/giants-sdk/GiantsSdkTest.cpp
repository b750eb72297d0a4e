// giants-sdk end to end: the real executable against a loopback server that
// plays the account, parameter and update servers.

#include "tests/support/TestWorld.h"
#include "tests/support/http/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using testing_support::LoopbackServer;

namespace {

// The same key goes into the route of the parameter server and into GIANTS_APP_KEY. A run that
// asked with another key would match no route.
const std::string kKey = "0123456789abcdef0123456789abcdef";
// The "prod" in this path has to agree with the fixture's default product, or the bundle requests
// find nothing.
const std::string kFolder = "/gameupdate/prod/resource/android/";

// The code stays -1 unless the command exited normally, so a run that broke off is not taken for
// one of the exit codes 0, 1 or 2.
struct RunResult {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string. A bundle that was not written therefore
// shows up as a mismatch in the comparison.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Wraps a word for the shell. Inside single quotes only the quote itself is special, so it is
// written by closing the quotes, adding an escaped quote and opening them again: a'b becomes
// 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each test gets its own server, counters and work folder. Several calls of Run within one test
// share them, which lets a later run find what an earlier one stored. The handlers answer with
// fixed text, and some check the request and answer differently when it is not the expected one.
class GiantsSdkTest : public ::testing::Test {
protected:
    GiantsSdkTest() {
        auto& http = server.Http();
        http.Post("/app/v1/mobile/register", [this](const httplib::Request&, httplib::Response& res) {
            // The handlers run on the server's threads while the test reads the counters, hence
            // the atomics.
            ++registrations;
            res.set_content(R"({"code":0,"content":{"kxUdid":"UDID-7"}})", "application/json");
        });
        http.Post("/app/v1/member/register", [this](const httplib::Request&, httplib::Response& res) {
            ++logins;
            // The code is the string "0" here and the number 0 in the registration reply. The
            // tests expect success from both, so the program has to accept either form.
            res.set_content(R"({"code":"0","content":{"kxAccount":"ACC-7","nikename":"Nick"}})",
                            "application/json");
        });
        http.Get("/app/v1/rank/today", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"code":0,"content":[{"userName":"DEBUG","userScore":11.2}]})",
                            "application/json");
        });
        http.Post("/app/v1/rank/upload", [](const httplib::Request& req, httplib::Response& res) {
            // The whole body is compared, so the order of the fields and the form of the score
            // count as well. Any difference is answered with code 9, and the upload test then
            // misses its success line.
            const bool expected = req.body == "kxUdid=ACC-7&userHead=1&userName=DEBUG&rankName=normal&"
                                              "userScore=11.2&mobileType=android&gameCode=1234567890";
            res.set_content(expected ? R"({"code":0})" : R"({"code":9,"msg":"unexpected form"})",
                            "application/json");
        });
        http.Post("/app/v1/upload/image", [](const httplib::Request& req, httplib::Response& res) {
            // Depending on how the body was parsed, the upload is found as a file part or still as
            // raw text. Both are searched for the fixed name aaaa.jpg, which must be sent although
            // the local file is called picture.jpg.
            const bool named = req.has_file("file")
                                   ? req.get_file_value("file").filename == "aaaa.jpg"
                                   : req.body.find("filename=\"aaaa.jpg\"") != std::string::npos;
            res.set_content(named ? "stored aaaa.jpg" : "no file", "text/plain");
        });
        http.Get("/app/v1/game/gettime", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the reply back for as long as the flag is set, which lets a test make the
            // server arbitrarily slow. The flag is polled every 10 ms.
            while (holdTime.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(R"({"code":0,"content":1766000000})", "application/json");
        });
        http.Get("/gameserver/app/v1/gameParam/" + kKey, [](const httplib::Request&, httplib::Response& res) {
            // Success is code 1 in this reply, unlike the 0 of the account replies. The values are
            // strings, and 1.5 is there to be refused as an integer.
            res.set_content(R"({"code":1,"dataCount":2,"message":"","dataList":[)"
                            R"({"name":"ZYVersion","value":"3","remark":""},)"
                            R"({"name":"InterCount","value":"1.5","remark":""}]})",
                            "application/json");
        });
        http.Get(kFolder + "bundle_list.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"version":"v2","resource":{"a.txt":"1","ui/b.txt":"2"}})",
                            "application/json");
        });
        http.Get(kFolder + "a.txt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("alpha", "text/plain");
        });
        http.Get(kFolder + "ui/b.txt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("beta", "text/plain");
        });
        // Four product folders whose list arrives with a good status but cannot be used: a web
        // page, nothing, JSON of the wrong type, and an object without its "resource" part.
        for (const char* product : {"html", "empty", "array", "noresource"})
            http.Get("/gameupdate/" + std::string(product) + "/resource/android/bundle_list.json",
                     [product](const httplib::Request&, httplib::Response& res) {
                         // The lambda holds a pointer to a string literal, which stays valid after
                         // the loop. Turning it into a std::string makes the comparisons below
                         // compare text rather than addresses. "empty" matches none of them and
                         // gets the empty body.
                         const std::string p = product;
                         res.set_content(p == "html"         ? "<html>busy</html>"
                                         : p == "array"      ? "[1]"
                                         : p == "noresource" ? R"({"version":"v3"})"
                                                             : "",
                                         "text/plain");
                     });
        // Started after the routes are in place, so no request can come before its handler.
        server.Start();
        // The file names the product "other", for which the server has no folder, while Run passes
        // GIANTS_UPDATE_PRODUCT. The bundle tests can pass only if the environment wins over the
        // file. The temporary stream closes at the end of the statement, so the text is on disk
        // before a run reads it.
        std::ofstream(work.Path() / "settings.json")
            << R"({"APP_ID": "1234567890", "UPDATE_PRODUCT": "other"})";
    }
    ~GiantsSdkTest() override {
        // Releases a handler that may still be waiting in the time route before the server is
        // stopped. The server is stopped in the destructor's body because the counters and flags
        // the handlers use are declared after it and so are destroyed before it.
        holdTime = false;
        server.Stop();
    }

    /// Runs giants-sdk with `args` against the loopback server.
    RunResult Run(const std::string& args) {
        // Both files are overwritten by each run, so a result holds the output of its own run
        // alone.
        const fs::path out = work.Path() / "out.txt", err = work.Path() / "err.txt";
        const std::string base = server.BaseUrl();
        // All settings stand as assignments before the command, so they hold for this one process.
        // `environment` is joined on directly and needs its own trailing space, while `extraEnv`
        // gets one here. `args` is not quoted, so the shell splits it into words. Input comes from
        // /dev/null, so a command that waits for a key sees the end of input at once.
        const std::string command =
            environment + "GIANTS_ACCOUNT_SERVER=" + Quote(base) + " GIANTS_PARAMS_SERVER=" + Quote(base) +
            " GIANTS_UPDATE_SERVER=" + Quote(base) + " GIANTS_UPDATE_PRODUCT=" + product +
            " GIANTS_APP_KEY=" + kKey + " GIANTS_UPLOAD_HOST=127.0.0.1:" + std::to_string(server.Port()) +
            " " + extraEnv + " " + Quote(GIANTS_SDK_BINARY) + " --settings " +
            Quote((work.Path() / "settings.json").string()) + " --data-dir " + Quote(dataDir().string()) +
            " " + args + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
        const int status = std::system(command.c_str());
        RunResult r;
        // std::system returns a wait status, not the exit code, so the code has to be extracted
        // from it.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }
    // Kept for the whole test, so a second Run starts with the device id and bundles of the first.
    fs::path dataDir() const { return work.Path() / "data"; }

    LoopbackServer server;
    testing_support::TempDir work;
    std::atomic<int> registrations{0}, logins{0};
    std::atomic<bool> holdTime{false};
    std::string product = "prod"; ///< the update server's product folder
    std::string environment;      ///< more "NAME=value " words before the command
    std::string extraEnv;         ///< more NAME=VALUE words for the run's environment
};

// The counters tell the start-up chain's requests apart from the command's own. The first run adds
// one registration and one login. The second adds no registration and two logins, one by the chain
// and one by the command, which makes three.
TEST_F(GiantsSdkTest, RegisterThenLoginRunAfterTheStartUpChain) {
    RunResult r = Run("register");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "true ***\n") << "the device id is a credential and is not shown";
    EXPECT_EQ(registrations, 1) << "the start-up chain registered; the command found the stored id";
    EXPECT_EQ(logins, 1);
    // The log line must be there while the id is not. Checking the id alone would also pass on a
    // log that was empty.
    EXPECT_NE(r.err.find("Korvasdk:注册手机=>"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("UDID-7"), std::string::npos) << "no credential in the log lines";

    r = Run("login");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "true \n");
    EXPECT_EQ(registrations, 1) << "the stored id is used";
    EXPECT_EQ(logins, 3) << "the chain's login, then the command's";

    r = Run("rank today");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "true {\"code\":0,\"content\":[{\"userName\":\"DEBUG\",\"userScore\":11.2}]}\n");
}

TEST_F(GiantsSdkTest, ParamsWaitForTheOneFetch) {
    struct Case {
        std::string args, out;
    };
    // InterCount is "1.5", which is no whole number, so "params int" returns the given default 9
    // rather than 1. The list prints its rows before the result line.
    const Case cases[] = {
        {"params get ZYVersion", "true 3\n"},
        {"params get Missing fallback", "true fallback\n"},
        {"params int ZYVersion 0", "true 3\n"},
        {"params int InterCount 9", "true 9\n"},
        {"params list", "ZYVersion = 3\nInterCount = 1.5\ntrue 2 parameters\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.code, 0) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

// Three runs over one data folder: the first downloads, the second compares versions, the third
// reads a stored file.
TEST_F(GiantsSdkTest, BundlesUpdateFetchesTheChangedFilesThenFindsNothingToDo) {
    RunResult r = Run("bundles update");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "true v2\n");
    EXPECT_NE(r.err.find("本次更新文件数：2"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(dataDir() / "res" / "a.txt"), "alpha");
    // The folder part of the name in the list must be recreated below "res".
    EXPECT_EQ(Slurp(dataDir() / "res" / "ui" / "b.txt"), "beta");

    r = Run("bundles update");
    EXPECT_EQ(r.code, 0) << r.err;
    // The second run can know "v2" as its own version only from what the first one stored.
    EXPECT_EQ(r.out, "true nothing to update, version \"v2\"\n");

    r = Run("bundles load ui/b.txt");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "beta\ntrue 4 bytes\n");
}

TEST_F(GiantsSdkTest, BundlesUpdateWithAnUnreadableServerListFails) {
    for (const char* folder : {"html", "empty", "array", "noresource"}) {
        // Run builds its command from this member, so it must be set before the call.
        product = folder;
        RunResult r = Run("bundles update");
        EXPECT_EQ(r.code, 1) << folder << "\n" << r.err;
        // The reason goes to standard output as the result line, with the full address of the
        // list, so it shows which server folder is at fault.
        EXPECT_EQ(r.out, "false the server's version file \"" + server.BaseUrl() + "/gameupdate/" + folder +
                             "/resource/android/bundle_list.json\" is not a readable list\n")
            << folder;
        // The count of files to update is still logged, and it must be 0: a list that cannot be
        // read must not lead to downloads.
        EXPECT_NE(r.err.find("本次更新文件数：0"), std::string::npos) << folder << "\n" << r.err;
    }
}

TEST_F(GiantsSdkTest, OneRunPerOperation) {
    // The server looks at the file name alone, so the content need not be an image.
    std::ofstream(work.Path() / "picture.jpg") << "not really a picture";
    struct Case {
        std::string args;
        int code;
        std::string out; // the result line ("*" stands for any text); earlier stdout lines are not compared
    };
    // The rows run in order on one data folder. "new-user" stands twice because its second run
    // starts from what the first one left and must give the same answer.
    const Case cases[] = {
        {"time", 0, "true 1766000000"},
        {"rank upload DEBUG 1 11.2", 0, "true Korvasdk:上传排行信息成功"},
        // The server has no such page: the failed request gives an empty reply.
        {"rank total", 1, "false Korvasdk:获取总排行json字符解析异常"},
        {"upload " + (work.Path() / "picture.jpg").string(), 0, "true stored aaaa.jpg"},
        {"upload " + (work.Path() / "missing.jpg").string(), 1,
         "false cannot read \"" + (work.Path() / "missing.jpg").string() + "\""},
        {"new-user", 0, "true new user today"},
        {"new-user", 0, "true new user today"},
        {"review", 1, "false 评论失败"},                 // back at once (end of input): well under 14 s
        {"config", 0, "true * of 20 services selected"}, // "*": as many as the shipped configuration selects
        {"bundles load nothing/here", 1, "false no resource \"nothing/here\" (or it is empty)"},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        // Finds the line break before the last line. The search starts at size - 2 to skip the
        // final one: in "beta\ntrue 4 bytes\n", 18 characters, it starts at 16 and finds position
        // 4, so the last line begins at 5. Output shorter than two characters starts at 0, since
        // the unsigned subtraction would wrap.
        const size_t start = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
        // With no earlier line break the whole output is the last line.
        const std::string last = r.out.substr(start == std::string::npos ? 0 : start + 1);
        const size_t star = c.out.find('*');
        if (star == std::string::npos) {
            EXPECT_EQ(last, c.out + "\n") << c.args << "\n" << r.err;
        } else {
            // The text before the star must open the line and the text after it must close it, so
            // the number of selected services may change with the configuration.
            EXPECT_TRUE(last.starts_with(c.out.substr(0, star)) &&
                        last.ends_with(c.out.substr(star + 1) + "\n"))
                << c.args << ": " << last;
        }
    }
}

TEST_F(GiantsSdkTest, ConfigWithAConfigurationFileThatIsRefusedFails) {
    const fs::path assets = work.Path() / "assets";
    fs::create_directories(assets / "resources" / "Configs");
    // A valid JSON object whose "allState" is a string. It is refused for its content, not for its
    // syntax.
    std::ofstream(assets / "resources" / "Configs" / "SDKConfig.json") << R"({"allState": "Admob"})";
    // The trailing space matters, since Run puts the next assignment right behind this text.
    environment = "GIANTS_ASSETS=" + Quote(assets.string()) + " ";
    const RunResult r = Run("config");
    EXPECT_EQ(r.code, 1) << r.err;
    // Only the start is compared, as the detail after the colon belongs to the configuration
    // reader.
    EXPECT_TRUE(r.out.starts_with("false Configs/SDKConfig is not a valid configuration: ")) << r.out;
    EXPECT_EQ(r.out.find("services selected"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("error: SDKConfigReader: Configs/SDKConfig is not a valid configuration"),
              std::string::npos)
        << r.err;
}

// Exit code 2 is kept apart from the 1 of a command that ran and failed, so a script can tell a
// wrong call from a false result.
TEST_F(GiantsSdkTest, UsageErrorsExitWithTwoAndRunNothing) {
    const char* cases[] = {
        "",                                           // no command
        "frobnicate",                                 // unknown command
        "rank upload DEBUG one 11.2",                 // HEAD not a number
        "rank upload DEBUG 1",                        // SCORE missing
        "params int ZYVersion x",                     // DEFAULT not a number
        "bundles load",                               // NAME missing
        "time extra",                                 // one argument too many
        "--timeout soon time",                        // bad option value
        "time --no-such-option",                      // unknown option after the command
        "--settings /nonexistent/settings.json time", // a settings file that cannot be read
    };
    for (const char* args : cases) {
        RunResult r = Run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        // One line that says where to look: the command's usage or the help.
        EXPECT_EQ(r.err.rfind("giants-sdk: ", 0), 0u) << args << "\n" << r.err;
        // The first line break is also the last character, so there is exactly one line. On empty
        // text both sides would be the same huge value, but the prefix check above already fails
        // then.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << "\n" << r.err;
        EXPECT_TRUE(r.err.find("usage: giants-sdk") != std::string::npos ||
                    r.err.find("giants-sdk --help") != std::string::npos)
            << args << "\n"
            << r.err;
    }
    // The counter covers all the runs of the loop. A single registration by any of them would show
    // that the start-up chain ran before the arguments were checked.
    EXPECT_EQ(registrations, 0) << "nothing started";
}

// Without the URL opener the review printed a store prompt, then buried the reason among the start-up lines.
TEST_F(GiantsSdkTest, AReviewWithoutTheUrlOpenerSaysWhatIsMissingInOneLine) {
    // An empty folder as the whole PATH means that xdg-open cannot be found, whatever is installed
    // on the machine.
    testing_support::TempDir emptyPath;
    extraEnv = "PATH=" + Quote(emptyPath.Str());
    const RunResult r = Run("review");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "giants-sdk: review needs xdg-open, which is not installed (the store page opens in the "
                     "browser through it; install the xdg-utils package)\n");
    EXPECT_EQ(registrations, 0) << "nothing started";
}

TEST_F(GiantsSdkTest, TimeLimitGivesAClearFalseResult) {
    // Set before the run and left set, so the time request gets no answer until the destructor
    // releases it.
    holdTime = true;
    const auto start = std::chrono::steady_clock::now();
    RunResult r = Run("time --timeout 1");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "false no result within 1 s\n");
    // The request still held by the server does not keep the process 3 s longer.
    EXPECT_LT(took, 2.5) << "the run ended " << took - 1.0 << " s after its time limit";

    const RunResult half = Run("time --timeout 0.5");
    // The limit is printed as it was given: 0.5 with its fraction, and 1 above without one.
    EXPECT_EQ(half.out, "false no result within 0.5 s\n");
}

} // namespace
