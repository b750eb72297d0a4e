/*
 * Reads single request fields and checks them as text, integer or number. Int and Number both
 * fetch their value through Text, so presence, repetition, encoding and length are settled before
 * any parsing. Faults go to Fail, which keeps the first message; a getter that failed returns an
 * empty or zero value that means nothing until Ok() has been asked.
 */
#include "app/giants-devserver/RequestFields.h"

#include <charconv>
#include <cmath>

namespace devserver {

void RequestFields::Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
}

// The order of checks matters: the count is settled first, so find() below has exactly one entry
// to return.
std::string RequestFields::Text(const std::string& name, bool allowEmpty, std::size_t maxBytes) {
    const std::size_t count = req_.params.count(name);
    if (count == 0) {
        Fail("missing field \"" + name + "\"");
        return {};
    }
    if (count > 1) {
        Fail("field \"" + name + "\" is given " + std::to_string(count) + " times");
        return {};
    }
    const std::string& value = req_.params.find(name)->second;
    if (!IsUtf8(value)) {
        Fail("field \"" + name + "\" is not valid UTF-8");
        return {};
    }
    if (value.size() > maxBytes) {
        Fail("field \"" + name + "\" is longer than " + std::to_string(maxBytes) + " bytes");
        return {};
    }
    if (value.empty() && !allowEmpty) {
        Fail("field \"" + name + "\" is empty");
        return {};
    }
    return value;
}

std::int32_t RequestFields::Int(const std::string& name) {
    const std::string text = Text(name, false, 32);
    // Empty can only mean that Text has already recorded a fault, because allowEmpty is false; the
    // 0 is a placeholder.
    if (text.empty()) return 0;
    std::int32_t value = 0;
    // from_chars accepts a leading minus but no plus, so a plus is stepped over: "+42" is parsed
    // from the "4".
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // Parsing stops at the first foreign character, so "12a" leaves end short of the text and is
    // refused; 2147483648 fails through ec as out of range.
    if (ec != std::errc() || end != text.data() + text.size() || begin == end) {
        Fail("field \"" + name + "\" is not a 32-bit integer: \"" + text + "\"");
        return 0;
    }
    return value;
}

double RequestFields::Number(const std::string& name) {
    const std::string text = Text(name, false, 64);
    if (text.empty()) return 0;
    double value = 0;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan" as valid doubles, hence the extra isfinite test.
    if (ec != std::errc() || end != text.data() + text.size() || begin == end || !std::isfinite(value)) {
        Fail("field \"" + name + "\" is not a finite number: \"" + text + "\"");
        return 0;
    }
    return value;
}

bool RequestFields::IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so it must lie below size() before
        // the loop reads that far.
        if (i + extra >= text.size()) return false; // truncated sequence
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point that needs this many extra bytes. C0 AF decodes to 0x2F, below 0x80,
        // and is refused, so "/" has no second spelling.
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace devserver
