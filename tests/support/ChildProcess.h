#pragma once
// Runs a program of the build as a child process, as a person at a terminal
// would, and collects what it printed. No shell is involved: arguments and
// environment values reach the program exactly as given.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildRun {
    int code = -1; ///< the exit code; -1 when the child did not exit normally
    std::string out;
    std::string err;
};

struct ChildOptions {
    /// Variables set (or replaced) in the child's environment.
    std::map<std::string, std::string> set;
    /// Variables removed from the child's environment.
    std::vector<std::string> unset;
    /// What the child reads as its standard input (nothing: /dev/null).
    std::string input;
};

/// Runs `program` with `args` and waits for it. Standard output and error go
/// to files in `scratch` and are read back.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& scratch, const ChildOptions& options = {});

/// Starts `program` with `args`, its standard input read from `inPath` and
/// its output and errors written to `outPath` and `errPath`, the environment
/// changed by `options` (its `input` is not used). Returns the child's process
/// id, or a negative value when it could not fork; the caller waits for it.
int StartChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options,
               const std::filesystem::path& inPath, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath);

/// The whole content of a file ("" when it cannot be read).
std::string ReadAll(const std::filesystem::path& path);

} // namespace testing_support
