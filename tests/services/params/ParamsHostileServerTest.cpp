// The parameter client against servers that misbehave on purpose. Whatever
// the server sends - 100 MB, a reply without end, 100,000 nested brackets,
// wrong types in every field, or nothing at all - the one fetch ends once, the
// stored copy ("KXParams") is only ever replaced by a readable reply, the
// lookups fall back to it, and no frame takes more than 50 ms meanwhile.
#include "services/params/KXParamManager.h"

#include "tests/services/account/ServiceTestWorld.h"
#include "tests/support/http/FrameWatch.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

using platform::LogLevel;
using testing_support::FrameWatch;
using testing_support::RawHttpServer;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// Written just as the record writes itself, with all members in declaration order, so the store
// can be compared as text. The value "stored" tells this copy apart from the lookup default.
constexpr const char* kStored =
    R"({"code":0,"dataCount":1,"message":"","dataList":[{"name":"A","value":"stored","remark":""}]})";

class ParamsHostileServerTest : public testing_support::ServiceTestWorld {
protected:
    ParamsHostileServerTest() { UseServers(server.Url(), server.Url()); }
    // The reply limit is shared by the whole process, and one test lowers it to 100 bytes. Without
    // the reset, later tests would have their replies refused.
    ~ParamsHostileServerTest() override {
        server.Stop();
        HttpUtils::SetMaxReplyBytes(HttpUtils::kDefaultMaxReplyBytes);
    }
    static std::string Stored() { return platform::Settings().GetString("KXParams", "<none>"); }

    // Creates the manager and steps (timed) until its one fetch was handled.
    KXParamManager& Loaded() {
        KXParamManager& m = *KXParamManager::Instance();
        EXPECT_TRUE(frames.Until([&] { Step(); }, [&] { return m.Loaded(); }, 60000));
        // Five more timed frames, so that work done just after the reply was handled is measured
        // as well.
        frames.For([&] { Step(); }, 5);
        return m;
    }
    // Ends the previous row's manager and waits until no request is running, so that nothing from
    // that row can reach the log or the store of the next.
    void Fresh() {
        if (KXParamManager* m = KXParamManager::Instance(); m) world->Destroy(m->Object());
        Step();
        EXPECT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(30)));
    }

    RawHttpServer server;
    FrameWatch frames;
};

