/*
 * Turns the files under a folder into a JSON list of paths and content tokens, with a revision
 * number that grows when the list changes. Load restores the last list and revision from the state
 * file and has to run before the first VersionFile call, or numbering would begin again at 1.
 * VersionFile walks the folder, compares what it finds with last_, and saves a changed list before
 * answering with it. Both hold mutex_ for their whole run, so requests that arrive together scan
 * one after the other.
 */
#include "app/giants-devserver/BundleCatalog.h"

#include "app/giants-devserver/JsonFile.h"
#include "app/giants-devserver/SafePath.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace devserver {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

bool ReadWhole(const fs::path& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

} // namespace

std::string BundleCatalog::Token(const std::string& data) {
    // Bytes are XORed in before the multiplication, which is the FNV-1a order; the product wraps
    // modulo 2^64, as unsigned arithmetic does.
    std::uint64_t h = 14695981039346656037ull; // the 64-bit FNV offset basis
    for (const char c : data) {
        // Without the cast, a byte above 0x7f could be sign-extended and flip the upper bits of h
        // too.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    static const char* kHex = "0123456789abcdef";
    std::string out(16, '0');
    // Digits are filled in from the right, lowest four bits first, so leading zeros stay: h = 0x1f
    // gives fourteen zeros and then "1f".
    for (int i = 15; i >= 0; --i, h >>= 4)
        out[static_cast<std::size_t>(i)] = kHex[h & 15];
    return out;
}

void BundleCatalog::Load(std::string& warning) {
    std::lock_guard lock(mutex_);
    last_.clear();
    revision_ = 0;
    auto doc = JsonFile::Read(stateFile_, warning);
    if (!doc) return;
    try {
        // A missing member or a wrong type throws here; the handler then drops whatever part of
        // the list was already copied.
        revision_ = doc->at("id").get<std::int64_t>();
        for (const auto& [name, token] : doc->at("resource").items())
            last_[name] = token.get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        last_.clear();
        revision_ = 0;
        warning = JsonFile::MoveAside(stateFile_, std::string("has an unexpected layout (") + e.what() + ")");
    }
}

bool BundleCatalog::VersionFile(std::string& text, std::string& error) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    const fs::path handWritten = folder_ / kVersionFile;
    // Checked before the scan, so a hand-written list leaves last_ and revision_ as they are and
    // numbering goes on from there once it is removed.
    if (fs::is_regular_file(handWritten, ec)) {
        if (ReadWhole(handWritten, text)) return true;
        error = "cannot read " + handWritten.string();
        return false;
    }

    std::map<std::string, std::string> resources;
    std::map<std::string, Cached> seen;
    auto it = fs::recursive_directory_iterator(folder_, ec);
    if (ec) {
        error = "cannot list " + folder_.string() + ": " + ec.message();
        return false;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = "cannot list " + folder_.string() + ": " + ec.message();
            return false;
        }
        const fs::path& path = it->path();
        const std::string leaf = path.filename().string();
        std::string why;
        if (!SafePath::IsPlainName(leaf, why)) {
            // Hidden or unnameable: neither it nor (for a folder) anything in it is published.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec) || !SafePath::IsInside(folder_, path)) continue;
        // Purely textual: with folder "b", the path "b/ui/a.png" becomes "ui/a.png".
        const std::string name = path.lexically_relative(folder_).generic_string();
        Cached entry;
        entry.size = it->file_size(ec);
        entry.mtime = it->last_write_time(ec);
        auto cached = cache_.find(name);
        // A file written within the last moments may be written again within the same timestamp tick,
        // with the same size: only a settled modification time vouches for the cached hash.
        const bool settled = entry.mtime + std::chrono::seconds(2) < fs::file_time_type::clock::now();
        if (settled && cached != cache_.end() && cached->second.size == entry.size &&
            cached->second.mtime == entry.mtime) {
            entry.token = cached->second.token;
        } else {
            std::string data;
            if (!ReadWhole(path, data)) continue; // vanished or unreadable: not published this time
            entry.token = Token(data);
        }
        resources[name] = entry.token;
        seen[name] = std::move(entry);
    }
    // Replacing the whole cache drops the entries of files that are gone or were skipped in this
    // scan.
    cache_ = std::move(seen);

    // The test for revision 0 makes an empty folder get a saved revision 1 as well, though its
    // list equals the empty last_.
    if (resources != last_ || revision_ == 0) {
        ordered_json doc;
        doc["version"] = std::to_string(revision_ + 1);
        doc["id"] = revision_ + 1;
        doc["resource"] = ordered_json::object();
        for (const auto& [name, token] : resources)
            doc["resource"][name] = token;
        // Saved before the members change: if writing fails at revision 4, the next request tries
        // 5 again instead of skipping it.
        if (!JsonFile::Write(stateFile_, doc, error)) return false;
        ++revision_;
        last_ = resources;
    }
    ordered_json doc;
    doc["version"] = std::to_string(revision_);
    doc["id"] = revision_;
    doc["resource"] = ordered_json::object();
    for (const auto& [name, token] : last_)
        doc["resource"][name] = token;
    text = JsonFile::Dump(doc);
    return true;
}

} // namespace devserver
