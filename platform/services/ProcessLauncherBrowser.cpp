// The browser's side of ProcessLauncher: a page starts no programs. What the
// desktop hands to its URL opener (one web address) opens in a new tab; any
// other launch is one log line saying it cannot run in the browser.

#include "platform/services/ProcessLauncher.h"

#include "platform/core/Log.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>

EM_JS(void, GiantsOpenAddress, (const char* address),
      { window.open(UTF8ToString(address), '_blank', 'noopener'); });

namespace platform {
namespace {

std::atomic<int> g_launches{0};

bool IsWebAddress(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

} // namespace

void ProcessLauncher::Launch(std::string program, std::vector<std::string> args,
                             std::string /*missingHint*/) {
    g_launches.fetch_add(1);
    if (args.size() == 1 && IsWebAddress(args[0]) && emscripten_is_main_browser_thread()) {
        GiantsOpenAddress(args[0].c_str());
        return;
    }
    Log::Error("ProcessLauncher: " + program + " cannot be started in the browser");
}

bool ProcessLauncher::WaitIdle(std::chrono::milliseconds) {
    return true;
}

int ProcessLauncher::LaunchCount() {
    return g_launches.load();
}

} // namespace platform
