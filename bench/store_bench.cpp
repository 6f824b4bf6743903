// Start-up of the preference store: opening a file with the game's keys, alone and beside one value of
// 100 MB that some other writer left there. Opening must not cost more as the stored values grow.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

void quiet(const std::string&) {}

// A data folder that holds the game's keys and, when `bigBytes` > 0, one blob value of that size.
fs::path makeFolder(int64_t bigBytes) {
    std::string pattern = (fs::temp_directory_path() / "hookrun-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const fs::path folder = pattern;
    {
        engine::PreferenceStore store;
        if (!store.open(folder, quiet).ok) std::abort();
        for (const char* key :
             {"lastPlayedLevel", "money", "fakeLevel", "hapticState", "incremental1", "incremental2", "incremental3"})
            store.setInt(key, 3);
        store.setFloat("soundVolume", 0.5f);
        store.setFloat("highscore", 12.5f);
    }
    if (bigBytes > 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open((folder / engine::PreferenceStore::kFileName).c_str(), &db) != SQLITE_OK) std::abort();
        const std::string sql = "INSERT INTO preferences VALUES ('big', 0, zeroblob(" + std::to_string(bigBytes) + "))";
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return folder;
}

void openStore(benchmark::State& state) {
    const fs::path folder = makeFolder(state.range(0));
    for (auto _ : state) {
        engine::PreferenceStore store;
        const engine::PreferenceOpenResult opened = store.open(folder, quiet);
        if (!opened.ok || !opened.damagedPath.empty()) {
            state.SkipWithError("the store did not open its file");
            break;
        }
        benchmark::DoNotOptimize(store.getInt("money"));
    }
    state.counters["valueBytes"] = static_cast<double>(state.range(0));
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(openStore)->Arg(0)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
