/*
 * Feeds reply texts to ServiceEnvelope::Parse and checks which of them yield an envelope and how
 * its members read back as text. The first test walks a table of replies that parse, successful or
 * not. The second covers replies that must give no value, then a moderately nested one that must
 * still be read.
 */
#include "services/account/ServiceEnvelope.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ServiceEnvelopeTest, MembersAreReadAsText) {
    struct Case {
        std::string reply;
        std::string code, msg, content;
        bool succeeded;
    };
    // A code of 0 and one of "0" read the same. A missing or null msg reads as empty, content that
    // is no string comes back as its JSON text (17 gives "17"), and a missing code is no success.
    const Case cases[] = {
        {R"({"code":0,"msg":"","content":{"kxUdid":"U"}})", "0", "", R"({"kxUdid":"U"})", true},
        {R"({"code":"0","content":"2026-12-23"})", "0", "", "2026-12-23", true},
        {R"({"code":2000,"msg":"没有设备"})", "2000", "没有设备", "", false},
        {R"({"code":"2000","msg":null,"content":17})", "2000", "", "17", false},
        {R"({"msg":"no code"})", "", "no code", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto e = ServiceEnvelope::Parse(c.reply);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Code(), c.code);
        EXPECT_EQ(e->Msg(), c.msg);
        EXPECT_EQ(e->ContentText(), c.content);
        EXPECT_EQ(e->Succeeded(), c.succeeded);
    }
}

TEST(ServiceEnvelopeTest, RepliesThatAreNoEnvelopeGiveNone) {
    // A reply nested beyond any sensible depth is refused before it is built:
    // copying or printing such a document recursively would overflow the stack.
    const std::string deep =
        R"({"code":0,"content":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    const std::string cases[] = {"", "not json", "[1,2]", "\"0\"", R"({"code":0)", deep};
    for (const std::string& reply : cases) {
        // Cut short because the deep reply is over 400000 characters long.
        SCOPED_TRACE(reply.substr(0, 40));
        EXPECT_FALSE(ServiceEnvelope::Parse(reply).has_value());
    }
    // Ordinary nesting is read as it is.
    const std::string nested = R"({"code":0,"content":)" + std::string(50, '[') + std::string(50, ']') + "}";
    const auto e = ServiceEnvelope::Parse(nested);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->ContentText(), std::string(50, '[') + std::string(50, ']'));
}

} // namespace
