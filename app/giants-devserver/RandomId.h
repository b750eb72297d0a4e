#pragma once
// RandomId: ids that cannot be guessed from one another: a prefix and 32
// lower-case hex digits, 128 bits read from the operating system's random
// source (getrandom). Two ids share nothing, so an id next to one's own
// names nothing.

#include <optional>
#include <string>

namespace devserver {

class RandomId {
public:
    /// `prefix` followed by 32 hex digits; none when the system gives no random bytes.
    static std::optional<std::string> Make(const std::string& prefix);
};

} // namespace devserver
