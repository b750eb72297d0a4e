/*
 * Converts between keys and their names through one table indexed by the enum's value, so both
 * directions share it.
 */
#include "platform/input/Key.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {
namespace {

// Order must follow Key exactly: index 26 holds "0" because Digit0 comes after the 26 letters. A
// key added without a name here would leave an empty entry at the end.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kNames = {
    "A",     "B",      "C",      "D",   "E",         "F",    "G",     "H",  "I",    "J",  "K", "L",
    "M",     "N",      "O",      "P",   "Q",         "R",    "S",     "T",  "U",    "V",  "W", "X",
    "Y",     "Z",      "0",      "1",   "2",         "3",    "4",     "5",  "6",    "7",  "8", "9",
    "Space", "Return", "Escape", "Tab", "Backspace", "Left", "Right", "Up", "Down", "F1", "`",
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (SameIgnoringCase(name, kNames[i])) return static_cast<Key>(i);
    // Aliases work for lookup only; KeyName still returns "Return" and "Escape".
    if (SameIgnoringCase(name, "Enter")) return Key::Return;
    if (SameIgnoringCase(name, "Esc")) return Key::Escape;
    return std::nullopt;
}

std::string_view KeyName(Key key) {
    const auto i = static_cast<size_t>(key);
    // Key::Count and values beyond it give "?".
    return i < kNames.size() ? kNames[i] : std::string_view("?");
}

} // namespace platform
