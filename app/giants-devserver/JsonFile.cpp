/*
 * Reads, replaces and sets aside JSON files on disk. Read returns a parsed document or hands an
 * unusable file to MoveAside, which picks a free name through BrokenName and builds the message.
 * Write serialises with Dump into a temporary file and renames it into place.
 */
#include "app/giants-devserver/JsonFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace devserver {

namespace fs = std::filesystem;

namespace {

/// The first of "<file>.broken", "<file>.broken-2", ... that does not exist yet.
fs::path BrokenName(const fs::path& path) {
    std::error_code ec;
    fs::path candidate = path.string() + ".broken";
    // With ".broken" and ".broken-2" taken, the loop stops at ".broken-3".
    for (int n = 2; fs::exists(candidate, ec) && n < 10000; ++n)
        candidate = path.string() + ".broken-" + std::to_string(n);
    return candidate;
}

} // namespace

std::optional<nlohmann::ordered_json> JsonFile::Read(const fs::path& path, std::string& error) {
    // An empty error with no document therefore means that the file was absent, which callers
    // treat as a normal first start.
    error.clear();
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string why;
    if (!in.good() && !in.eof()) {
        why = "cannot be read";
    } else {
        try {
            return nlohmann::ordered_json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            why = std::string("is not JSON (") + e.what() + ")";
        }
    }
    error = MoveAside(path, why);
    return std::nullopt;
}

std::string JsonFile::MoveAside(const fs::path& path, const std::string& why) {
    std::error_code ec;
    const fs::path aside = BrokenName(path);
    fs::rename(path, aside, ec);
    // A failed rename is only reported in the message; the caller starts empty in both cases.
    return path.string() + " " + why + "; " +
           (ec ? "it could not be moved aside (" + ec.message() + "), starting empty"
               : "moved it to " + aside.string() + " and started empty");
}

bool JsonFile::Write(const fs::path& path, const nlohmann::ordered_json& doc, std::string& error) {
    error.clear();
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const std::string text = Dump(doc, 2) + "\n";
    // Placed next to the target, so the rename stays within one directory and replaces the old
    // file in one step.
    const fs::path tmp = path.string() + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // "&& ok" stands last on purpose: each call still runs after an earlier failure, so the file
    // is always closed. fflush must precede fsync, which only covers data the kernel already has.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    // Kept for the message, because fclose may change errno.
    const int savedErrno = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        error = "cannot write " + tmp.string() + ": " + std::strerror(savedErrno);
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "cannot replace " + path.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

std::string JsonFile::Dump(const nlohmann::ordered_json& doc, int indent) {
    return doc.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace devserver
