/*
 * Stores uploaded files under numbered names and hands them back. Handle picks Upload or Download
 * by path and returns false for paths that are neither. The constructor scans the folder once to
 * find the next free number; after that next_ is the only record of it, read and advanced under
 * the mutex. Files are written through WriteWhole, which puts a file under its final name only
 * when it is complete, so Download can read without the lock.
 */
#include "app/giants-devserver/UploadService.h"

#include "app/giants-devserver/Envelope.h"
#include "app/giants-devserver/SafePath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace devserver {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUploadPath = "/app/v1/upload/image";
constexpr const char* kFilesPrefix = "/app/v1/upload/files/";

/// The number in front of a stored name ("000012-aaaa.jpg" -> 12), or 0.
long StoredNumber(const std::string& name) {
    const std::size_t dash = name.find('-');
    // At most nine digits are accepted, so the sum below cannot overflow even a 32-bit long. Names
    // without such a number give 0 and do not affect the numbering.
    if (dash == std::string::npos || dash == 0 || dash > 9) return 0;
    long n = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// Writes to a temporary name, forces the data to disk and then renames, so the final name never
// shows a partly written file. On failure the temporary file is removed and `error` is set.
bool WriteWhole(const fs::path& path, const std::string& data, std::string& error) {
    // Kept in the target's own folder, because rename() cannot move a file between file systems.
    const fs::path tmp = path.string() + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // ok stands on the right of && so that the flush, the sync and above all the close run even
    // after an earlier step failed.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    // Taken before fclose, which may overwrite errno.
    const int savedErrno = errno;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, path, ec);
    if (!ok || ec) {
        // The message has to be built first, as the remove below reuses ec.
        error = ok ? ec.message() : std::strerror(savedErrno);
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

// Sets next_ one above the highest number found: with "000012-a.jpg" as the highest it becomes 13.
// A folder that does not exist yet sets ec, the loop is skipped and numbering starts at 1.
UploadService::UploadService(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        next_ = std::max(next_, StoredNumber(it->path().filename().string()) + 1);
}

bool UploadService::Handle(const httplib::Request& req, httplib::Response& res) {
    if (req.path == kUploadPath) {
        if (req.method != "POST") {
            res.set_header("Allow", "POST");
            Envelope::Error(res, 405, req.path + " takes POST, not " + req.method);
        } else {
            Upload(req, res);
        }
        return true;
    }
    if (req.path.rfind(kFilesPrefix, 0) == 0) {
        if (req.method != "GET" && req.method != "HEAD") {
            res.set_header("Allow", "GET");
            Envelope::Error(res, 405, "uploaded files take GET, not " + req.method);
        } else {
            Download(req, res, req.path.substr(std::strlen(kFilesPrefix)));
        }
        return true;
    }
    return false;
}

void UploadService::Upload(const httplib::Request& req, httplib::Response& res) {
    if (!req.is_multipart_form_data()) {
        Envelope::Error(res, 400, "expected a multipart/form-data body with one part named \"file\"");
        return;
    }
    // Exactly one part is required before find() is dereferenced below.
    const std::size_t parts = req.files.count("file");
    if (parts != 1) {
        Envelope::Error(res, 400,
                        parts == 0 ? "the multipart body has no part named \"file\""
                                   : "the multipart body has more than one part named \"file\"");
        return;
    }
    const httplib::MultipartFormData& part = req.files.find("file")->second;
    std::string why;
    if (part.filename.empty()) {
        Envelope::Error(res, 400, "the part \"file\" carries no filename");
        return;
    }
    if (!SafePath::IsPlainName(part.filename, why)) {
        Envelope::Error(res, 400, "file name refused: " + why);
        return;
    }
    // Held from reading next_ until it is advanced; otherwise two uploads could take the same
    // number, and with equal filenames one would replace the other.
    std::lock_guard lock(mutex_);
    std::error_code ec;
    // The result is not checked here: if the folder is still missing, opening the file in
    // WriteWhole fails and gives the 500.
    fs::create_directories(folder_, ec);
    char prefix[32];
    // Padded to at least six digits, so 12 becomes "000012-"; larger numbers simply grow wider.
    std::snprintf(prefix, sizeof prefix, "%06ld-", next_);
    const std::string stored = prefix + part.filename;
    std::string error;
    if (!WriteWhole(folder_ / stored, part.content, error)) {
        Envelope::Error(res, 500, "the upload could not be stored: " + error);
        return;
    }
    // Advanced only after a successful write, so a failed upload uses up no number.
    ++next_;
    Envelope::Ok(
        res,
        {{"fileName", stored}, {"size", part.content.size()}, {"url", std::string(kFilesPrefix) + stored}});
}

void UploadService::Download(const httplib::Request&, httplib::Response& res, const std::string& name) {
    std::string why;
    if (!SafePath::IsPlainName(name, why)) {
        Envelope::Error(res, 400, "file name refused: " + why);
        return;
    }
    const fs::path path = folder_ / name;
    std::error_code ec;
    // A link that leads out of the folder is answered like a missing file, which does not reveal
    // that it exists.
    if (!fs::is_regular_file(path, ec) || !SafePath::IsInside(folder_, path)) {
        Envelope::Error(res, 404, "no uploaded file \"" + name + "\"");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        Envelope::Error(res, 500, "uploaded file \"" + name + "\" cannot be read");
        return;
    }
    res.status = 200;
    res.set_content(std::move(data), "application/octet-stream");
}

} // namespace devserver
