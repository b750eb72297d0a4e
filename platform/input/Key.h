#pragma once
// Keys of a hardware keyboard, by the name printed on them.

#include <optional>
#include <string_view>

namespace platform {

enum class Key {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    Left,
    Right,
    Up,
    Down,
    F1,
    BackQuote,
    Count ///< number of keys (not a key)
};

/// The key of a name: "J", "j", "3", "Space", "Escape", "F1", "`" ... (case-insensitive); empty if unknown.
std::optional<Key> KeyFromName(std::string_view name);
/// The canonical name of a key ("J", "3", "Space").
std::string_view KeyName(Key key);

} // namespace platform
