// The settings command's values (`giants settings set KEY VALUE --int|--float|--string`):
// the number readers, and a key and value stored and read back as `set` and
// `get` do, then printed as `list` does.
//
// Input: the key, a NUL byte, the value (no NUL: the text is the value of the key "k").
#include "app/giants/SettingsCommand.h"
#include "fuzz/FuzzSupport.h"
#include "platform/settings/SettingsStore.h"

#include <cmath>
#include <memory>

namespace {

// One store for the whole run, in a folder of its own; the store closes before the folder goes.
struct StoreInFolder {
    fuzz_support::ScratchDir dir{"giants-fuzz-settings-"};
    platform::SettingsStore store{dir.Path() / "settings.sqlite"};
};

platform::SettingsStore& Store() {
    static StoreInFolder s;
    return s.store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    const std::string text = fuzz_support::Text(data, size);
    const auto split = text.find('\0');
    const std::string key = split == std::string::npos ? "k" : text.substr(0, split);
    const std::string value = split == std::string::npos ? text : text.substr(split + 1);

    platform::SettingsStore& store = Store();
    if (const auto i = ParseSettingsInt(value)) {
        // Digits, with a sign at most: what was read prints back the same, leading zeros and '+' aside.
        store.SetInt(key, *i);
        fuzz_support::Check(store.GetInt(key) == *i, "an int does not read back");
    }
    if (const auto f = ParseSettingsFloat(value)) {
        fuzz_support::Check(std::isfinite(*f), "--float accepted a number that is not finite");
        store.SetFloat(key, *f);
        fuzz_support::Check(store.GetFloat(key) == *f, "a float does not read back");
    }
    store.SetString(key, value);
    fuzz_support::Check(store.GetString(key) == value, "a string does not read back");
    const std::string printed = EscapeSettingsText(key) + "\t" + EscapeSettingsText(value);
    fuzz_support::Check(printed.find('\n') == std::string::npos && printed.find('\r') == std::string::npos,
                        "a listed entry spans lines");
    store.DeleteKey(key);
    fuzz_support::Check(!store.HasKey(key), "a deleted key is still there");
    return 0;
}
