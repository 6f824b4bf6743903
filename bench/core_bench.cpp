// Frame cost of the engine core: objects with no per-frame work must cost nothing per frame.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace {

struct Passive : engine::Component {};
struct Ticking : engine::Component {
    int n = 0;
    void Update() override { ++n; }
};

// The one ticking object is there for both arguments, so the difference between the 0 and 10000
// runs is what the passive objects cost.
void frameWithPassiveObjects(benchmark::State& state) {
    engine::Log::setSink({});
    engine::Runtime rt;
    rt.setScene(std::make_unique<engine::Scene>("bench"));
    auto* parent = rt.scene().createObject("blocks");
    for (int64_t i = 0; i < state.range(0); ++i) rt.scene().createObject("b", parent)->addComponent<Passive>();
    rt.scene().createObject("ticker")->addComponent<Ticking>();
    // One frame runs before timing starts, which keeps the first-frame work of the new objects out
    // of the measured loop.
    rt.frame(1.0 / 60.0);
    for (auto _ : state) rt.frame(1.0 / 60.0);
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(frameWithPassiveObjects)->Arg(0)->Arg(10000);

}  // namespace
