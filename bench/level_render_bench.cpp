// Drawing a level at 540x960 offscreen (SDL's offscreen driver over EGL, Mesa's software
// rasteriser here), as the game and its screenshots draw it: the scene's renderers and labels from the
// live virtual camera, then the screen canvases over them.
//
// BM_DrawLevel draws one frozen moment of the level again and again: `frame` 1 is the start (runner,
// track, the four block structures, the conveyor), 560 is during a haul (a grabbed cluster hanging
// under the hook, blocks on the belt). BM_PlayAndDraw plays the level's first 600 frames with the
// steering bot and draws each one, so the game's own frame is in the time too.
//
// Every frame ends with glFinish so the rasteriser's work is inside the timing. Counters:
//   fps          frames per second of wall time
//   cpu_ms       CPU milliseconds per frame of the whole process (the rasteriser's threads included)
//   main_cpu_ms  CPU milliseconds per frame of the thread that runs the game and issues the GL calls
//   draw_calls   GL draw calls per frame: the scene's (batches, particles, labels; what the batches
//                held follows) plus the screen canvases' (screen_draw_calls)
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "bench/HeaviestLevel.h"
#include "bench/PlayedLevel.h"
#include "app/App.h"
#include "app/Autoplay.h"
#include "app/HeadlessDriver.h"
#include "app/Level.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/PublisherSdk.h"
#include "engine/present/Present.h"
#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenOverlay.h"
#include "engine/ui/Canvas.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The first level, played by the steering bot, and a GL context to draw it in.
struct LevelRun : benchsupport::PlayedLevel {
    std::unique_ptr<engine::GlContext> context;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::RenderTarget> target;
    std::unique_ptr<engine::ScreenRenderer> screen;
    engine::ScreenDrawList screenList;
    int screenDrawCalls = 0;

    ~LevelRun() {
        screen.reset();
        target.reset();
        renderer.reset();
        context.reset();
    }

    bool open(std::string& error, int32_t buildIndex = 0) {
        if (!load(true, kWidth, kHeight, error, buildIndex)) return false;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::ContextOptions options;
        options.offscreen = true;
        options.width = kWidth;
        options.height = kHeight;
        context = engine::GlContext::create(options, error);
        if (context) renderer = engine::Renderer::create(error);
        if (renderer) screen = engine::ScreenRenderer::create(error);
        if (!screen) return false;
        target = std::make_unique<engine::RenderTarget>(kWidth, kHeight);
        if (!target->complete()) {
            error = "the GL driver refused a 540x960 frame buffer";
            return false;
        }
        return true;
    }

    void draw() {
        engine::drawScene(runtime.scene(), *renderer, *target);
        screenList.items.clear();
        engine::ui::collectScreen(runtime.scene(), glm::vec2(kWidth, kHeight), screenList);
        screenDrawCalls = screen->draw(screenList, *target);
        glFinish();
    }
};

void report(benchmark::State& state, const LevelRun& run, double wall, double cpu, double mainCpu) {
    const engine::FrameStats& stats = run.renderer->lastStats();
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = frames / wall;
    state.counters["cpu_ms"] = cpu / frames * 1e3;
    state.counters["main_cpu_ms"] = mainCpu / frames * 1e3;
    state.counters["draw_calls"] = stats.drawCalls + run.screenDrawCalls;
    state.counters["screen_draw_calls"] = run.screenDrawCalls;
    state.counters["batches"] = stats.batches;
    state.counters["instances"] = stats.instances;
    state.counters["triangles"] = stats.triangles;
    state.counters["labels"] = stats.labels;
    state.counters["particles"] = stats.particles;
}

void BM_DrawLevel(benchmark::State& state) {
    LevelRun run;
    std::string error;
    if (!run.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int64_t i = 0; i < state.range(0); ++i) run.driver->step();
    run.draw();  // uploads meshes, textures and label texts once, outside the timing
    const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID),
                 main0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) run.draw();
    report(state, run, seconds(CLOCK_MONOTONIC) - wall0, seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0,
           seconds(CLOCK_THREAD_CPUTIME_ID) - main0);
}
BENCHMARK(BM_DrawLevel)->ArgName("frame")->Arg(1)->Arg(560)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayAndDraw(benchmark::State& state) {
    LevelRun run;
    std::string error;
    if (!run.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID),
                 main0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        run.driver->step();
        run.draw();
    }
    report(state, run, seconds(CLOCK_MONOTONIC) - wall0, seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0,
           seconds(CLOCK_THREAD_CPUTIME_ID) - main0);
}
// One run of the level's first 10 seconds; more iterations would play a different part of it.
BENCHMARK(BM_PlayAndDraw)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The heaviest shipped level played to Win (at most 90 s) and drawn frame by frame. Counters, beside
// the ones above (of the last frame): share_120fps, the share of frames drawn (game frame included)
// within 1/120 s of wall time; p50_ms and p90_ms of those frame times.
void BM_PlayAndDrawHeaviestLevel(benchmark::State& state) {
    LevelRun run;
    std::string error;
    if (!run.open(error, benchsupport::kHeaviestLevel)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> ms;
    const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID),
                 main0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        const double t = seconds(CLOCK_MONOTONIC);
        run.driver->step();
        run.draw();
        ms.push_back((seconds(CLOCK_MONOTONIC) - t) * 1e3);
    }
    report(state, run, seconds(CLOCK_MONOTONIC) - wall0, seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0,
           seconds(CLOCK_THREAD_CPUTIME_ID) - main0);
    const double fast = static_cast<double>(
        std::count_if(ms.begin(), ms.end(), [](double m) { return m <= 1e3 / 120.0; }));
    std::sort(ms.begin(), ms.end());
    state.counters["share_120fps"] = fast / static_cast<double>(ms.size());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}
// The level's first 60 s (it is won a little after).
BENCHMARK(BM_PlayAndDrawHeaviestLevel)->Iterations(3600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
