// A soak of `giants sim --autoplay --memory`: 30 levels (GIANTS_SOAK_LEVELS
// sets another count) played in one process. Resident memory after the last
// level stays within 10% of memory after level 10, the object pool's lists
// stay short, and the scene holds about as many objects at the end of a level
// as it did early on: nothing piles up across scene loads.
//
// Under AddressSanitizer a level takes about 7 s, so the soak is skipped
// there unless GIANTS_SOAK_LEVELS asks for it; the allocator then keeps freed
// memory in quarantine, so only the counts are held to their bounds.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

int SoakLevels() {
    if (const char* env = std::getenv("GIANTS_SOAK_LEVELS")) {
        const int n = std::atoi(env);
        if (n >= 12) return n;
    }
    return kSanitized ? 0 : 30;
}

TEST(SoakTest, MemoryPoolListsAndSceneSizeStayBoundedOverManyLevels) {
    testing_support::TempDir scratch, home;
    const int levels = SoakLevels();
    if (levels == 0) GTEST_SKIP() << "too slow under AddressSanitizer; GIANTS_SOAK_LEVELS=14 runs it";
    const auto run = testing_support::RunChild(
        GIANTS_EXE,
        {"sim", "--levels", std::to_string(levels), "--autoplay", "--seed", "7", "--memory", "--json"},
        scratch.Path(),
        {{{"HOME", (home.Path() / "home").string()}, {"XDG_DATA_HOME", (home.Path() / "xdg").string()}},
         {},
         ""});
    ASSERT_EQ(run.code, 0) << run.err;

    std::vector<json> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
    ASSERT_FALSE(lines.empty());
    lines.pop_back(); // the wall-time line
    ASSERT_EQ(static_cast<int>(lines.size()), levels) << run.out.substr(0, 2000);

    std::size_t maxObjectsEarly = 0, maxObjects = 0;
    int maxPool = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json& l = lines[i];
        ASSERT_TRUE(l.contains("rssKiB") && l["rssKiB"].is_number_integer()) << l;
        ASSERT_GT(l["rssKiB"].get<long long>(), 0) << l;
        ASSERT_TRUE(l["pools"].is_object()) << l;
        ASSERT_TRUE(l["objects"].is_number_unsigned()) << l;
        for (const auto& [name, count] : l["pools"].items()) {
            maxPool = std::max(maxPool, count.get<int>());
            // A level fires a few dozen shots; the pool never needs more than
            // a handful of each kind at once, and dead entries do not collect.
            EXPECT_LE(count.get<int>(), 16) << "pool list " << name << " after level " << i << ": " << l;
        }
        const std::size_t objects = l["objects"].get<std::size_t>();
        if (i < 10) maxObjectsEarly = std::max(maxObjectsEarly, objects);
        maxObjects = std::max(maxObjects, objects);
    }
    // Levels differ in size and in what a level's end leaves (debris, effects);
    // the five templates all come up in the first ten.
    EXPECT_LE(maxObjects, maxObjectsEarly + maxObjectsEarly / 5)
        << "the scene grows across levels: " << maxObjects << " objects against " << maxObjectsEarly
        << " in the first ten";

    const long long at10 = lines[9]["rssKiB"].get<long long>();
    const long long atEnd = lines.back()["rssKiB"].get<long long>();
    std::printf("soak: %d levels, rss %lld KiB after level 10, %lld KiB after level %d (%+.1f%%), "
                "largest pool list %d, scene objects at most %zu\n",
                levels, at10, atEnd, levels,
                100.0 * static_cast<double>(atEnd - at10) / static_cast<double>(at10), maxPool, maxObjects);
    if (!kSanitized) {
        EXPECT_LE(atEnd, at10 + at10 / 10)
            << "resident memory grew by more than 10% between level 10 and level " << levels;
    }
}

} // namespace
