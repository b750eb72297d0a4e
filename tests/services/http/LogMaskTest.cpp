/*
 * Checks the text that goes to the log in place of request parameters and server replies: values
 * under credential names become ***, and the rest of a well-formed text must come through
 * unchanged. Both tests run tables of input and expected output through whole-string equality, so
 * a change in spacing, order or separators fails as surely as a value left readable.
 */
#include "services/http/LogMask.h"

#include <gtest/gtest.h>

namespace {

TEST(LogMaskTest, ParameterTextMasksOnlyCredentialValues) {
    struct Case {
        HttpParams params;
        std::string shown;
    };
    const Case cases[] = {
        {{{"imei", "1"},
          {"androidId", "2"},
          {"address", "3"},
          {"mobileType", "android"},
          {"gameCode", "123"}},
         "imei=***&androidId=***&address=***&mobileType=android&gameCode=123"},
        {{{"kxUdid", "abc def"}, {"rankName", "normal"}}, "kxUdid=***&rankName=normal"},
        // Names are matched exactly; look-alikes are not credentials.
        {{{"KXUDID", "x"}, {"imei2", "y"}, {"userName", "DEBUG"}}, "KXUDID=x&imei2=y&userName=DEBUG"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogMask::MaskedParamText(c.params), c.shown);
    EXPECT_EQ(
        LogMask::MaskedAddress("http://h/app/v1/rank/total", {{"kxUdid", "acc"}, {"rankName", "normal"}}),
        "http://h/app/v1/rank/total?kxUdid=***&rankName=normal");
    // An empty parameter list must not leave a dangling question mark on the address.
    EXPECT_EQ(LogMask::MaskedAddress("http://h/x", {}), "http://h/x");
}

TEST(LogMaskTest, ReplyMasksSecretMembersAndKeepsTheRestOfTheText) {
    struct Case {
        const char* reply;
        const char* shown;
    };
    const Case cases[] = {
        {R"({"code":"0","msg":"","content":{"kxUdid":"U-123"}})",
         R"({"code":"0","msg":"","content":{"kxUdid":"***"}})"},
        {R"({"code": 0, "content": {"kxAccount" : 98765, "nikename": "dev"}})",
         R"({"code": 0, "content": {"kxAccount" : ***, "nikename": "dev"}})"},
        {R"({"content":{"kxAccount":"a\"b","kxUdid":"c\\"},"x":1})",
         R"({"content":{"kxAccount":"***","kxUdid":"***"},"x":1})"},
        // A value that merely equals a secret member name is not a member.
        {R"({"msg":"kxUdid","list":["kxAccount"]})", R"({"msg":"kxUdid","list":["kxAccount"]})"},
        {R"({"kxUdid":{"a":[1,{"b":"}"}]},"next":"v"})", R"({"kxUdid":***,"next":"v"})"},
        {"not json at all", "not json at all"},
        {"", ""},
        {R"({"kxUdid":"unterminated)", R"({"kxUdid":"***")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogMask::MaskedReply(c.reply), c.shown) << c.reply;
}

} // namespace
