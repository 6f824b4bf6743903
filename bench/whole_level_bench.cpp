// A whole level headless, as `hookrun --headless --autoplay --level N --data-dir <fresh>` plays it:
// load, the steering bot's tap, play to Win and 3 s beyond, the report. The heaviest shipped level
// (HeaviestLevel.h) and, for comparison, the first and the third (the first two-hook level).
//
// Counters:
//   x_real_time    simulated seconds per second of wall time (the game's own speed-up)
//   frames         frames played
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/Options.h"
#include "bench/HeaviestLevel.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;

void BM_WholeLevelHeadless(benchmark::State& state) {
    engine::Log::setSink({});
    const int level = static_cast<int>(state.range(0));
    double simulated = 0.0, wall = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path data = fs::temp_directory_path() / ("hookrun_bench_" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        app::Options o;
        o.headless = true;
        o.autoplay = true;
        o.level = std::to_string(level);
        o.seconds = 300.0;
        o.dataDir = data.string();
        o.report = (data / "report.json").string();
        std::ostringstream out, err;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int rc = app::runApp(o, out, err);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (rc != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        std::ifstream in(*o.report);
        const nlohmann::json report = nlohmann::json::parse(in);
        if (report["singletons"]["GameManager"]["state"] != "Win") {
            state.SkipWithError("the level did not reach Win");
            break;
        }
        simulated += report["simulatedSeconds"].get<double>();
        frames = report["frames"].get<int64_t>();
        fs::remove_all(data);
        state.ResumeTiming();
    }
    state.counters["x_real_time"] = wall > 0.0 ? simulated / wall : 0.0;
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_WholeLevelHeadless)
    ->Arg(benchsupport::kHeaviestLevel)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
