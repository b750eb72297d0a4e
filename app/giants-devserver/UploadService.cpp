/*
 * Streams uploaded files into one folder under a byte quota and reads them back for download.
 * OpenBody checks the request, reserves its declared length and returns a Sink. The Sink's Write
 * feeds a multipart reader, whose callbacks put the file part into a temporary file, and Finish
 * flushes that file and renames it to a numbered name. The reservation lives as long as the Sink:
 * its destructor gives the bytes back and removes a file that was not stored. Concurrent uploads
 * share the next number and the stored and reserved byte counts, which the service's mutex guards.
 */
#include "app/giants-devserver/UploadService.h"

#include "app/giants-devserver/Envelope.h"
#include "app/giants-devserver/MultipartReader.h"
#include "app/giants-devserver/SafePath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

namespace devserver {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUploadPath = "/app/v1/upload/image";
constexpr const char* kFilesPrefix = "/app/v1/upload/files/";
// The leading dot keeps unfinished files apart from stored names, which begin with a digit. The
// constructor finds leftovers by this prefix, so Begin and the constructor must agree on it.
constexpr const char* kPartPrefix = ".upload-";
/// The most bytes kept of parts other than the file.
constexpr std::size_t kMaxOtherPartBytes = 64 * 1024;

/// The number in front of a stored name ("000012-aaaa.jpg" -> 12), or 0.
long StoredNumber(const std::string& name) {
    const std::size_t dash = name.find('-');
    // At most nine digits are accepted, so n stays within 999999999 and fits even a 32-bit long. A
    // name like "notes.txt" gives 0 and leaves the numbering alone.
    if (dash == std::string::npos || dash == 0 || dash > 9) return 0;
    long n = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string Mib(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buf;
}

} // namespace

/// One upload's body on its way to disk.
class UploadService::Sink final : public BodySink {
public:
    // `held` is what OpenBody has already reserved; from here on the Sink owes it back. The
    // callbacks capture `this`, so a Sink must stay at the address where it was built.
    Sink(UploadService& owner, const std::string& boundary, std::uint64_t held, bool chunked)
        : owner_(owner), held_(held), chunked_(chunked),
          reader_(boundary,
                  {[this](const MultipartReader::Part& p, std::string& why) { return Begin(p, why); },
                   [this](const char* d, std::size_t n, std::string& why) { return Bytes(d, n, why); },
                   [this](std::string& why) { return End(why); }}) {}

    // Closes the file before removing it, then returns the whole reservation. That holds after
    // success too, because Finish has by then added the file's real size to used_.
    ~Sink() override {
        if (file_) std::fclose(file_);
        std::error_code ec;
        if (!temp_.empty() && !stored_) fs::remove(temp_, ec);
        owner_.Release(held_);
    }

    bool Write(const char* data, std::size_t size, HttpResponse& res) override {
        received_ += size;
        // Counts the whole body with its framing, since a chunked body declares no length that
        // OpenBody could test. The limit is 67108864 + 65536 = 67174400 bytes; Bytes checks the
        // file alone.
        if (received_ > kMaxUploadBytes + kFramingBytes) {
            Envelope::Error(res, 413, "upload larger than " + Mib(kMaxUploadBytes));
            return false;
        }
        if (chunked_) {
            // Reserved before the bytes are fed on, so they count against the quota before they
            // reach the disk. held_ grows only after success, which keeps the destructor from
            // returning bytes never reserved.
            if (!owner_.Reserve(size)) {
                Refuse507(res);
                return false;
            }
            held_ += size;
        }
        if (!reader_.Feed(data, size)) {
            // status_ stays 0 unless one of the callbacks refused, so 0 marks an error the reader
            // found itself and gets the general 400.
            Envelope::Error(res, status_ ? status_ : 400,
                            status_ == 0 ? "the multipart body cannot be read: " + reader_.Error()
                                         : reader_.Error());
            return false;
        }
        return true;
    }

