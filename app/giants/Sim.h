#pragma once
// `giants sim`: whole levels played headless, one JSON line per level.

namespace platform {
class ArgParser;
}

/// Declares the sim command's options on the game's parser.
void AddSimOptions(platform::ArgParser& args);
/// Runs the sim command; returns the exit code.
int RunSimCommand(const platform::ArgParser& args);