TEST_F(ParamsHostileServerTest, HostileRepliesFallBackToTheStoredCopyAndStoreNothing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* name;
        std::string head; // a streamed reply when not empty
        std::uint64_t bodyBytes = 0;
        std::string reply; // else this reply
        const char* logLine = nullptr;
    };
    const std::string sized100 =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(100 * kMiB) + "\r\nConnection: close\r\n\r\n";
    const Case cases[] = {
        {"a reply of 100 MB", sized100, 100 * kMiB, {}, "HttpUtils: the reply is larger than 8388608 bytes"},
        {"a reply that never ends",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
         0,
         {},
         "HttpUtils: the reply is larger than 8388608 bytes"},
        {"100,000 nested brackets", {}, 0, RawHttpServer::Reply(200, deep), "转换Json格式失败:"},
        {"a list nested deep",
         {},
         0,
         RawHttpServer::Reply(200, R"({"code":0,"dataList":)" + deep + "}"),
         "转换Json格式失败:"},
        {"code as text",
         {},
         0,
         RawHttpServer::Reply(200, R"({"code":"0","dataList":[]})"),
         "转换Json格式失败:"},
        {"dataCount as a list",
         {},
         0,
         RawHttpServer::Reply(200, R"({"dataCount":[1],"dataList":[]})"),
         "转换Json格式失败:"},
        {"message as a number",
         {},
         0,
         RawHttpServer::Reply(200, R"({"message":5,"dataList":[]})"),
         "转换Json格式失败:"},
        {"dataList as an object",
         {},
         0,
         RawHttpServer::Reply(200, R"({"dataList":{"name":"A"}})"),
         "转换Json格式失败:"},
        {"a unit that is a string",
         {},
         0,
         RawHttpServer::Reply(200, R"({"dataList":["A"]})"),
         "转换Json格式失败:"},
        {"a name as a number",
         {},
         0,
         RawHttpServer::Reply(200, R"({"dataList":[{"name":1,"value":"v"}]})"),
         "转换Json格式失败:"},
        {"a value as a list",
         {},
         0,
         RawHttpServer::Reply(200, R"({"dataList":[{"name":"A","value":["v"]}]})"),
         "转换Json格式失败:"},
        {"a remark as an object",
         {},
         0,
         RawHttpServer::Reply(200, R"({"dataList":[{"name":"A","value":"v","remark":{}}]})"),
         "转换Json格式失败:"},
        {"the top as a list",
         {},
         0,
         RawHttpServer::Reply(200, R"([{"name":"A","value":"v"}])"),
         "转换Json格式失败:"},
        {"an error status", {}, 0, RawHttpServer::Reply(500, kStored), "网络异常(HttpGet)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        log->Clear();
        platform::Settings().SetString("KXParams", kStored);
        if (!c.head.empty()) {
            server.SetStreamingReply(c.head, std::string(64 * 1024, '{'), c.bodyBytes);
        } else {
            server.ClearStreamingReply();
            server.SetDefaultReply(c.reply);
        }
        KXParamManager& m = Loaded();
        EXPECT_TRUE(m.Loaded());
        EXPECT_EQ(m.GetParam("A", "default"), "stored") << "the stored copy stands in";
        EXPECT_EQ(Stored(), kStored) << "nothing invalid is stored";
        EXPECT_TRUE(log->Contains(c.logLine)) << c.logLine;
    }
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

// A reply is a parameter list only with its code and its list: any other JSON object would otherwise
// replace the stored copy with an empty list, for this run and every later one. The format error
// line is the one for text that is no JSON; a reply of nothing gets an error line of its own.
TEST_F(ParamsHostileServerTest, RepliesWithoutTheirFieldsAreFormatErrorsAndTheStoredCopyStays) {
    struct Case {
        const char* name;
        std::string body;
        const char* line; ///< the one line that says what was wrong
        LogLevel level;
    };
    const Case cases[] = {
        {"an object of other members", R"({"a":"b"})", "转换Json格式失败:{\"a\":\"b\"}", LogLevel::Info},
        {"an empty object", "{}", "转换Json格式失败:{}", LogLevel::Info},
        {"a list without a code", R"({"dataList":[{"name":"A","value":"server"}]})",
         "转换Json格式失败:", LogLevel::Info},
        {"a code without a list", R"({"code":0})", "转换Json格式失败:", LogLevel::Info},
        {"a null code", R"({"code":null,"dataList":[]})", "转换Json格式失败:", LogLevel::Info},
        {"a null list", R"({"code":0,"dataList":null})", "转换Json格式失败:", LogLevel::Info},
        // The transport takes a byte-order mark off, so both reach the manager as nothing.
        {"an empty reply", "", "KXParamManager: the parameter reply is empty", LogLevel::Error},
        {"a byte-order mark alone", "\xEF\xBB\xBF", "KXParamManager: the parameter reply is empty",
         LogLevel::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        log->Clear();
        platform::Settings().SetString("KXParams", kStored);
        server.ClearStreamingReply();
        server.SetDefaultReply(RawHttpServer::Reply(200, c.body));
        KXParamManager& m = Loaded();
        EXPECT_EQ(m.GetParam("A", "default"), "stored") << "the stored copy stands in";
        EXPECT_EQ(Stored(), kStored) << "the stored copy stays";
        EXPECT_TRUE(log->Contains(c.line, c.level)) << c.line;
        EXPECT_FALSE(log->Contains("网络异常(HttpGet)")) << "the request itself succeeded";
    }
    // The next run still has the copy: the server is down now.
    Fresh();
    server.SetDefaultReply(RawHttpServer::Reply(500, ""));
    EXPECT_EQ(Loaded().GetParam("A", "default"), "stored");
}

TEST_F(ParamsHostileServerTest, ALargeReadableReplyIsReadOffTheMainThreadAndStored) {
    // About 1 MiB of units: read on the worker, so the frame only stores it.
    std::string body = R"({"code":0,"dataList":[)";
    int units = 0;
    while (body.size() < kMiB) {
        if (units) body += ",";
        body += R"({"name":"N)" + std::to_string(units++) + R"(","value":"v","remark":""})";
    }
    body += "]}";
    server.SetDefaultReply(RawHttpServer::Reply(200, body));
    KXParamManager& m = Loaded();
    ASSERT_TRUE(m.paramsData);
    EXPECT_EQ(static_cast<int>(m.paramsData->dataList.size()), units);
    EXPECT_EQ(m.GetParam("N" + std::to_string(units - 1), "default"), "v");
    const auto stored = KXParamsData::FromJson(Stored());
    ASSERT_TRUE(stored) << "the stored copy is readable";
    EXPECT_EQ(static_cast<int>(stored->dataList.size()), units);
    EXPECT_TRUE(log->Contains("获取在线参数: || N0 : v || N1 : v", LogLevel::Info));
    if (!FrameWatch::kUnderSanitizer) {
        EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                         << frames.LongestWork().count() << " µs of work)";
    }
}

TEST_F(ParamsHostileServerTest, TheBoundComesFromTheSettings) {
    SDKData d = SDKData::Get();
    d.MAX_REPLY_BYTES = 100;
    // Must come before Loaded() creates the manager, so that the fetch runs under the new limit.
    SDKData::Set(d);
    // Readable JSON whose value alone is 200 characters, twice the limit. If the limit were
    // ignored, the lookup would return those characters instead of "stored".
    const std::string big =
        R"({"code":0,"dataList":[{"name":"A","value":")" + std::string(200, 'v') + R"("}]})";
    server.SetDefaultReply(RawHttpServer::Reply(200, big));
    platform::Settings().SetString("KXParams", kStored);
    KXParamManager& m = Loaded();
    EXPECT_EQ(m.GetParam("A", "default"), "stored");
    EXPECT_EQ(Stored(), kStored);
    EXPECT_TRUE(log->Contains("HttpUtils: the reply is larger than 100 bytes", LogLevel::Error));
}

TEST_F(ParamsHostileServerTest, ASilentServerLeavesTheDefaultsUntilTheLineCloses) {
    server.SetSilent(true);
    platform::Settings().SetString("KXParams", kStored);
    KXParamManager& m = *KXParamManager::Instance();
    ASSERT_TRUE(server.WaitForRequests(1));
    frames.For([&] { Step(); }, 200);
    EXPECT_FALSE(m.Loaded());
    EXPECT_EQ(m.GetParam("A", "default"), "default") << "before the reply, the defaults";
    server.Stop();
    ASSERT_TRUE(frames.Until([&] { Step(); }, [&] { return m.Loaded(); }, 60000));
    EXPECT_EQ(m.GetParam("A", "default"), "stored");
    EXPECT_EQ(Stored(), kStored);
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

} // namespace
