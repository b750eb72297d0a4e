#pragma once
// Shared by the fuzz targets: a quiet log, the input as text, and a check
// that aborts (so libFuzzer keeps the input) when a reader breaks its contract.

#include "platform/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzz_support {

/// Drops the log's sinks once: readers log one line per fault, and writing
/// them to stderr would slow every run to a crawl.
inline void QuietLog() {
    static const bool once = [] {
        platform::Log::ClearSinks();
        return true;
    }();
    (void)once;
}

/// The fuzzer's bytes as text.
inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

/// A folder of this process under the temporary directory, removed when the
/// object goes (at the end of a run; a crashed run leaves it).
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Aborts with `what` when `ok` is false: a broken contract is a finding too.
inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace fuzz_support
