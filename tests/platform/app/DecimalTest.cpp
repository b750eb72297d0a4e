// The one number reader: the same text gives the same answer as a decimal,
// a float, an int and an unsigned, and nothing strtod or strtol would also
// take slips through.

#include "platform/app/Decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace platform;

namespace {

TEST(Decimal, ReadsPlainDecimalNotationOnly) {
    struct Case {
        const char* text;
        std::optional<double> decimal;
        std::optional<long long> whole;
    };
    const Case cases[] = {
        {"2", 2.0, 2},
        {"+2", 2.0, 2},
        {"-40", -40.0, -40},
        {"007", 7.0, 7},
        {"0.5", 0.5, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"5.", 5.0, std::nullopt},
        {"1e1", 10.0, std::nullopt},
        {"2.5E-3", 0.0025, std::nullopt},
        {"1e+2", 100.0, std::nullopt},
        // What the C library's readers would also take, or read part of.
        {"0x10", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"infinity", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"5 ", std::nullopt, std::nullopt},
        {"5x", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"e5", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},        // beyond a double
        {"1e-400", std::nullopt, std::nullopt},       // too small to be anything but 0
        {"99999999999999999999", 1e20, std::nullopt}, // beyond a long long, not a double
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParseDecimal<double>(c.text), c.decimal);
        EXPECT_EQ(ParseDecimal<long long>(c.text), c.whole);
    }
}

TEST(Decimal, EachTypeRefusesWhatItCannotHold) {
    EXPECT_EQ(ParseDecimal<int>("2147483647"), 2147483647);
    EXPECT_EQ(ParseDecimal<int>("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ParseDecimal<int>("2147483648"), std::nullopt);
    EXPECT_EQ(ParseDecimal<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(ParseDecimal<std::uint32_t>("4294967296"), std::nullopt);
    EXPECT_EQ(ParseDecimal<std::uint32_t>("-1"), std::nullopt) << "no wrap-around as strtoul does";
    EXPECT_EQ(ParseDecimal<std::uint32_t>("+7"), 7u);
    EXPECT_EQ(ParseDecimal<float>("3.4e38"), 3.4e38f);
    EXPECT_EQ(ParseDecimal<float>("1e39"), std::nullopt) << "a finite double, an infinite float";
    EXPECT_EQ(ParseDecimal<float>("-0.25"), -0.25f);
    EXPECT_EQ(ParseDecimal("0.1"), 0.1) << "double by default";
}

} // namespace
