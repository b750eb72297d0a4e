#include "services/params/KXParamManager.h"

#include "tests/services/account/ServiceTestWorld.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using platform::LogLevel;
using testing_support::RawHttpServer;

namespace {

// The unit named "42" lets the enum test look up a number that has no named member. VerifyMode is
// left out on purpose by the tests that need a missing name.
constexpr const char* kThreeUnits = R"({"code":0,"dataCount":3,"message":"ok","dataList":[)"
                                    R"({"name":"ShowBanner","value":"1","remark":"banner"},)"
                                    R"({"name":"InterCount","value":"12","remark":""},)"
                                    R"({"name":"42","value":"answer","remark":""}]})";

class KXParamManagerTest : public testing_support::ServiceTestWorld {
protected:
    KXParamManagerTest() { UseServers(server.Url(), server.Url()); }
    // Runs before the base class is torn down, so the server no longer answers while the world
    // goes away.
    ~KXParamManagerTest() override { server.Stop(); }

    // Creates the manager and steps until its one fetch was handled.
    KXParamManager& Loaded() {
        KXParamManager& m = *KXParamManager::Instance();
        EXPECT_TRUE(StepUntil([&] { return m.Loaded(); }));
        return m;
    }
    static std::string Stored() { return platform::Settings().GetString("KXParams", "<none>"); }
    static void Store(const std::string& text) { platform::Settings().SetString("KXParams", text); }

