// Frame time for a level-sized crowd of blocks: 5,000 boxes in 8 colours at 540x960, offscreen.
// Reports draw calls per frame. Each frame ends with glFinish (or a read-back of the pixels, as a
// screenshot does) so the GPU work is inside the timing. A third case times the walk over a scene of
// 5,000 block objects that builds the frame.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Scene.h"
#include "engine/render/GlContext.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"

namespace {

using namespace engine;

struct BoxFrame {
    std::unique_ptr<GlContext> context;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
    MeshPtr box = makeBox();
    std::vector<MaterialPtr> materials;
    FrameDesc frame;
};

bool setUp(BoxFrame& s, int boxes, benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ContextOptions options;
    options.offscreen = true;
    std::string error;
    s.context = GlContext::create(options, error);
    if (s.context) s.renderer = Renderer::create(error);
    if (!s.renderer) {
        state.SkipWithError(error.c_str());
        return false;
    }
    s.target = std::make_unique<RenderTarget>(540, 960);
    for (int c = 0; c < 8; ++c)
        s.materials.push_back(makeMaterial("block", {0.2f + 0.1f * c, 0.9f - 0.1f * c, 0.5f, 1.0f}));
    s.frame.camera.position = {0, 9, -12};
    s.frame.camera.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
    // A wall of blocks 25 wide and 20 high per layer, layers going down the track.
    for (int i = 0; i < boxes; ++i) {
        const int x = i % 25, y = (i / 25) % 20, z = i / 500;
        const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(x * 0.3f - 3.6f, y * 0.3f, z * 0.3f + 4.0f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.28f));
        s.frame.items.push_back(
            DrawItem{s.box.get(), s.materials[static_cast<size_t>((x / 3 + y / 4) % 8)].get(), model});
    }
    return true;
}

void BM_InstancedBoxes(benchmark::State& state) {
    BoxFrame s;
    if (!setUp(s, static_cast<int>(state.range(0)), state)) return;
    const bool capture = state.range(1) != 0;
    FrameStats stats;
    for (auto _ : state) {
        stats = s.renderer->render(s.frame, *s.target);
        if (capture) {
            Image pixels = s.target->readPixels();
            benchmark::DoNotOptimize(pixels.rgba.data());
        } else {
            glFinish();
        }
    }
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["instances"] = stats.instances;
    state.counters["triangles"] = stats.triangles;
}
BENCHMARK(BM_InstancedBoxes)
    ->ArgNames({"boxes", "capture"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Building the frame from scene objects: visiting 5,000 active blocks with a mesh renderer each.
void BM_CollectScene(benchmark::State& state) {
    engine::Scene scene("bench");
    MeshPtr box = builtInMesh("Box");
    std::vector<MaterialPtr> materials;
    for (int c = 0; c < 8; ++c) materials.push_back(makeMaterial("block"));
    GameObject* wall = scene.createObject("wall");
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* o = scene.createObject("block", wall);
        o->setLocalPosition({float(i % 25) * 0.3f, float((i / 25) % 20) * 0.3f, float(i / 500) * 0.3f});
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = box;
        r->setSharedMaterial(materials[static_cast<size_t>(i % 8)]);
    }
    FrameDesc frame;
    for (auto _ : state) {
        collectScene(scene, frame);
        benchmark::DoNotOptimize(frame.items.data());
    }
    state.counters["items"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_CollectScene)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