    void Finish(const HttpRequest&, HttpResponse& res) override {
        if (!reader_.Complete()) {
            Envelope::Error(res, 400,
                            "the multipart body cannot be read: it ends before its closing boundary");
            return;
        }
        // Past this check Begin has opened file_, which the calls below need. Parts with other
        // names do not raise parts_.
        if (parts_ == 0) {
            Envelope::Error(res, 400, "the multipart body has no part named \"file\"");
            return;
        }
        // Each call stands to the left of `&& ok`, so it runs even when an earlier one failed. The
        // flush must precede fsync, which only covers bytes already handed to the system.
        bool ok = std::fflush(file_) == 0;
        ok = ::fsync(::fileno(file_)) == 0 && ok;
        const int savedErrno = errno;
        ok = std::fclose(file_) == 0 && ok;
        // Cleared whether or not the close succeeded, because the destructor would otherwise close
        // the same stream twice.
        file_ = nullptr;
        if (!ok) {
            Envelope::Error(res, 500,
                            std::string("the upload could not be stored: ") + std::strerror(savedErrno));
            return;
        }
        // Held over both the choice of the number and the rename. Otherwise two uploads finishing
        // together could collide, and rename replaces an existing file.
        std::lock_guard lock(owner_.mutex_);
        std::error_code ec;
        std::string stored;
        for (int tries = 0; tries < 1000; ++tries) {
            char prefix[32];
            // Each try uses up a number: 12 with "a.jpg" gives "000012-a.jpg". The width is a
            // minimum, so 1234567 simply takes seven digits.
            std::snprintf(prefix, sizeof prefix, "%06ld-", owner_.next_++);
            stored = prefix + filename_;
            if (!fs::exists(owner_.folder_ / stored, ec)) break;
        }
        // Both paths lie in the same folder, so this only changes the name and copies no data.
        fs::rename(temp_, owner_.folder_ / stored, ec);
        if (ec) {
            Envelope::Error(res, 500, "the upload could not be stored: " + ec.message());
            return;
        }
        stored_ = true;
        // Adds the file's bytes, not the body's. A 1000-byte body carrying an 800-byte file holds
        // 1000 in reserved_ until the Sink dies, and 800 in used_ from here on.
        owner_.used_ += size_;
        Envelope::Ok(res,
                     {{"fileName", stored}, {"size", size_}, {"url", std::string(kFilesPrefix) + stored}});
    }

private:
    void Refuse507(HttpResponse& res) {
        // Takes the mutex itself, so it must not be called with the lock held; Reserve has
        // released it by the time Write gets here.
        std::lock_guard lock(owner_.mutex_);
        Envelope::Error(res, 507,
                        "the upload folder is full: its quota is " + Mib(owner_.quota_) + ", " +
                            Mib(owner_.used_) + " are stored and " + Mib(owner_.reserved_) +
                            " are on their way; nothing was stored");
    }

    bool Begin(const MultipartReader::Part& part, std::string& why) {
        inFile_ = false;
        // Reset for each part, so the limit on other parts applies to one part at a time, not to
        // their sum.
        other_ = 0;
        if (part.name != "file") return true;
        if (++parts_ > 1) {
            status_ = 400;
            why = "the multipart body has more than one part named \"file\"";
            return false;
        }
        if (part.filename.empty()) {
            status_ = 400;
            why = "the part \"file\" carries no filename";
            return false;
        }
        std::string refused;
        if (!SafePath::IsPlainName(part.filename, refused)) {
            status_ = 400;
            why = "file name refused: " + refused;
            return false;
        }
        filename_ = part.filename;
        std::error_code ec;
        fs::create_directories(owner_.folder_, ec);
        {
            std::lock_guard lock(owner_.mutex_);
            // The counter separates uploads within this process and the process id separates
            // processes, so two uploads do not share a temporary name.
            temp_ = owner_.folder_ / (kPartPrefix + std::to_string(++owner_.partNumber_) + "-" +
                                      std::to_string(::getpid()) + ".part");
        }
        // The "x" makes fopen fail if the file already exists instead of truncating it.
        file_ = std::fopen(temp_.c_str(), "wbx");
        if (!file_) {
            status_ = 500;
            why = std::string("the upload could not be stored: ") + std::strerror(errno);
            // Nothing was created here, so the path is forgotten and the destructor does not
            // remove a file belonging to someone else.
            temp_.clear();
            return false;
        }
        inFile_ = true;
        return true;
    }

    bool Bytes(const char* data, std::size_t size, std::string& why) {
        if (!inFile_) {
            other_ += size;
            if (other_ > kMaxOtherPartBytes) {
                status_ = 413;
                why = "a multipart part other than \"file\" is larger than " +
                      std::to_string(kMaxOtherPartBytes) + " bytes";
                return false;
            }
            return true;
        }
        size_ += size;
        // Tested before the write, so the temporary file never grows past the limit; a file of
        // exactly 67108864 bytes passes.
        if (size_ > kMaxUploadBytes) {
            status_ = 413;
            why = "upload larger than " + Mib(kMaxUploadBytes);
            return false;
        }
        if (std::fwrite(data, 1, size, file_) != size) {
            status_ = 500;
            why = std::string("the upload could not be stored: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    bool End(std::string&) {
        // The file stays open for Finish to flush. Bytes of later parts are now counted and
        // dropped instead of being appended to it.
        inFile_ = false;
        return true;
    }

    UploadService& owner_;
    std::uint64_t held_ = 0;
    bool chunked_ = false;
    MultipartReader reader_;
    std::uint64_t received_ = 0, size_ = 0, other_ = 0;
    int parts_ = 0, status_ = 0;
    bool inFile_ = false, stored_ = false;
    std::string filename_;
    fs::path temp_;
    std::FILE* file_ = nullptr;
};

UploadService::UploadService(fs::path folder, std::uint64_t quota)
    : folder_(std::move(folder)), quota_(quota) {
    std::error_code ec;
    // A folder that does not exist yet sets ec and skips the loop, leaving the count at 0 and the
    // numbering at 1; Begin creates the folder with the first file.
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kPartPrefix, 0) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
            continue;
        }
        // With "000007-a" and "000012-b" present, next_ ends at 13 whatever order the directory
        // lists them in.
        next_ = std::max(next_, StoredNumber(name) + 1);
        std::error_code sizeEc;
        if (it->is_regular_file(sizeEc)) {
            const auto n = it->file_size(sizeEc);
            if (!sizeEc) used_ += n;
        }
    }
}

