// The game's own frame on the first level, without drawing: the steering bot plays until the first
// grab, and each iteration then runs one more frame of the haul that follows (the cluster hanging
// under the hook, copies handed to the belt, the belt moving). The idle case is the same level before
// the tap, when nothing but the runner's ramps and the camera work.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PlayedLevel.h"
#include "game/GameEvents.h"

namespace {

size_t countEvents(const std::string& kind) {
    size_t n = 0;
    for (const auto& e : GameEvents::events())
        if (e.kind == kind) ++n;
    return n;
}

void BM_FrameDuringHaul(benchmark::State& state) {
    GameEvents::clear();
    benchsupport::PlayedLevel run;
    std::string error;
    if (!run.load(true, 540, 960, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Play up to the first grab: the haul starts with the copies hanging under the hook.
    run.driver->run(60 * 60, [] { return countEvents("grab") > 0; });
    if (countEvents("grab") == 0) {
        state.SkipWithError("no grab within a minute of play");
        return;
    }
    const size_t beltBefore = countEvents("belt");
    for (auto _ : state) run.driver->step();
    state.counters["blocks_laid"] = static_cast<double>(countEvents("belt") - beltBefore);
}
// Five seconds of play after the grab: the retract and the haul of the first cluster onto the belt.
BENCHMARK(BM_FrameDuringHaul)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_FrameBeforeTheTap(benchmark::State& state) {
    GameEvents::clear();
    benchsupport::PlayedLevel run;
    std::string error;
    if (!run.load(false, 540, 960, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    run.driver->run(30);
    for (auto _ : state) run.driver->step();
}
BENCHMARK(BM_FrameBeforeTheTap)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
