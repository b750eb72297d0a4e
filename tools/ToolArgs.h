#pragma once
// The command line of the build's asset tools (giants-synth, giants-sprites):
//
//   TOOL OUTDIR     writes the tool's files into OUTDIR (made if missing)
//   TOOL --list     prints the names of what it makes, one per line
//   TOOL --help     prints the tool's help
//
// An argument starting with "-" is an option, whatever follows; a folder of
// such a name is written ./-NAME (or after "--"). Anything else (an unknown
// option, no OUTDIR or two) is one line on stderr and exit status 2, and
// nothing is written. These tools build before the engine's libraries they
// would otherwise link, so they read their few arguments here.

#include <cstdio>
#include <string>

namespace tools {

struct ToolArgs {
    enum class Action { Write, List, Help, UsageError };
    Action action = Action::UsageError;
    std::string outDir; ///< Write: the folder
};

/// Reads the arguments; a usage error has already printed its line.
inline ToolArgs ReadToolArgs(int argc, const char* const* argv, const char* program) {
    ToolArgs r;
    const auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program, message.c_str(), program);
        r.action = ToolArgs::Action::UsageError;
        return r;
    };
    bool list = false, help = false, optionsEnded = false;
    std::string unknown;
    int folders = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--help") {
            help = true;
        } else if (!optionsEnded && a == "--list") {
            list = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            if (unknown.empty()) unknown = a;
        } else {
            ++folders;
            r.outDir = a;
        }
    }
    if (help) {
        r.action = ToolArgs::Action::Help;
        return r;
    }
    if (!unknown.empty()) return fail("unknown option " + unknown);
    if (list && folders > 0) return fail("--list takes no OUTDIR");
    if (list) {
        r.action = ToolArgs::Action::List;
        return r;
    }
    if (folders != 1) return fail(folders == 0 ? "no OUTDIR given" : "takes one OUTDIR");
    r.action = ToolArgs::Action::Write;
    return r;
}

} // namespace tools
