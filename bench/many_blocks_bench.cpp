// The game's own frame (no drawing) on the heaviest shipped level with 20 times its blocks: each
// block structure is copied 19 times beside the track before the first frame, far enough to the side
// (12 units apart) that no hook reaches them and at the same depth, so the bot steers as it does on
// the shipped level. The copies are idle blocks with their colliders and renderers, as a bigger level
// would hold.
//
// Times are the main thread's CPU time inside the game's frame (Runtime::frame), the bot excluded:
//   BM_FirstFrameAt20xBlocks       the level's first frame: first-frame calls and the first physics step
//   BM_StartOfPlayFrameAt20xBlocks the first frame in Playing, after the bot's tap
//   BM_PlayAt20xBlocks             40 s of play; counters p50_ms, p99_ms and max_ms per frame
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/HeaviestLevel.h"
#include "bench/PlayedLevel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/state/GameManager.h"

namespace {

constexpr int kCopies = 19;
constexpr float kSpacing = 12.0f;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The heaviest level, loaded, with every block structure copied kCopies times beside the track.
struct CrowdedLevel : benchsupport::PlayedLevel {
    size_t blocks = 0;
    bool open(std::string& error) {
        if (!load(true, 540, 960, error, benchsupport::kHeaviestLevel)) return false;
        runtime.framesDrawn = false;
        engine::Scene& scene = runtime.scene();
        std::vector<engine::GameObject*> structures;
        for (engine::GameObject* block : scene.findAllWithTag("hookable")) {
            engine::GameObject* parent = block->parent();
            if (parent && std::find(structures.begin(), structures.end(), parent) == structures.end())
                structures.push_back(parent);
            ++blocks;
        }
        for (engine::GameObject* s : structures) {
            for (int k = 1; k <= kCopies; ++k) {
                const float side = (k % 2 == 1 ? 1.0f : -1.0f) * kSpacing * static_cast<float>((k + 1) / 2);
                engine::GameObject* copy = scene.instantiate(*s, s->parent(), false);
                copy->setPosition(s->position() + engine::Vec3(side, 0.0f, 0.0f));
            }
        }
        blocks *= kCopies + 1;
        return true;
    }
    // One frame as the driver runs it; only the game's frame is timed, not the bot that steers it.
    double timedStep() {
        app::FrameCalls& calls = runtime.scene().system<app::FrameCalls>();
        bot->beforeFrame(runtime, frames++, calls);
        const double t = threadSeconds();
        runtime.frame(1.0 / kFps);
        return threadSeconds() - t;
    }
    int64_t frames = 0;
};

// A freshly opened crowded level, or null (the benchmark then skips with the reason).
std::unique_ptr<CrowdedLevel> openCrowded(benchmark::State& state) {
    auto run = std::make_unique<CrowdedLevel>();
    std::string error;
    if (run->open(error)) return run;
    state.SkipWithError(error.c_str());
    return nullptr;
}

void BM_FirstFrameAt20xBlocks(benchmark::State& state) {
    for (auto _ : state) {
        auto run = openCrowded(state);
        if (!run) break;
        state.SetIterationTime(run->timedStep());
        state.counters["blocks"] = static_cast<double>(run->blocks);
    }
}
BENCHMARK(BM_FirstFrameAt20xBlocks)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartOfPlayFrameAt20xBlocks(benchmark::State& state) {
    for (auto _ : state) {
        auto run = openCrowded(state);
        if (!run) break;
        auto playing = [] {
            const GameManager* gm = GameManager::GetInstance();
            return gm && gm->state == GameManager::State::Playing;
        };
        while (!playing() && run->frames < 120) run->timedStep();
        state.SetIterationTime(run->timedStep());  // the first frame of play
        run.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartOfPlayFrameAt20xBlocks)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlayAt20xBlocks(benchmark::State& state) {
    auto crowded = openCrowded(state);
    if (!crowded) return;
    CrowdedLevel& run = *crowded;
    while (run.frames < 60) run.timedStep();  // first frames, the tap
    std::vector<double> ms;
    for (auto _ : state) {
        const double t = run.timedStep();
        state.SetIterationTime(t);
        ms.push_back(t * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
    state.counters["blocks"] = static_cast<double>(run.blocks);
}
BENCHMARK(BM_PlayAt20xBlocks)->Iterations(2400)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
