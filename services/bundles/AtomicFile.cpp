/*
 * Writes a file by filling a temporary one beside it and renaming that over the target. Write
 * creates and fills the temporary file and leaves the flush and rename to Commit, which callers
 * with their own finished temporary file can use directly. The process id that TempPathFor puts in
 * the name is what RemoveStale later reads back to tell whether the writer is still running.
 */
#include "services/bundles/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called before the close and unlink of the clean-up, which may change
// it.
std::string SystemError(const char* step, const std::filesystem::path& path) {
    return std::string(step) + " " + path.string() + ": " + std::strerror(errno);
}

/// The writer's process id in a temporary file's name ".NAME.tmpPID-N", or 0 when it is not one.
pid_t WriterOf(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return 0;
    // The last ".tmp" counts, since the target's own name may contain one. In
    // ".bundle_list.tmp412-7" it is at index 12, the dash at 19, and the digits between give 412.
    const std::size_t tmp = name.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0) return 0;
    const std::size_t dash = name.find('-', tmp + 4);
    if (dash == std::string::npos || dash == tmp + 4 || dash + 1 == name.size()) return 0;
    long long pid = 0;
    for (std::size_t i = tmp + 4; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 1'000'000'000) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    for (std::size_t i = dash + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return 0;
    return static_cast<pid_t>(pid);
}

} // namespace

int AtomicFile::RemoveStale(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it
        // is gone; a refusal for lack of permission means it exists, so the file stays.
        const pid_t pid = WriterOf(it->path().filename().string());
        // A writer that still runs (this process included) may be about to rename its file.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

std::filesystem::path AtomicFile::TempPathFor(const std::filesystem::path& target) {
    static std::atomic<unsigned> sequence{0};
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // Appended piece by piece: GCC 12 misreads a chain of string "+" at -O3 (-Wrestrict).
    std::string tempName = ".";
    tempName.append(target.filename().string());
    tempName.append(".tmp");
    tempName.append(std::to_string(::getpid()));
    tempName.push_back('-');
    // Two writers of one target in this process get different numbers: with process id 412,
    // "a.txt" gives ".a.txt.tmp412-0", and the next call ends in "-1".
    tempName.append(std::to_string(sequence.fetch_add(1)));
    return folder / tempName;
}

bool AtomicFile::Commit(const std::filesystem::path& temp, const std::filesystem::path& target,
                        std::string& error) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot open", temp);
        ::unlink(temp.c_str());
        return false;
    }
    // The content must reach the disk before the rename does; otherwise a power cut could leave
    // the target's name on an incomplete file.
    if (::fsync(fd) != 0) {
        error = SystemError("cannot flush", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = SystemError("cannot replace", target);
        ::unlink(temp.c_str());
        return false;
    }
    // The target already holds the new content here, so failing to open or flush the folder does
    // not turn the result into a failure.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool AtomicFile::Write(const std::filesystem::path& target, std::string_view data, std::string& error) {
    const std::filesystem::path temp = TempPathFor(target);

    // O_EXCL makes the call fail if the name is already taken, so another file is not overwritten.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = SystemError("cannot create", temp);
        return false;
    }
    auto fail = [&](const char* step, const std::filesystem::path& path) {
        error = SystemError(step, path);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // One write may take fewer bytes than asked, so the loop advances by what was taken; an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", temp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        error = SystemError("cannot close", temp);
        ::unlink(temp.c_str());
        return false;
    }
    return Commit(temp, target, error); // flushes, renames, flushes the folder
}
