#pragma once
// AtomicFile: replaces a file's whole content so that a crash at any moment
// leaves either the old content or the new one, never a mix.
//
// The bytes go to a temporary file in the target's own folder (so the rename
// stays on one file system), which is flushed to the disk, closed and renamed
// over the target; the folder is flushed too, so the rename itself survives a
// power cut. On any failure the temporary file is removed and the target is
// left as it was. A process killed between creating and renaming the
// temporary file leaves it behind (".NAME.tmpPID-N"); RemoveStale clears
// those of processes that are gone.

#include <filesystem>
#include <string>
#include <string_view>

class AtomicFile {
public:
    /// Writes `data` as the whole content of `target`. The target's folder must
    /// exist. False on failure, with the reason (naming the failing step and
    /// the system's message) in `error`.
    [[nodiscard]] static bool Write(const std::filesystem::path& target, std::string_view data,
                                    std::string& error);
    /// Removes, in `folder` and below, the temporary files of writers whose
    /// process no longer runs. Returns how many were removed; never throws.
    static int RemoveStale(const std::filesystem::path& folder);
    /// A fresh name for a temporary file beside `target` (hidden, unique within the process).
    static std::filesystem::path TempPathFor(const std::filesystem::path& target);
    /// Makes the finished temporary file `temp` (in the target's folder) the
    /// whole content of `target`: flushed, renamed over it, the folder flushed.
    /// False on failure, with the reason in `error`; `temp` is removed either way.
    [[nodiscard]] static bool Commit(const std::filesystem::path& temp, const std::filesystem::path& target,
                                     std::string& error);
};
