#include "platform/core/JsonDepth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonDepthTest, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        int limit;
        bool tooDeep;
    };
    const Case cases[] = {
        {"{}", 1, false},
        {"[[]]", 1, true},
        {R"({"a":[{"b":[]}]})", 4, false},
        {R"({"a":[{"b":[]}]})", 3, true},
        {R"({"s":"[[[[[[[["})", 1, false},   // brackets inside a string
        {R"({"s":"\"[[[[[[[["})", 1, false}, // after an escaped quote, still inside
        {R"({"s":"\\"}[[)", 1, true},        // an escaped backslash ends the string
        {std::string(257, '[') + std::string(257, ']'), 256, true},
        {std::string(256, '[') + std::string(256, ']'), 256, false},
        {"", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::JsonNestsDeeperThan(c.text, c.limit), c.tooDeep) << c.text;
}

} // namespace
