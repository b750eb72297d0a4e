/*
 * Spells 16 bytes from getrandom as hex digits behind the given prefix.
 */
#include "app/giants-devserver/RandomId.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace devserver {

std::optional<std::string> RandomId::Make(const std::string& prefix) {
    std::uint8_t bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may hand over fewer bytes than asked or be interrupted by a signal, so the
        // loop fills the rest.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    static const char* kHex = "0123456789abcdef";
    std::string id = prefix;
    for (const std::uint8_t b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

} // namespace devserver
