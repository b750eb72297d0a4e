#include "app/giants/SettingsCommand.h"

#include <cstdio>

void AddSettingsOptions(platform::ArgParser& args) {
    args.Flag("int", "settings set: store VALUE as an integer");
    args.Flag("float", "settings set: store VALUE as a float");
    args.Flag("string", "settings set: store VALUE as a string");
}

int RunSettingsCommand(const platform::ArgParser&) {
    std::fprintf(stderr, "giants settings: the settings store is not built yet\n");
    return 1;
}
