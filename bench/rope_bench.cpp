// One rope step as the throwers use it: 25 particles (24 segments, as the shipped ropes), the hand
// swaying and the head flying out and back, with the slack preset of a throw (Arg 0) or the taut one
// of an arrival (Arg 1). Each iteration is one frame's step at 60 frames per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/rig/RopeSim.h"

namespace {

void BM_RopeStep(benchmark::State& state) {
    engine::RopeConfig config;
    config.particleCount = 25;
    engine::RopeSim rope(config);
    const bool taut = state.range(0) == 1;
    rope.setStretchingScale(taut ? 1.0f : 2.0f);
    rope.setStretchCompliance(taut ? 0.0f : 0.01f);
    rope.setBendCompliance(taut ? 0.0f : 2.0f);
    rope.setMaxBending(taut ? 0.025f : 0.01f);
    rope.setPlasticYield(taut ? 0.0f : 0.00005f);
    const glm::quat still(1.0f, 0.0f, 0.0f, 0.0f);
    rope.reset({glm::vec3(0.0f), still}, {glm::vec3(0.0f, 0.0f, 1.0f), still});
    int frame = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(frame++) / 60.0f;
        const glm::vec3 hand(0.1f * std::sin(t * 3.0f), 0.0f, 0.0f);
        const glm::vec3 head(0.3f * std::sin(t), 0.2f, 1.0f + 2.5f * (1.0f - std::cos(t * 2.0f)));
        rope.setEnds({hand, still}, {head, still});
        rope.step(1.0f / 60.0f);
        benchmark::DoNotOptimize(rope.segments().data());
    }
}
BENCHMARK(BM_RopeStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
