#pragma once
// Requests to this machine's own servers never go through a proxy named in
// the environment (http_proxy, all_proxy): they must reach the local server
// itself, in its own wire form. The user's own no_proxy list still applies.

#include <string>

namespace platform {

/// The list for libcurl's no-proxy option: the user's no_proxy (or NO_PROXY)
/// followed by "localhost,127.0.0.0/8,::1".
std::string LoopbackNoProxyList();

} // namespace platform
