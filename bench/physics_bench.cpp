// Physics world costs in a level-sized scene: 5,000 blocks of 0.3 units in a wall 20 wide, 25 high
// and 10 deep, on the hookable layer, plus a track surface.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using engine::ColliderPose;
using engine::ColliderShape;
using engine::PhysicsWorld;

constexpr float kBlock = 0.3f;
constexpr int32_t kHookable = 8;

ColliderPose at(glm::vec3 p) { return ColliderPose{p, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)}; }

struct Wall {
    PhysicsWorld world;
    Wall() {
        for (int z = 0; z < 10; ++z)
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 20; ++x)
                    world.createCollider(ColliderShape::box({}, glm::vec3(kBlock * 0.5f)),
                                         at({(x - 10) * kBlock, 0.15f + y * kBlock, 10.0f + z * kBlock}), kHookable);
        world.createCollider(ColliderShape::box({}, {5, 0.5f, 50}), at({0, -0.5f, 0}), 0);
        world.step(0.02f);
        world.step(0.02f);
    }
};

Wall& wall() {
    static Wall w;
    return w;
}

// The thrower's target ray: 5 units straight ahead onto the wall's front face.
void BM_RaycastIntoWall(benchmark::State& state) {
    PhysicsWorld& w = wall().world;
    float x = -2.5f;
    for (auto _ : state) {
        auto hit = w.raycast({x, 2.0f, 6.0f}, {0, 0, 1}, 5.0f, 1u << kHookable);
        benchmark::DoNotOptimize(hit);
        x = x > 2.5f ? -2.5f : x + 0.05f;
    }
}
BENCHMARK(BM_RaycastIntoWall);

// A long ray through the whole wall from inside it, the worst case for candidates.
void BM_RaycastAlongWall(benchmark::State& state) {
    PhysicsWorld& w = wall().world;
    for (auto _ : state) {
        auto hit = w.raycast({-3.2f, 3.0f, 11.0f}, {1, 0, 0}, 100.0f, 1u << kHookable);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RaycastAlongWall);

// The grab's probe: a sphere of 0.4 about a block inside the wall.
void BM_OverlapSphereInWall(benchmark::State& state) {
    PhysicsWorld& w = wall().world;
    for (auto _ : state) {
        auto found = w.overlapSphere({0.0f, 3.0f + 0.15f, 11.2f}, 0.4f, 1u << kHookable);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_OverlapSphereInWall);

void BM_CheckSphereInWall(benchmark::State& state) {
    PhysicsWorld& w = wall().world;
    for (auto _ : state) benchmark::DoNotOptimize(w.checkSphere({0.0f, 3.15f, 11.2f}, 0.4f, 1u << kHookable));
}
BENCHMARK(BM_CheckSphereInWall);

// A step of the scene with nothing moving.
void BM_StepIdle(benchmark::State& state) {
    PhysicsWorld& w = wall().world;
    for (auto _ : state) w.step(0.02f);
}
BENCHMARK(BM_StepIdle);

// A step with the runner's trigger moving along the track in front of the wall.
void BM_StepMovingTrigger(benchmark::State& state) {
    PhysicsWorld& w = wall().world;
    const auto runner = w.createCollider(ColliderShape::box({}, {0.4f, 1.0f, 0.4f}), at({0, 1, 0}), 0, true);
    float z = 0.0f;
    for (auto _ : state) {
        z = z > 9.0f ? 0.0f : z + 0.06f;
        w.setPose(runner, at({0, 1, z}));
        w.step(0.02f);
    }
    w.destroyCollider(runner);
}
BENCHMARK(BM_StepMovingTrigger);

// A step with ten debris bodies falling beside the wall.
void BM_StepTenFallingBodies(benchmark::State& state) {
    PhysicsWorld& w = wall().world;
    std::vector<engine::ColliderHandle> debris;
    for (int i = 0; i < 10; ++i) {
        // Far from the wall, flying fast enough never to fall asleep.
        debris.push_back(w.createCollider(ColliderShape::box({}, glm::vec3(0.06f)), at({1000.0f + i * 0.3f, 0, 0})));
        w.addRigidBody(debris.back());
        w.setUseGravity(debris.back(), false);
        w.addImpulse(debris.back(), {0, -5.0f, 0});
    }
    for (auto _ : state) w.step(0.02f);
    for (auto h : debris) w.destroyCollider(h);
}
BENCHMARK(BM_StepTenFallingBodies);

// The same wall as scene objects with box colliders: one frame of the frame loop with one physics
// step, nothing moving. The collider components add nothing per step.
void BM_SceneFrameIdle(benchmark::State& state) {
    engine::Runtime runtime;
    engine::Scene& scene = runtime.setScene(std::make_unique<engine::Scene>("bench"));
    for (int i = 0; i < 5000; ++i) {
        engine::GameObject* o = scene.createObject("block");
        o->setLayer(kHookable);
        o->setPosition({(i % 20 - 10) * kBlock, 0.15f + (i / 20 % 25) * kBlock, 10.0f + (i / 500) * kBlock});
        o->addComponent<engine::BoxCollider>()->setSize(glm::vec3(kBlock));
    }
    runtime.frame(0.02);
    for (auto _ : state) runtime.frame(0.02);
    benchmark::DoNotOptimize(engine::Physics::CheckSphere({0, 3, 11}, 0.4f, 1u << kHookable));
}
BENCHMARK(BM_SceneFrameIdle);

}  // namespace
