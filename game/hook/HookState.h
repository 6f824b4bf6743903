#pragma once
// What one hook of a thrower owns: its arm, head, rope and rest point, the holder of its grabbed
// cluster, and the state of its throw, grab and haul. The single thrower has one; the two-hook
// thrower has a right and a left one. Both register these fields under the names their level files
// use (Player "arm", TwoHookPlayer "armR" / "armL").
#include <cstdint>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "engine/rig/Rope.h"

namespace thrower {

template <class T>
struct Mechanism;  // game/hook/HookMechanism.h
template <class T>
struct HookCycle;  // game/hook/HookCycle.h

using ObjectList = std::vector<engine::Ref<engine::GameObject>>;

struct HookState {
    // ---- level data
    engine::Ref<engine::Animator> arm;               // "attack" at each throw, "back" at each arrival
    engine::Ref<engine::GameObject> ropeHook;        // the hook head: the object that flies
    engine::Ref<engine::GameObject> startPointHook;  // rest point that the back flights aim at
    engine::Ref<engine::GameObject> hookEnd;         // holder of a grabbed cluster (soft-body bones, hookEndPos)
    engine::Ref<engine::Rope> rope;                  // the physics rope between hand and head

    // ---- runtime state that levels leave at its defaults
    ObjectList selectHookableList;  // the current grab's copies, in fill order
    int32_t ConntectNumber = 0;     // the fill's count: 1 before the first block, +1 per block taken
    bool circleControl = true;      // the fill's flag: no ray of the current call has taken a block
    int32_t machineIndex = 0;       // copies handed to the belt in the current haul

    engine::RaycastHit attackHit;  // the throw ray's hit
    engine::RaycastHit hit;        // the fill's probe hit
    // Flight timers, one per kind of flight.
    float nullAttackTime = 0.0f;
    float nullAttackBackTime = 0.0f;
    float doorAttackTime = 0.0f;
    float voxelAttackTime = 0.0f;
    float voxelAttackBackTime = 0.0f;
    float finalAttackTime = 0.0f;
    engine::Ref<engine::GameObject> selectFirstObject;     // the grab's root copy
    engine::Ref<engine::GameObject> activeHookableParent;  // the structure the grab is taken from
    ObjectList machineList;  // bones of the hanging chain handed to the belt in the current haul
    // A grab has begun popping and not yet been hung: only then does the last pop's hand-back hang it.
    bool awaitingHang = false;
};

}  // namespace thrower
