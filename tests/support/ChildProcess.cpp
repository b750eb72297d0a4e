/*
 * Starts a program directly with fork and execve, its standard streams tied to files. RunChild
 * adds the rest of the round: it writes the input file, waits for the child and reads both outputs
 * back. Because the output goes to files, a child that prints a lot cannot stall on a full pipe
 * while the parent waits.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int StartChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options,
               const std::filesystem::path& inPath, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // A variable that is about to be set is dropped here too, so the child gets one entry for
        // it. A name in both set and unset ends up set, as the new values are added afterwards.
        bool drop = options.set.count(name) != 0;
        for (const auto& u : options.unset)
            drop |= (u == name);
        if (!drop) env.push_back(entry);
    }
    for (const auto& [name, value] : options.set)
        env.push_back(name + "=" + value);

    // Built before the fork: the child only calls what is safe after one.
    std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // These pointers reach into the strings of env, so env must not grow any more.
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    // execve returns only on failure; _exit then reports 127 without running the parent's exit
    // handlers in the copy.
    if (child == 0) {
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& scratch, const ChildOptions& options) {
    std::filesystem::create_directories(scratch);
    const auto outPath = scratch / "child.stdout", errPath = scratch / "child.stderr",
               inPath = scratch / "child.stdin";
    { std::ofstream(inPath, std::ios::binary) << options.input; }
    const int child = StartChild(program, args, options, inPath, outPath, errPath);
    ChildRun run;
    int status = 0;
    // A failed fork or a child ended by a signal leaves the code at -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

} // namespace testing_support
