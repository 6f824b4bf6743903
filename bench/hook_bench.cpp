// Cost of one same-colour grab: the flood fill (rays and spheres among the blocks), the copies that
// replace the taken blocks, and the first pop, for a wall of same-coloured blocks.
#include <benchmark/benchmark.h>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/rig/RigComponents.h"
#include "game/GameRegistry.h"
#include "game/hook/Player.h"
#include "game/hook/hookableObj.h"
#include "game/hook/popHookable.h"

namespace {

constexpr int32_t kBlockLayer = 9;
constexpr float kBlock = 0.5f;

void registerAll() {
    // The initialiser of a static local runs once, so repeated calls, as when the library reruns
    // the benchmark function, register the types a single time.
    static const bool once = [] {
        engine::registerPhysicsComponents();
        engine::registerRigComponents();
        engine::registerAnimComponents();
        engine::MeshRenderer::registerType();
        registerGameComponents();
        return true;
    }();
    (void)once;
}

// A wall of `count` red blocks, `width` wide, in one horizontal layer on a 0.5-unit grid.
engine::GameObject* wall(engine::Scene& s, int count, int width) {
    engine::GameObject* parent = s.createObject("Structure");
    auto red = engine::makeMaterial("red");
    for (int i = 0; i < count; ++i) {
        engine::GameObject* b = s.createObject("Block", parent);
        // Kept inactive until the tag, layer, position, colour, material and collider size are
        // set, so that activation at the end of the loop finds a fully configured block.
        b->SetActive(false);
        b->setTag("hookable");
        b->setLayer(kBlockLayer);
        // Column is i % width and row is i / width. With width 10, block 23 is in column 3, row 2,
        // at x = 1.5 and z = 4.0. The spacing equals the block size, so neighbours touch.
        b->setPosition({static_cast<float>(i % width) * kBlock, 0.0f, 3.0f + static_cast<float>(i / width) * kBlock});
        auto* h = b->addComponent<hookableObj>();
        h->color = hookableObj::Color::red;
        h->red = red;
        b->addComponent<engine::MeshRenderer>();
        b->addComponent<engine::BoxCollider>()->setSize(engine::Vec3(kBlock));
        b->SetActive(true);
    }
    return parent;
}

// Times hookStop alone: each iteration builds a new wall and clears it away with the timer paused,
// because a grab uses up the blocks it takes.
void grabSameColouredBlocks(benchmark::State& state) {
    registerAll();
    engine::Log::setSink({});
    const int count = static_cast<int>(state.range(0));
    engine::Runtime rt;
    engine::Scene& s = rt.setScene(std::make_unique<engine::Scene>("bench"));
    s.createObject("Dump")->setTag("dump");

    auto copy = std::make_unique<engine::GameObject>("SelectedCopy");
    copy->addComponent<popHookable>();
    copy->addComponent<engine::MeshRenderer>();
    auto* box = copy->addComponent<engine::BoxCollider>();
    box->setSize(engine::Vec3(kBlock));
    box->setIsTrigger(true);
    // The scene takes ownership here, so the copy is fully set up first; the player's fields below
    // then refer to the scene's templates, which must be added before findTemplate looks them up.
    s.addTemplate("SelectedCopy", std::move(copy));
    s.addTemplate("Sparkle", std::make_unique<engine::GameObject>("Sparkle"));

    Player* player = s.createObject("Thrower")->addComponent<Player>();
    player->selectVoxelTemplate = s.findTemplate("SelectedCopy");
    player->TinySparklePartical = s.findTemplate("Sparkle");
    player->hookableLayer = engine::LayerMask::of(kBlockLayer);
    player->attackPower = count + 1;  // the whole wall

    size_t taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::GameObject* w = wall(s, count, 10);
        engine::Physics::CheckSphere({0, 0, 0}, 0.1f);  // colliders into the physics world before timing
        // The grab starts from the first block, a corner of the wall, so the fill has to spread
        // across all its columns and rows: for 200 blocks, 10 by 20.
        engine::GameObject* first = w->child(0);
        state.ResumeTiming();

        player->hookStop(*first);

        state.PauseTiming();
        // The count is read before the list is emptied. Clearing it while paused keeps this
        // iteration's selection from carrying over into the next wall's count.
        taken = player->hook.selectHookableList.size();
        player->hook.selectHookableList.clear();
        s.destroy(w);
        // Runs a frame after the wall is destroyed, still untimed, so work left over for the next
        // frame does not fall into the following measurement.
        rt.frame(1.0 / 60.0);
        state.ResumeTiming();
    }
    // Checks the last iteration's count. A partial grab would do less work and give a misleadingly
    // low time, so it is reported as an error.
    if (taken != static_cast<size_t>(count)) state.SkipWithError("the grab did not take the whole wall");
    state.counters["blocks"] = static_cast<double>(taken);
}
BENCHMARK(grabSameColouredBlocks)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
