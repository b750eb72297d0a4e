#pragma once
// SafePath: turns names that arrive in requests into paths that cannot leave
// the folder they are meant for.
//
// A name is checked segment by segment before it touches the file system:
// every segment must be a plain name, so "..", absolute paths, backslashes,
// NUL bytes and hidden names never pass. After that the resolved path,
// symbolic links followed, must still lie inside the folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

class SafePath {
public:
    /// True when `name` is one plain file name: 1 to 200 bytes of valid UTF-8,
    /// not starting with ".", with no "/", "\", control characters or NUL.
    static bool IsPlainName(std::string_view name, std::string& why);
    /// `relative` ("sub/a.txt") under `root`, or none with `why` when a segment
    /// is not a plain name or the resolved path lies outside `root`. The file
    /// itself need not exist.
    static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& root,
                                                        std::string_view relative, std::string& why);
    /// True when `path` (resolved, symbolic links followed) lies inside `root`.
    static bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path);
};

} // namespace devserver
