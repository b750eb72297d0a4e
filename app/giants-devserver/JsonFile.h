#pragma once
// JsonFile: the server's state files, one JSON document each.
//
// Writes go to "<file>.tmp", are flushed to disk and then renamed over the
// file, so a crash mid-write leaves the previous version whole. A file that
// cannot be read back as JSON is moved aside to "<file>.broken" (or
// ".broken-2", ...) with one error line, and the caller starts from empty:
// nothing is overwritten that a person may still want to look at.
//
// Not thread-safe by itself: each owner serialises its own reads and writes.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace devserver {

class JsonFile {
public:
    /// The document in `path`; none when the file is absent or was moved aside
    /// (then `error` says why, and where it went).
    static std::optional<nlohmann::ordered_json> Read(const std::filesystem::path& path, std::string& error);
    /// Moves a file whose content the caller could not use aside, as Read does;
    /// returns the message to log (naming `why` and the new name).
    static std::string MoveAside(const std::filesystem::path& path, const std::string& why);
    /// Replaces `path` with `doc` atomically. False with `error` on any failure.
    [[nodiscard]] static bool Write(const std::filesystem::path& path, const nlohmann::ordered_json& doc,
                                    std::string& error);
    /// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
    static std::string Dump(const nlohmann::ordered_json& doc, int indent = -1);
};

} // namespace devserver
