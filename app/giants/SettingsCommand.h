#pragma once
// `giants settings ...`: inspects and prepares the settings store from a terminal.

#include "platform/app/ArgParser.h"

/// Declares the options of the settings command (--int, --float, --string).
void AddSettingsOptions(platform::ArgParser& args);
/// Runs `settings list | get KEY | set KEY VALUE --int|--float|--string | delete KEY`.
/// Returns the exit code: 0 done, 1 failed, 2 usage error.
int RunSettingsCommand(const platform::ArgParser& args);
