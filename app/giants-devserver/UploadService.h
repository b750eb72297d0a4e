#pragma once
// UploadService: the test console's file upload, on the account listener.
//
//   POST /app/v1/upload/image   multipart/form-data with one part named "file"
//        carrying a filename -> content {"fileName", "size", "url"}
//   GET  /app/v1/upload/files/<fileName>   the stored file
//
// Each upload is kept, never overwritten: it is stored as
// "<dataDir>/uploads/<NNNNNN>-<filename>", numbered from 000001 in order of
// arrival (the numbering goes on from the highest number already there, so
// it survives restarts). The filename must be a plain name (see SafePath);
// anything else is refused with HTTP 400 before any file is touched.
//
// Threading: uploads are numbered and written under one lock.

#include "app/giants-devserver/DevService.h"

#include <filesystem>
#include <mutex>

namespace devserver {

class UploadService final : public DevService {
public:
    /// Largest file accepted (the listener refuses larger bodies with HTTP 413).
    static constexpr std::size_t kMaxUploadBytes = 64 * 1024 * 1024;

    explicit UploadService(std::filesystem::path folder);
    bool Handle(const httplib::Request& req, httplib::Response& res) override;

private:
    void Upload(const httplib::Request& req, httplib::Response& res);
    void Download(const httplib::Request& req, httplib::Response& res, const std::string& name);

    std::filesystem::path folder_;
    std::mutex mutex_;
    long next_ = 1;
};

} // namespace devserver
