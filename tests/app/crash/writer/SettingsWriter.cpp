// crash_settings_writer STORE PREFIX: opens the settings store at STORE and
// writes, for i = 0, 1, 2 ...: the key PREFIX-i (int, float and string in
// turn; every fourth a long string), then "counter" = i. After each set has
// returned it prints one line on stdout with write(2), so a line that reached
// the pipe is a write the store has promised to keep:
//   "PREFIX-i" after the key, "counter i" after the counter.
// It stops after 1,000,000 keys; the crash test kills it long before.

#include "platform/settings/SettingsStore.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: crash_settings_writer STORE PREFIX\n");
        return 2;
    }
    platform::SettingsStore store(argv[1]);
    const std::string prefix = argv[2];
    for (int i = 0; i < 1000000; ++i) {
        const std::string key = prefix + "-" + std::to_string(i);
        switch (i % 4) {
        case 0:
            store.SetInt(key, i);
            break;
        case 1:
            store.SetFloat(key, static_cast<float>(i) + 0.5f);
            break;
        case 2:
            store.SetString(key, "value " + std::to_string(i));
            break;
        default:
            store.SetString(key, std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i));
            break;
        }
        Say(key);
        store.SetInt("counter", i);
        Say("counter " + std::to_string(i));
    }
    return 0;
}
