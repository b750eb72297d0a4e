/*
 * Turns a relative name from a request into a path under a given root, or refuses it with a
 * reason. Resolve splits the name at slashes, passes every segment through IsPlainName and then
 * has IsInside compare the result with the root on disk. The first step is pure text checking; the
 * second is needed because a plain name may still be a symbolic link.
 */
#include "app/giants-devserver/SafePath.h"

#include "app/giants-devserver/RequestFields.h"

namespace devserver {

namespace fs = std::filesystem;

bool SafePath::IsPlainName(std::string_view name, std::string& why) {
    if (name.empty()) {
        why = "empty name";
        return false;
    }
    if (name.size() > 200) {
        why = "name longer than 200 bytes";
        return false;
    }
    if (name == "." || name == "..") {
        why = "\"" + std::string(name) + "\" is not allowed";
        return false;
    }
    // Also covers "." and ".."; the test above merely gives those two a message of their own.
    if (name.front() == '.') {
        why = "names starting with \".\" are not allowed";
        return false;
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) {
            why = "name contains \"/\", \"\\\" or a control character";
            return false;
        }
    }
    if (!RequestFields::IsUtf8(name)) {
        why = "name is not valid UTF-8";
        return false;
    }
    return true;
}

// Both sides are made canonical first, so links and relative parts cannot distort the comparison.
// weakly_canonical accepts a path whose tail does not exist; any other error counts as outside.
bool SafePath::IsInside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto ri = r.begin(), pi = p.begin();
    // Compares whole path elements, not characters: "/data/up" is no parent of "/data/upload". The
    // root itself counts as inside.
    for (; ri != r.end(); ++ri, ++pi) {
        // weakly_canonical keeps a trailing empty segment for "dir/"; it matches anything.
        if (ri->empty()) continue;
        if (pi == p.end() || *ri != *pi) return false;
    }
    return true;
}

std::optional<fs::path> SafePath::Resolve(const fs::path& root, std::string_view relative, std::string& why) {
    if (relative.empty()) {
        why = "empty path";
        return std::nullopt;
    }
    fs::path out = root;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash yields one more, empty segment: for "sub/" start
    // becomes 4, equal to the size, and IsPlainName refuses it. A leading slash fails likewise on
    // its empty first segment.
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::string_view segment =
            relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        std::string segmentWhy;
        if (!IsPlainName(segment, segmentWhy)) {
            why = "path \"" + std::string(relative) + "\" refused: " + segmentWhy;
            return std::nullopt;
        }
        out /= fs::path(std::string(segment));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (!IsInside(root, out)) {
        why = "path \"" + std::string(relative) + "\" refused: it leads outside the served folder";
        return std::nullopt;
    }
    return out;
}

} // namespace devserver
