#pragma once
// The one reader of numbers typed by a person: command-line option values,
// script times and coordinates, settings values. Every number is written in
// plain decimal notation, the same everywhere:
//
//   an optional sign, digits with an optional fraction, an optional exponent
//   ("2", "+2", "-40", "0.5", ".5", "5.", "1e1", "2.5E-3");
//   a whole number is an optional sign and digits only ("7", "-3", "+12").
//
// Refused: hexadecimal ("0x10"), "inf", "nan", spaces, trailing text, an empty
// text, and a value beyond the type's range (too large, or too small to be
// anything but zero). strtod and strtol alone would take several of these.

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace platform {

/// Whether `text` is a plain decimal number as above; `whole`: sign and digits only.
bool IsDecimalText(std::string_view text, bool whole);

/// The number `text` writes, or none (see above). Whole-number types take whole numbers only.
template <class T = double>
std::optional<T> ParseDecimal(std::string_view text) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "a number type");
    if (!IsDecimalText(text, std::is_integral_v<T>)) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1); // from_chars takes no '+'
    T value{};
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || end != last) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace platform
