#pragma once
// UploadService: the test console's file upload, on the account listener.
//
//   POST /app/v1/upload/image   multipart/form-data with one part named "file"
//        carrying a filename -> content {"fileName", "size", "url"}
//   GET  /app/v1/upload/files/<fileName>   the stored file
//
// Each upload is kept, never overwritten: it is stored as
// "<dataDir>/uploads/<NNNNNN>-<filename>", numbered from 000001 in order of
// completion (the numbering goes on from the highest number already there,
// so it survives restarts). The filename must be a plain name (see
// SafePath); anything else is refused with HTTP 400 before any file is made.
//
// The body is streamed: the file part goes to a hidden file in the folder
// (".upload-N.part") as it arrives and is renamed to its stored name once
// the whole body is in and on disk; an upload refused or cut off half-way
// leaves nothing. Limits:
// - a file larger than kMaxUploadBytes (or a body that says it is larger
//   than that with room for the multipart framing) gets 413;
// - with a quota, an upload whose body would not fit in what is left of it,
//   counting the files stored and the uploads under way, gets 507. The
//   body's declared length is held against the quota while it arrives (a
//   chunked body's bytes as they come); what the stored file takes is kept.
//
// Threading: any thread; the numbering and the quota are under one lock.

#include "app/giants-devserver/DevService.h"

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace devserver {

class UploadService final : public DevService {
public:
    /// Largest file accepted.
    static constexpr std::size_t kMaxUploadBytes = 64 * 1024 * 1024;
    /// What a body may carry besides the file (boundaries and part headers).
    static constexpr std::size_t kFramingBytes = 64 * 1024;

    /// `quota`: the most bytes the folder may hold (0: no limit). Removes
    /// parts left by a run that stopped mid-upload.
    UploadService(std::filesystem::path folder, std::uint64_t quota);
    bool Handle(const HttpRequest& req, HttpResponse& res) override;
    std::unique_ptr<BodySink> OpenBody(const HttpRequest& req, HttpResponse& res) override;

    /// Bytes the stored files take.
    std::uint64_t Used() const;

private:
    class Sink;
    void Download(const HttpRequest& req, HttpResponse& res, const std::string& name);
    /// Holds `bytes` more against the quota; false when they do not fit.
    bool Reserve(std::uint64_t bytes);
    void Release(std::uint64_t bytes);

    std::filesystem::path folder_;
    std::uint64_t quota_ = 0;
    mutable std::mutex mutex_;
    long next_ = 1;
    std::uint64_t used_ = 0, reserved_ = 0, partNumber_ = 0;
};

} // namespace devserver
