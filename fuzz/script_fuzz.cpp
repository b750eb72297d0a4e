// The scripted-run files (--script FILE): one action per line.
#include "fuzz/FuzzSupport.h"
#include "platform/app/Script.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    const std::string text = fuzz_support::Text(data, size);
    const platform::ParsedScript script = platform::ParseScript(text, "fuzz.txt");
    if (script.Ok()) {
        // The comparison is a strict less-than, so equal times are accepted: 1, 1, 2 passes and 2,
        // 1 aborts.
        fuzz_support::Check(std::is_sorted(script.actions.begin(), script.actions.end(),
                                           [](const auto& a, const auto& b) { return a.time < b.time; }),
                            "the actions are not in time order");
        for (const auto& a : script.actions)
            fuzz_support::Check(std::isfinite(a.time) && std::isfinite(a.xy.x) && std::isfinite(a.xy.y),
                                "an action has a number that is not finite");
    } else {
        fuzz_support::Check(script.actions.empty() || !script.error.empty(), "an error without text");
        // rfind limited to position 0 is a prefix test, so an error that mentions the name further
        // on fails, and so does an empty one.
        fuzz_support::Check(script.error.rfind("fuzz.txt:", 0) == 0, "the error does not name the file");
    }
    // The whole input also goes to the number reader, whether or not it parsed as a script.
    if (const auto d = platform::ParseDecimal(text))
        fuzz_support::Check(std::isfinite(*d), "a decimal is not finite");
    return 0;
}