    RawHttpServer server{RawHttpServer::Reply(200, kThreeUnits)};
};

TEST_F(KXParamManagerTest, FetchesOnceWithAPlainGetToTheKeyedAddress) {
    KXParamManager& m = Loaded();
    EXPECT_EQ(m.GetParam("ShowBanner", "0"), "1");
    EXPECT_EQ(KXParamManager::Instance(), &m);
    // Keeps stepping after the reply was handled, so that a second fetch would have time to show
    // in the request count.
    StepFor(30);
    ASSERT_EQ(server.RequestCount(), 1) << "one fetch per run";
    EXPECT_EQ(RawHttpServer::RequestLine(server.Requests()[0]),
              "GET /gameserver/app/v1/gameParam/0123456789abcdef0123456789abcdef HTTP/1.1");
    EXPECT_TRUE(
        log->Contains("获取在线参数: || ShowBanner : 1 || InterCount : 12 || 42 : answer", LogLevel::Info));
}

TEST_F(KXParamManagerTest, LookupsBeforeTheReplyGiveTheirDefault) {
    // The store already holds usable values, yet the lookups below must give their defaults: the
    // stored copy is consulted only once the fetch has ended, not while it is pending.
    Store(kThreeUnits);
    KXParamManager& m = *KXParamManager::Instance();
    EXPECT_EQ(m.GetParam("ShowBanner", "dflt"), "dflt");
    EXPECT_EQ(m.GetParam_Int("InterCount", 3), 3);
    EXPECT_TRUE(log->Contains("在线参数列表中无该值=>ShowBanner 使用默认值:dflt", LogLevel::Info));
    EXPECT_TRUE(log->Contains("在线参数列表中无该值=>InterCount 使用默认值:3", LogLevel::Info));
}

TEST_F(KXParamManagerTest, ServerReplyThenStoredCopyThenDefault) {
    const std::string storedCopy =
        R"({"code":0,"dataCount":1,"message":"","dataList":[{"name":"A","value":"stored","remark":""}]})";
    const std::string serverA = R"({"code":0,"dataList":[{"name":"A","value":"server"}]})";
    struct Case {
        const char* name;
        std::string reply;                 // the server's bytes
        std::optional<std::string> stored; // what the store held before
        std::string expected;              // GetParam("A", "default")
        // No value here means the key must be absent afterwards, not merely empty.
        std::optional<std::string> storedAfter;
    };
    // The value under "A" names its source: "server", "stored" or "default". The first row also
    // shows that the store receives the record written out again, not the server's bytes: serverA
    // has no dataCount, message or remark, and the stored text has them as 0 and empty strings. A
    // nonzero code does not make a reply unreadable, so the last row's empty list replaces the
    // good copy and the lookup ends at the default.
    const Case cases[] = {
        {"readable reply wins", RawHttpServer::Reply(200, serverA), storedCopy, "server",
         R"({"code":0,"dataCount":0,"message":"","dataList":[{"name":"A","value":"server","remark":""}]})"},
        {"failed request: stored copy", RawHttpServer::Reply(500, serverA), storedCopy, "stored", storedCopy},
        {"empty reply: stored copy", RawHttpServer::Reply(200, ""), storedCopy, "stored", storedCopy},
        {"not JSON: stored copy", RawHttpServer::Reply(200, "<html>502</html>"), storedCopy, "stored",
         storedCopy},
        {"wrong member type: stored copy", RawHttpServer::Reply(200, R"({"code":"0","dataList":[]})"),
         storedCopy, "stored", storedCopy},
        {"failed request, nothing stored: default", RawHttpServer::Reply(500, ""), std::nullopt, "default",
         std::nullopt},
        {"failed request, unreadable copy: default", RawHttpServer::Reply(500, ""), std::string("{broken"),
         "default", std::string("{broken")},
        {"code 1 with an empty list replaces the copy",
         RawHttpServer::Reply(200, R"({"code":1,"dataList":[]})"), storedCopy, "default",
         R"({"code":1,"dataCount":0,"message":"","dataList":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Settings().DeleteAll();
        if (c.stored) Store(*c.stored);
        server.SetDefaultReply(c.reply);
        // A manager fetches only once, so each row needs a new one. The store and the reply are
        // set first, and the step comes between destroying the old manager and asking Instance()
        // for the next.
        if (KXParamManager* old = KXParamManager::Instance()) world->Destroy(old->Object());
        Step();
        KXParamManager& m = Loaded();
        EXPECT_EQ(m.GetParam("A", "default"), c.expected);
        if (c.storedAfter)
            EXPECT_EQ(Stored(), *c.storedAfter);
        else
            EXPECT_FALSE(platform::Settings().HasKey("KXParams"));
    }
    // The log is not cleared between rows, so the line from the "not JSON" row can still be found
    // here.
    EXPECT_TRUE(log->Contains("转换Json格式失败:<html>502</html>", LogLevel::Info));
}

TEST_F(KXParamManagerTest, StoredCopyIsWrittenBackInDeclarationOrder) {
    // The members arrive in reverse order with an unknown "extra" at both levels; the stored text
    // must have the fixed order and no extras.
    server.SetDefaultReply(RawHttpServer::Reply(
        200, R"({"dataList":[{"remark":"r","value":"v","name":"n","extra":true}],"message":"m","extra":[1],)"
             R"("dataCount":1,"code":7})"));
    Loaded();
    EXPECT_EQ(Stored(),
              R"({"code":7,"dataCount":1,"message":"m","dataList":[{"name":"n","value":"v","remark":"r"}]})");
}

TEST_F(KXParamManagerTest, FirstUnitOfANameWinsAndNamesAreCaseSensitive) {
    server.SetDefaultReply(RawHttpServer::Reply(
        200,
        R"({"code":0,"dataList":[{"name":"Dup","value":"first"},{"name":"Dup","value":"second"},{"name":"dup","value":"lower"}]})"));
    KXParamManager& m = Loaded();
    EXPECT_EQ(m.GetParam("Dup", "x"), "first");
    EXPECT_EQ(m.GetParam("dup", "x"), "lower");
    EXPECT_EQ(m.GetParam("DUP", "x"), "x");
}

TEST_F(KXParamManagerTest, IntegerLookupsParseWholeIntegersOnly) {
    struct Case {
        std::string value;
        int expected; // with default -1
        bool formatLine;
    };
    const Case cases[] = {
        {"12", 12, false},
        {"1.5", -1, true},
        {"", -1, true},
        {" -7 ", -7, false},
        {"+3", 3, false},
        {"\t42\n", 42, false},
        {"2147483647", 2147483647, false},
        {"-2147483648", -2147483647 - 1, false},
        {"2147483648", -1, true},
        {"12a", -1, true},
        {"- 1", -1, true},
        {"0x10", -1, true},
        {"+", -1, true},
        {"１２", -1, true},
    };
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        list.push_back({{"name", "P" + std::to_string(i)}, {"value", cases[i].value}});
    server.SetDefaultReply(RawHttpServer::Reply(200, nlohmann::json{{"code", 0}, {"dataList", list}}.dump()));
    KXParamManager& m = Loaded();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = "P" + std::to_string(i);
        log->Clear();
        EXPECT_EQ(m.GetParam_Int(name, -1), c.expected) << "'" << c.value << "'";
        EXPECT_EQ(log->Contains("在线参数格式错误=>" + name + ":" + c.value + " 使用默认值:-1"), c.formatLine)
            << "'" << c.value << "'";
    }
    log->Clear();
    EXPECT_EQ(m.GetParam_Int("Missing", 5), 5);
    EXPECT_TRUE(log->Contains("在线参数列表中无该值=>Missing 使用默认值:5"));
}

TEST_F(KXParamManagerTest, EnumLookupsUseTheMembersName) {
    KXParamManager& m = Loaded();
    EXPECT_EQ(m.GetParam(KXParamsType::ShowBanner, "0"), "1");
    EXPECT_EQ(m.GetParam_Int(KXParamsType::InterCount, 0), 12);
    // 42 has no named member, so its decimal text serves as the name and finds the unit "42".
    EXPECT_EQ(m.GetParam(static_cast<KXParamsType>(42), "none"), "answer");
    log->Clear();
    EXPECT_EQ(m.GetParam(KXParamsType::VerifyMode, "off"), "off");
    EXPECT_TRUE(log->Contains("在线参数列表中无该值=>VerifyMode 使用默认值:off"));
}

TEST_F(KXParamManagerTest, AReplyAfterTheManagerIsGoneIsDropped) {
    server.SetSilent(true);
    KXParamManager* m = KXParamManager::Instance();
    // The request must have reached the server before the manager is destroyed; otherwise the test
    // would not cover a reply that is still on its way.
    ASSERT_TRUE(server.WaitForRequests(1));
    world->Destroy(m->Object());
    Step();
    server.SetSilent(false);
    ASSERT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(20)));
    // Once the HTTP side is idle, a few more steps give a late completion the chance to run. If it
    // were still handled, the readable reply would be stored and the key would exist.
    StepFor(5);
    EXPECT_FALSE(platform::Settings().HasKey("KXParams"));
}