std::uint64_t UploadService::Used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

bool UploadService::Reserve(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    // The sum may equal the quota: with 60 stored and 30 reserved out of 100, another 10 fit and
    // 11 do not.
    if (quota_ != 0 && used_ + reserved_ + bytes > quota_) return false;
    reserved_ += bytes;
    return true;
}

void UploadService::Release(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    // Capped at what is reserved, since the unsigned count would otherwise wrap to a huge value
    // and block later uploads.
    reserved_ -= std::min(reserved_, bytes);
}

std::unique_ptr<BodySink> UploadService::OpenBody(const HttpRequest& req, HttpResponse& res) {
    // Returns nullptr with `res` untouched when the request is not an upload; the later nullptr
    // returns have written an error into it.
    if (req.path != kUploadPath || req.method != "POST") return nullptr;
    if (!req.IsMultipart()) {
        Envelope::Error(res, 400, "expected a multipart/form-data body with one part named \"file\"");
        return nullptr;
    }
    const std::string boundary = http_text::HeaderParam(req.Header("Content-Type"), "boundary");
    if (boundary.empty() || boundary.size() > 200) {
        Envelope::Error(res, 400, "the multipart body cannot be read: its Content-Type names no boundary");
        return nullptr;
    }
    std::optional<std::uint64_t> length;
    if (const std::string text = req.Header("Content-Length"); !text.empty()) length = std::stoull(text);
    // Checked before the quota, so an oversized body gets 413 and reserves nothing.
    if (length && *length > kMaxUploadBytes + kFramingBytes) {
        Envelope::Error(res, 413, "upload larger than " + Mib(kMaxUploadBytes));
        return nullptr;
    }
    if (length && !Reserve(*length)) {
        // Reserve has already let go of the mutex, which is not recursive; the lock is taken again
        // to read the figures for the message.
        std::lock_guard lock(mutex_);
        Envelope::Error(res, 507,
                        "the upload folder is full: its quota is " + Mib(quota_) + ", " + Mib(used_) +
                            " are stored and " + Mib(reserved_) + " are on their way; nothing was stored");
        return nullptr;
    }
    // Without a declared length the Sink starts with nothing held and reserves chunk by chunk in
    // Write.
    return std::make_unique<Sink>(*this, boundary, length.value_or(0), !length);
}

// Returns true once `res` holds an answer, errors included, and false when the path belongs to
// neither endpoint.
bool UploadService::Handle(const HttpRequest& req, HttpResponse& res) {
    if (req.path == kUploadPath) {
        if (req.method != "POST") {
            res.SetHeader("Allow", "POST");
            Envelope::Error(res, 405, req.path + " takes POST, not " + req.method);
        } else if (!req.IsMultipart()) {
            Envelope::Error(res, 400, "expected a multipart/form-data body with one part named \"file\"");
        } else {
            // A streamed body never reaches here; this one was empty.
            Envelope::Error(res, 400, "the multipart body has no part named \"file\"");
        }
        return true;
    }
    if (req.path.rfind(kFilesPrefix, 0) == 0) {
        if (req.method != "GET" && req.method != "HEAD") {
            res.SetHeader("Allow", "GET");
            Envelope::Error(res, 405, "uploaded files take GET, not " + req.method);
        } else {
            Download(req, res, req.path.substr(std::strlen(kFilesPrefix)));
        }
        return true;
    }
    return false;
}

void UploadService::Download(const HttpRequest&, HttpResponse& res, const std::string& name) {
    std::string why;
    if (!SafePath::IsPlainName(name, why)) {
        Envelope::Error(res, 400, "file name refused: " + why);
        return;
    }
    const fs::path path = folder_ / name;
    std::error_code ec;
    // A missing file and one that resolves outside the folder get the same 404.
    if (!fs::is_regular_file(path, ec) || !SafePath::IsInside(folder_, path)) {
        Envelope::Error(res, 404, "no uploaded file \"" + name + "\"");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open sets the fail bit without end-of-file, which lands here as a 500.
    if (!in.good() && !in.eof()) {
        Envelope::Error(res, 500, "uploaded file \"" + name + "\" cannot be read");
        return;
    }
    res.status = 200;
    res.SetContent(std::move(data), "application/octet-stream");
}

} // namespace devserver
