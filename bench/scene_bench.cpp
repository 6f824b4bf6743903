// Scene loading cost: a level whose wall of 5,000 blocks is written as a block structure.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/scene/BlockColours.h"
#include "engine/scene/SceneLoader.h"

namespace {

// The template text sets health, offset and parent, while colour arrives through the handler given
// to BlockColours.
struct BenchBlock : engine::Component {
    std::string colour;
    int32_t health = 1;
    engine::Vec3 offset{0.0f};
    engine::Ref<engine::GameObject> parent;
};

void registerTypes() {
    // The static initialiser runs its body once per process, however often the benchmark library
    // calls the benchmark function to settle on an iteration count.
    static const bool done = [] {
        engine::ComponentRegistry::global()
            .add<BenchBlock>("BenchBlock")
            .field("colour", &BenchBlock::colour)
            .field("health", &BenchBlock::health)
            .field("offset", &BenchBlock::offset)
            .field("parent", &BenchBlock::parent);
        engine::BlockColours::global().add("BenchBlock",
                                           [](engine::Component& c, const std::string& colour, engine::SceneReader&) {
                                               static_cast<BenchBlock&>(c).colour = colour;
                                           });
        engine::Log::setSink({});
        return true;
    }();
    (void)done;
}

// `layers` layers of `rows` rows of `columns` blocks in three colours.
std::string wallScene(int layers, int rows, int columns) {
    // The raw string stops inside the open layers array. The loop adds the layers, and the return
    // closes the array, the blocks object, the wall, the objects list and the root.
    std::string s = R"({"templates": {"block": {"tag": "hookable", "layer": 8,
        "components": [{"type": "BenchBlock", "health": 3, "offset": [0, 0.5, 0], "parent": {"ref": "block"}}],
        "children": [{"name": "Shine"}]}},
      "objects": [{"name": "Wall", "position": [0, 0, 30], "blocks": {"template": "block", "size": [1, 1, 1],
        "spacing": 1.05, "palette": {"r": "red", "g": "green", "b": "blue"}, "layers": [)";
    const char colours[] = {'r', 'g', 'b'};
    for (int k = 0; k < layers; ++k) {
        s += k ? ",[" : "[";
        for (int r = 0; r < rows; ++r) {
            s += r ? ",\"" : "\"";
            // The sum shifts the pattern by one colour per row and per layer: in layer 0, row 0
            // reads rgbrgb and row 1 reads gbrgbr.
            for (int c = 0; c < columns; ++c) s += colours[(k + r + c) % 3];
            s += '"';
        }
        s += ']';
    }
    return s + "]}}]}";
}

void BM_LoadBlockStructure5000(benchmark::State& state) {
    registerTypes();
    // 10 layers of 10 rows of 50 columns make 5,000 blocks, the number SetItemsProcessed uses
    // below, so change both together. The text is built outside the timed loop.
    const std::string text = wallScene(10, 10, 50);
    for (auto _ : state) {
        // The result lives inside the loop body, so its destruction is timed along with the load.
        engine::SceneLoadResult r = engine::loadSceneText(text, "bench.json");
        if (!r.ok()) {
            state.SkipWithError(r.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(r.get().roots().front()->childCount());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_LoadBlockStructure5000)->Unit(benchmark::kMillisecond);

}  // namespace