// --- The record's JSON --------------------------------------------------------

TEST(KXParamsDataTest, ReadsExactMembersAndRefusesWrongTypes) {
    struct Case {
        std::string text;
        bool readable;
        // Compared only when the text is readable.
        std::size_t units = 0;
    };
    // Missing and null members read as defaults, but a null unit inside the list is refused. Names
    // match exactly, so "Code" and "DATALIST" count as unknown members and their types do not
    // matter. 4294967296 is 2^32, which would become 0 if cut to 32 bits, so it has to be refused.
    // The last row has its brackets inside a string, where they must not count as nesting.
    const Case cases[] = {
        {R"({"code":1,"dataCount":2,"message":"m","dataList":[{"name":"a","value":"b","remark":"c"}]})", true,
         1},
        {R"({})", true, 0},
        {R"({"dataList":null,"message":null})", true, 0},
        {R"({"Code":"x","DATALIST":5})", true, 0},
        {R"({"dataList":[{"name":"a"}]})", true, 1},
        {R"({"code":"1"})", false},
        {R"({"code":1.5})", false},
        {R"({"code":4294967296})", false},
        {R"({"message":5})", false},
        {R"({"dataList":{}})", false},
        {R"({"dataList":[null]})", false},
        {R"({"dataList":[{"name":1}]})", false},
        {R"({"dataList":[{"value":true}]})", false},
        {R"([])", false},
        {"", false},
        {"nope", false},
        // Nested far past any real reply: refused before the reader recurses into it.
        {R"({"code":1,"dataList":[],"extra":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         false},
        {R"({"code":1,"message":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", true, 0},
    };
    for (const Case& c : cases) {
        const auto d = KXParamsData::FromJson(c.text);
        EXPECT_EQ(d.has_value(), c.readable) << c.text;
        if (d) {
            EXPECT_EQ(d->dataList.size(), c.units) << c.text;
        }
    }
    // Each field has a value other than its default, so a member lost in writing or reading breaks
    // the equality.
    const KXParamsData d{3, 1, "msg", {KXParamUnit("n", "v", "r")}};
    EXPECT_EQ(KXParamsData::FromJson(d.ToJson()), d);
}

TEST(KXParamsDataTest, AReplyNeedsItsCodeAndItsList) {
    struct Case {
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {R"({"code":1,"dataList":[]})", true},
        {R"({"code":0,"dataCount":1,"message":"","dataList":[{"name":"a","value":"b"}]})", true},
        {R"({"dataList":[{"name":"a","value":"b"}]})", false},
        {R"({"code":0})", false},
        {R"({"code":0,"dataList":null})", false},
        {R"({"code":null,"dataList":[]})", false},
        {R"({"a":"b"})", false},
        {R"({})", false},
        {R"({"code":"0","dataList":[]})", false}, // the record's own rules still hold
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KXParamsData::FromReply(c.text).has_value(), c.readable) << c.text;
}

} // namespace
