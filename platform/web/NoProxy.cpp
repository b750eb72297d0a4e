/*
 * Joins the user's proxy exceptions from the environment with the loopback hosts.
 */
#include "platform/web/NoProxy.h"

#include <cstdlib>

namespace platform {

std::string LoopbackNoProxyList() {
    std::string list = "localhost,127.0.0.0/8,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        // An empty no_proxy counts as unset, so NO_PROXY is tried.
        if (value && *value) return std::string(value) + "," + list;
    }
    return list;
}

} // namespace platform
