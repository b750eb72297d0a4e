#pragma once
// The giants-sdk commands: one per operation of the service layer.
//
// Each command names its words ("rank upload"), its arguments, what it waits
// for before it starts (nothing, the start-up chain of registration and
// guest login, or the one parameter fetch of the run) and how it starts. A
// command ends by calling SdkSession::Finish with the operation's result.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class SdkSession;

struct SdkCommand {
    enum class Wait { Nothing, StartUpChain, ParamsFetch };

    std::vector<std::string> words; ///< "rank", "upload"
    std::vector<std::string> args;  ///< argument names; a trailing "[NAME]" is optional
    std::string help;
    Wait wait = Wait::Nothing;
    /// A program the command runs, and why it is needed: a command whose program
    /// is not installed ends before it starts, saying so in one line.
    struct Program {
        std::string name, why;
    };
    std::optional<Program> needs;
    /// Checks the arguments; returns an error text for a usage error, or empty.
    std::function<std::string(const std::vector<std::string>& args)> check;
    /// Starts the operation (main thread, inside the running session).
    std::function<void(SdkSession& session, const std::vector<std::string>& args)> start;

    /// "rank upload NAME HEAD SCORE"
    std::string Usage() const;
    int MinArgs() const;
    int MaxArgs() const;
};

/// Every command, in the order of the help text.
const std::vector<SdkCommand>& SdkCommands();

/// The command whose words begin `positional`, or null. `argsOut` gets the rest.
const SdkCommand* FindSdkCommand(const std::vector<std::string>& positional,
                                 std::vector<std::string>& argsOut);

/// The help text listing every command.
std::string SdkCommandsHelp();
