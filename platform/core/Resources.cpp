/*
 * Finds a resource by listing its folder and comparing stems, then reads the chosen file whole;
 * nothing is cached, so a repeated lookup goes to disk again.
 */
#include "platform/core/Resources.h"

#include "platform/core/Paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // An empty file sets failbit on `out`, not badbit on `in`, so it yields an empty string, not
    // nullopt.
    if (in.bad()) return std::nullopt;
    return out.str();
}

std::optional<std::string> Resources::LoadText(std::string_view pathWithoutExtension) {
    namespace fs = std::filesystem;
    if (pathWithoutExtension.empty()) return std::nullopt;
    const fs::path wanted = Paths::ResourcesDir() / fs::path(std::string(pathWithoutExtension));
    const fs::path folder = wanted.parent_path();
    const std::string stem = wanted.filename().string();
    std::error_code ec;
    std::vector<fs::path> candidates;
    // With `ec`, a missing folder gives an empty loop instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        // stem() drops only the last extension: "app.v2" matches app.v2.json.
        if (entry.path().stem().string() == stem) candidates.push_back(entry.path());
    }
    if (candidates.empty()) return std::nullopt;
    // Directory order is unspecified; sorting makes the pick repeatable.
    std::sort(candidates.begin(), candidates.end());
    return ReadFile(candidates.front().string());
}

} // namespace platform
