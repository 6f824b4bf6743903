#pragma once
// A simple steering bot for headless runs: taps start, then keeps the pointer held and drags the
// runner toward the nearest block structure ahead (the parent of "hookable" blocks).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessDriver.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace app {

class Autoplay {
public:
    // Seconds of real time before the start tap, as a person would look first.
    static constexpr double kStartDelay = 0.5;
    // Largest pointer travel per frame, as a fraction of the screen width.
    static constexpr float kMaxDragPerFrame = 1.0f / 30.0f;
    // Closer than this (world units) counts as on target.
    static constexpr float kDeadBand = 0.05f;

    // `runnerType`: the registered component type on the runner rig, whose object the bot steers and
    // whose "swerveRange" and "swerveSpeed" give the drag gain.
    explicit Autoplay(double fps, std::string runnerType = "PlayerMovement")
        : fps_(fps), runnerType_(std::move(runnerType)) {}

    // HeadlessDriver::BeforeFrame.
    void beforeFrame(engine::Runtime& rt, int64_t frame, FrameCalls& calls);

    bool tapped() const { return tapped_; }

private:
    void tapStart(FrameCalls& calls);
    void steer(engine::Runtime& rt);
    engine::GameObject* runner(engine::Scene& scene);

    double fps_;
    std::string runnerType_;
    bool tapped_ = false;
    engine::Ref<engine::GameObject> runner_;
    // The block structures of the level, read once when the bot first steers in a scene.
    std::vector<engine::Ref<engine::GameObject>> structures_;
    bool structuresRead_ = false;
};

// World x of the nearest block structure ahead of `z` (one whose blocks do not all lie behind it),
// the mean x of its active "hookable" blocks; none when no structure is ahead.
std::optional<float> nearestStructureX(engine::Scene& scene, float z);
// The same over structures found before (blockStructures): only their own children are looked at.
std::optional<float> nearestStructureX(const std::vector<engine::Ref<engine::GameObject>>& structures, float z);
// The parents of the scene's active "hookable" blocks, in the order in which the first block of each
// comes in the tree.
std::vector<engine::Ref<engine::GameObject>> blockStructures(engine::Scene& scene);

}  // namespace app
