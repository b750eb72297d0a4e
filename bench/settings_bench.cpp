// Settings store: what one set (a committed transaction in the write-ahead
// log) and one get cost on a real file, and what a flush costs after a set.

#include "platform/settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

/// A store in a fresh folder under the temp directory, removed afterwards.
class TempStore {
public:
    TempStore()
        : dir_(std::filesystem::temp_directory_path() /
               ("giants-bench-settings-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        store_ = std::make_unique<SettingsStore>(dir_ / "settings.sqlite");
    }
    ~TempStore() {
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SettingsStore& operator*() { return *store_; }
    SettingsStore* operator->() { return store_.get(); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<SettingsStore> store_;
};

// The game writes a handful of keys over and over (coins, level, stage).
void BM_SettingsSet(benchmark::State& state) {
    TempStore store;
    const std::string keys[] = {"CoinFloat", "LevelIndex", "StageIndex", "Volume"};
    int i = 0;
    for (auto _ : state) {
        store->SetInt(keys[i & 3], i);
        ++i;
    }
}
BENCHMARK(BM_SettingsSet);

void BM_SettingsGet(benchmark::State& state) {
    TempStore store;
    for (int i = 0; i < 100; ++i)
        store->SetInt("key" + std::to_string(i), i);
    store->SetInt("CoinFloat", 30);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->GetInt("CoinFloat"));
}
BENCHMARK(BM_SettingsGet);

void BM_SettingsSetString(benchmark::State& state) {
    TempStore store;
    std::string value(200, 'p'); // about the size of the stored parameter copy
    int i = 0;
    for (auto _ : state) {
        value[0] = static_cast<char>('a' + (i++ % 26)); // a new value each time, as a real write is
        store->SetString("KXParams", value);
    }
}
BENCHMARK(BM_SettingsSetString);

void BM_SettingsSetAndFlush(benchmark::State& state) {
    TempStore store;
    int i = 0;
    for (auto _ : state) {
        store->SetInt("CoinFloat", ++i);
        benchmark::DoNotOptimize(store->Flush());
    }
}
BENCHMARK(BM_SettingsSetAndFlush);

} // namespace

BENCHMARK_MAIN();
