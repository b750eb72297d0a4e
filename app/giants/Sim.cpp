#include "app/giants/Sim.h"

#include "platform/app/ArgParser.h"

#include <cstdio>

void AddSimOptions(platform::ArgParser& args) {
    (void)args;
}

int RunSimCommand(const platform::ArgParser& args) {
    (void)args;
    std::fprintf(stderr, "giants: sim is not available yet\n");
    return 2;
}
