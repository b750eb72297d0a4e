// settings_writer PATH COUNT FD: stores COUNT entries one set at a time and
// writes the index of each finished step (a 4-byte int) to FD, so a parent
// that kills it knows which sets had returned.

#include "platform/settings/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: settings_writer PATH COUNT FD\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int fd = std::atoi(argv[3]);
    platform::SettingsStore store(argv[1]);
    for (int i = 0; i < count; ++i) {
        store.SetInt("key" + std::to_string(i), i * 7);
        store.SetString("last", std::to_string(i));
        if (::write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) return 1;
    }
    return 0;
}
