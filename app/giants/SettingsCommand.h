#pragma once
// `giants settings ...`: inspects and prepares the settings store from a terminal.

#include "platform/app/ArgParser.h"

#include <optional>
#include <string>

/// Declares the settings command's options (--int, --float, --string) and help on its command parser.
void AddSettingsOptions(platform::ArgParser& settings);
/// Runs `settings list | get KEY | set KEY VALUE --int|--float|--string | delete KEY`.
/// Returns the exit code: 0 done, 1 failed, 2 usage error.
int RunSettingsCommand(const platform::ArgParser& args);

/// The VALUE of `set ... --int`: a whole number from -2147483648 to 2147483647
/// with an optional sign and nothing else (ParseDecimal); none otherwise.
std::optional<int> ParseSettingsInt(const std::string& text);
/// The VALUE of `set ... --float`: a plain decimal number within a float's
/// range (ParseDecimal); none otherwise.
std::optional<float> ParseSettingsFloat(const std::string& text);
/// A key or value as `list` prints it: backslash, tab, newline and carriage
/// return written as \\, \t, \n and \r, so each entry stays on one line.
std::string EscapeSettingsText(const std::string& text);
