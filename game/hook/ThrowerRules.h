#pragma once
// Rules that every hook thrower applies the same way: the two rope presets, the gates' unit steps
// with their floors, the choice of hook stage, and the mode ray that sets the runner's speed mode.
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/WrapInt.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/rig/Rope.h"
#include "game/runner/PlayerMovement.h"
#include "game/state/GameManager.h"

namespace thrower {

// ---- the numbers of the rules

// Flights: the timer limit of every flight but the loaded retract, which has its own; the ease of
// each step by the timer.
inline constexpr float kFlightLimit = 0.7f;
inline constexpr float kLoadedBackLimit = 1.0f;
inline constexpr float kFlightEase = 0.3f;
// A target whose pivot lies on (next to) the ray's origin would give an infinite flight speed; such a
// target counts as this far away.
inline constexpr float kMinAimDistance = 0.01f;

// The grab's probes: four rays of this length, then a sphere of this radius; a haptic every 8th pop.
inline constexpr float kProbeRay = 0.3f;
inline constexpr float kProbeSphere = 0.4f;
inline constexpr int32_t kPopHapticEvery = 8;

// The haul: hand-over line ahead of the thrower, landing height above the conveyor (the belt flight
// itself is thrower::beltFlightStep).
inline constexpr float kHandOverAhead = 0.5f;
inline constexpr float kBeltHeight = 0.2125f;

// Throw-back: sideways scatter of the landing point, debris count and layer (the flight itself is
// thrower::backFlightStep).
inline constexpr float kBackScatter = 0.2f;
inline constexpr int kDebrisCount = 5;
inline constexpr int32_t kDebrisLayer = 13;

// Gates: unit steps of the float stats and their floors (a step down only while strictly above).
inline constexpr float kRangeStep = 0.1f;
inline constexpr float kRangeFloor = 1.0f;
inline constexpr float kRateStep = 0.25f;
inline constexpr float kRateFloor = 0.6f;
inline constexpr int32_t kPowerFloor = 1;

// Hook stages: the smoke rises this far above the new stage.
inline const engine::Vec3 kStageSmokeLift{0.0f, 1.0f, 0.0f};

// Finish pose: the hand's offset (world axes), the stage holder's end pose, the hand's end turn; the
// timer grows by 3 physics steps per tick up to 0.7 and eases by 0.3 of it.
inline const engine::Vec3 kHandOffset{0.3f, -0.1f, -0.6f};
inline const engine::Vec3 kStageEndEuler{-81.0f, 0.0f, -45.0f};
inline const engine::Vec3 kStageEndPosition{0.0f, 0.21f, -0.24f};
inline const engine::Vec3 kHandEndEuler{0.0f, 0.0f, 180.0f};
inline constexpr float kPoseLimit = 0.7f;
inline constexpr float kPoseEase = 0.3f;
inline constexpr float kPoseStepsPerTick = 3.0f;

// Whether the game stands in Stop. A throw that falls due then waits for the state to move on: a
// pause during which time runs (the speed-up pressed while paused) is resumed into Playing and the
// throw comes at once; the finish goes on to Win, where the throw ends the loop.
inline bool stopped() {
    const GameManager* gm = GameManager::GetInstance();
    return gm && gm->state == GameManager::State::Stop;
}

// Slack rope for a throw.
inline void ropeLoosen(engine::Rope* r) {
    if (!r) return;
    r->stretchingScale = 2.0f;
    r->stretchCompliance = 0.01f;
    r->bendCompliance = 2.0f;
    r->maxBending = 0.01f;
    r->plasticYield = 0.00005f;
}

// Taut rope at each arrival.
inline void ropeSquezze(engine::Rope* r) {
    if (!r) return;
    r->stretchingScale = 1.0f;
    r->stretchCompliance = 0.0f;
    r->bendCompliance = 0.0f;
    r->maxBending = 0.025f;
    r->plasticYield = 0.0f;
}

// |Up| single-precision unit steps of `step`, up or down by the sign of Up, so the result carries the
// rounding of every step (5 + 3 x 0.1 is 5.2999997). The floor is tested before each step down, so a
// value just above it still takes a whole step.
inline void unitSteps(float& stat, int32_t Up, float step, float floor) {
    if (Up < 0) {
        // At or below the floor every further step changes nothing.
        for (int64_t i = 0; i < -static_cast<int64_t>(Up) && stat > floor; ++i) stat = stat - step;
    } else {
        for (int32_t i = 0; i < Up; ++i) stat = stat + step;
    }
}

// A power gate: one addition of a raise; a cut one unit at a time while strictly above the floor.
inline void powerSteps(int32_t& power, int32_t Up, int32_t floor) {
    if (Up < 0) {
        for (int64_t i = 0; i < -static_cast<int64_t>(Up) && power > floor; ++i) power = power - 1;
    } else {
        power = engine::wrapAdd(power, Up);
    }
}

// The hook's strength: range + power + rate, in single precision.
inline float strength(float range, int32_t power, float rate) { return (range + static_cast<float>(power)) + rate; }

// The stage for a strength: 2 above hook3, else 1 above hook2, else the current one (stage 0 never
// comes back once left, and stage 2 stays while the strength is at or below hook2).
inline int32_t stageFor(float x, int32_t current, float hook2, float hook3) {
    if (x > hook3) return 2;
    if (x > hook2) return 1;
    return current;
}

// The mode ray, cast every frame while the level is played: a structure ahead within `range` puts the
// runner from play into voxel mode and marks where it goes on to mid mode and back to play mode.
inline void modeRay(engine::Vec3 pos, float range, engine::LayerMask mask, engine::RaycastHit& controlHit,
                    engine::Vec3& midModePosition, engine::Vec3& playModePosition) {
    PlayerMovement* pm = PlayerMovement::GetInstance();
    if (!pm) return;
    controlHit = {};
    const bool got = engine::Physics::Raycast(pos + engine::Vec3(0.0f, 2.0f, 0.0f), engine::kForward, controlHit, range,
                                              mask);
    if (got && pm->mode == PlayerMovement::Mode::playMode) {
        pm->UpdateMode(PlayerMovement::Mode::voxelMode);
        const engine::Vec3 structure = controlHit.gameObject()->position();
        midModePosition = structure + engine::Vec3(0.0f, 0.0f, -0.5f);
        playModePosition = structure + engine::Vec3(0.0f, 0.0f, 5.0f);
    }
    // Each test sees the mode that the one before left, so one frame may pass voxel -> mid -> play.
    if (pm->mode == PlayerMovement::Mode::voxelMode && midModePosition.z < pos.z)
        pm->UpdateMode(PlayerMovement::Mode::midMode);
    if (pm->mode == PlayerMovement::Mode::midMode && playModePosition.z < pos.z)
        pm->UpdateMode(PlayerMovement::Mode::playMode);
}

}  // namespace thrower
