/*
 * Checks only how a number is spelled, in one left-to-right scan over a shared index; ParseDecimal
 * runs it before converting.
 */
#include "platform/app/Decimal.h"

namespace platform {

bool IsDecimalText(std::string_view s, bool whole) {
    size_t i = 0;
    const auto sign = [&] {
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    };
    const auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    sign();
    size_t mantissa = digits();
    if (!whole && i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." and "+" fail.
    // Refusing empty text here is what lets ParseDecimal call text.front().
    if (mantissa == 0) return false;
    if (!whole && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        sign();
        if (digits() == 0) return false;
    }
    return i == s.size();
}

} // namespace platform
