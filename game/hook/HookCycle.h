#pragma once
// One hook's throw cycle, written once for every hook of both throwers: the wait, the throw, the
// forward and back flights, the grab (flood fill and pops) and the haul to the belt, over the
// hook's thrower::HookState. `T` is Player or TwoHookPlayer, which befriend HookCycle<T>.
//
// The chain of one throw, each routine advancing once per physics step:
//   miss:   nullForward   -> nullBack -> waitAttack
//   gate:   doorForward   -> nullBack -> waitAttack
//   cube:   finalForward  -> nullBack -> waitAttack
//   block:  voxelForward  -> hookStop (grab, pops) -> endList -> loadedBack -> reelIn -> waitAttack
//           (or nullBack when another grab took the block in the meantime)
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/rig/SoftBones.h"
#include "game/GameEvents.h"
#include "game/hook/HookMechanism.h"
#include "game/hook/HookState.h"
#include "game/hook/ThrowerRules.h"
#include "game/hook/ThrowerSteps.h"
#include "game/hook/hookEndPos.h"
#include "game/hook/popHookable.h"
#include "game/runner/PlayerMovement.h"
#include "game/track/Door.h"
#include "game/track/finalCube.h"

namespace thrower {

template <class T>
struct HookCycle {
    // Each function takes the hook by the thrower's `Side` (the single thrower's one value, or R / L)
    // and reaches its state through `t.hookOf(side)`. What a thrower tells about a hook:
    //   hookName(side)     "R" / "L" for the events, nullptr for the single hook (events without "hook")
    //   segmentsOf(side)   the rope segments that this hook's flights ease (null: none)
    //   clearsDump(side)   whether this hook's loop clears the sparkles under dump
    //   throwDirection(side), aimAt(side, origin, p0, along, z), missAt(side, origin, p0, range)
    //                      where the throw goes (to a gate or cube at z, or nowhere)
    //   probesOf(side)     the grab's four ray directions, in order
    //   otherList(side)    the copies of the other hook's grab, which this grab leaves alone
    //   popsRight(side)    the flag that the last pop hands back with (endListR when true)

    using Side = typename T::Side;
    enum class Flight { NullForward, DoorForward, VoxelForward, FinalForward, NullBack, VoxelBack };

    // ---- throw cycle

    static void loop(T& t, Side side) { t.StartCoroutine(waitAttack(t, side)); }

    static engine::Routine waitAttack(T& t, Side side) {
        for (;;) {
            co_await engine::WaitForSeconds(2.0f / t.attackSpeed);
            while (stopped()) co_await engine::NextFrame{};
            if (T::clearsDump(side)) destroyChildren(t.scene(), t.dump.get());
            // No throw while the runner passes through a structure: wait another turn.
            const PlayerMovement* pm = PlayerMovement::GetInstance();
            if (pm && pm->mode == PlayerMovement::Mode::midMode) continue;
            attackStart(t, side);
            co_return;
        }
    }

    static float aimSpeed(const T& t, const engine::GameObject& target, engine::Vec3 origin) {
        const float d = glm::distance(origin, target.position());
        return t.targetLenght / std::max(d, kMinAimDistance);
    }

    static void attackStart(T& t, Side side) {
        // This hook's loop ends here once the run is over (or paused at the moment a throw falls due).
        if (!playing()) return;
        HookState& h = t.hookOf(side);
        const char* name = T::hookName(side);
        ropeLoosen(h.rope.get());
        if (h.arm) h.arm->SetTrigger("attack");
        engine::GameObject* head = h.ropeHook.get();
        if (!head) {
            engine::Log::error(std::string(T::kTypeName) + " on '" + t.gameObject().path() + "': ropeHook" +
                               (name ? name : "") + " (the hook head) is not set; no throw");
            return;
        }
        const engine::Vec3 p0 = head->position();
        const engine::Vec3 origin = t.gameObject().position();
        const float range = t.targetLenght;
        // The head flies free of its holder until its back flight ends.
        head->setParent(nullptr, true);

        h.attackHit = {};
        engine::GameObject* target = nullptr;
        if (engine::Physics::Raycast(origin, t.throwDirection(side), h.attackHit, range, t.hookableLayer))
            target = h.attackHit.gameObject();

        if (target && target->compareTag("hookable")) {
            t.attackMoveSpeed = aimSpeed(t, *target, origin);
            t.StartCoroutine(voxelForward(t, side, target->position(), target));
        } else if (target && (target->compareTag("door") || target->compareTag("finalCube"))) {
            // Gates and cubes are reached at their z, at the head's height, on the throw's line.
            const float d = glm::distance(origin, target->position());
            t.attackMoveSpeed = aimSpeed(t, *target, origin);
            const engine::Vec3 at = t.aimAt(side, origin, p0, d, target->position().z);
            if (target->compareTag("door")) t.StartCoroutine(doorForward(t, side, at, target));
            else t.StartCoroutine(finalForward(t, side, at, target));
        } else {
            target = nullptr;
            t.attackMoveSpeed = 1.0f;
            t.StartCoroutine(nullForward(t, side, t.missAt(side, origin, p0, range)));
        }
        nlohmann::json data = {{"tag", target ? nlohmann::json(target->tag()) : nlohmann::json()},
                               {"target", target ? nlohmann::json(target->path()) : nlohmann::json()}};
        if (name) data["hook"] = name;
        GameEvents::record("throw", std::move(data));
    }

    // ---- flights

    static float& flightTimer(HookState& h, Flight f) {
        switch (f) {
            case Flight::NullForward: return h.nullAttackTime;
            case Flight::DoorForward: return h.doorAttackTime;
            case Flight::VoxelForward: return h.voxelAttackTime;
            case Flight::FinalForward: return h.finalAttackTime;
            case Flight::NullBack: return h.nullAttackBackTime;
            case Flight::VoxelBack: break;
        }
        return h.voxelAttackBackTime;
    }

    // One moving step of a flight toward `target`: hook head, rope segments, look.
    static void flightStep(T& t, Side side, Flight f, engine::Vec3 target) {
        HookState& h = t.hookOf(side);
        const float fs = engine::Time::fixedDeltaTime();
        float& time = flightTimer(h, f);
        // Both factors are read at every step: a throw of another hook or a gate changes the pace at once.
        time = time + 2.0f * fs * t.attackMoveSpeed * (t.attackSpeed * 0.25f);
        const float k = engine::clamp01(time * kFlightEase);

        if (engine::GameObject* head = h.ropeHook.get()) head->setPosition(engine::lerp(head->position(), target, k));

        const bool outward = f != Flight::NullBack && f != Flight::VoxelBack;
        easeSegments(t.segmentsOf(side), outward, k);

        if (f == Flight::NullForward || f == Flight::DoorForward || f == Flight::VoxelForward) halfLookHook(h);
        else lookHook(h);
    }

    // A forward flight's arrival: timer back to 0, head on the target, segments on the outward look,
    // the flight's look, the taut rope.
    static void arrive(T& t, Side side, Flight f, engine::Vec3 target) {
        HookState& h = t.hookOf(side);
        flightTimer(h, f) = 0.0f;
        if (h.ropeHook) h.ropeHook->setPosition(target);
        snapSegments(t.segmentsOf(side), true);
        if (f == Flight::FinalForward) lookHook(h);
        else halfLookHook(h);
        ropeSquezze(h.rope.get());
    }

    // A back flight's end: head on its rest point under activeHook, segments at rest.
    static void restHook(T& t, Side side) {
        HookState& h = t.hookOf(side);
        engine::GameObject* head = h.ropeHook.get();
        if (!head) return;
        if (h.startPointHook) head->setPosition(h.startPointHook->position());
        snapSegments(t.segmentsOf(side), false);
        head->setParent(t.activeHook.get(), true);
        head->setRotation(engine::identityRotation());
    }

    static void lookHook(HookState& h) {
        engine::GameObject* head = h.ropeHook.get();
        if (!head || !h.startPointHook) return;
        const engine::Vec3 along = head->position() - h.startPointHook->position();
        // Exactly on the rest point there is no rope direction to face: keep the current turn.
        if (glm::dot(along, along) > 0.0f) head->lookAt(head->position() + along, engine::kUp);
    }

    static void halfLookHook(HookState& h) {
        engine::GameObject* head = h.ropeHook.get();
        if (!head || !h.startPointHook) return;
        const engine::Quat look = engine::lookRotation(head->position() - h.startPointHook->position(), engine::kUp);
        const float k = std::min(engine::Time::fixedDeltaTime() * 5.0f, 1.0f);
        head->setRotation(engine::nlerp(head->rotation(), look, k));
    }

    // Steps a flight until its timer passes `limit`.
    static bool flying(T& t, Side side, Flight f, float limit, engine::Vec3 target) {
        if (flightTimer(t.hookOf(side), f) > limit) return false;
        flightStep(t, side, f, target);
        return true;
    }

    static void armBack(T& t, Side side) {
        if (HookState& h = t.hookOf(side); h.arm) h.arm->SetTrigger("back");
    }

    static engine::Routine nullForward(T& t, Side side, engine::Vec3 target) {
        do co_await engine::WaitForFixedUpdate{};
        while (flying(t, side, Flight::NullForward, kFlightLimit, target));
        arrive(t, side, Flight::NullForward, target);
        armBack(t, side);
        t.StartCoroutine(nullBack(t, side));
    }

    static engine::Routine doorForward(T& t, Side side, engine::Vec3 target, engine::Ref<engine::GameObject> door) {
        do co_await engine::WaitForFixedUpdate{};
        while (flying(t, side, Flight::DoorForward, kFlightLimit, target));
        if (t.DoorSplash && door) t.scene().instantiate(*t.DoorSplash, target, engine::identityRotation(), door.get());
        arrive(t, side, Flight::DoorForward, target);
        // A gate without a Door on or above its collider keeps its number.
        if (door)
            if (Door* d = door->template getComponentInParent<Door>()) d->PopDoor();
        armBack(t, side);
        t.StartCoroutine(nullBack(t, side));
        softImpact();
    }

    static engine::Routine voxelForward(T& t, Side side, engine::Vec3 target, engine::Ref<engine::GameObject> voxel) {
        do co_await engine::WaitForFixedUpdate{};
        while (flying(t, side, Flight::VoxelForward, kFlightLimit, target));
        arrive(t, side, Flight::VoxelForward, target);
        // A block that a grab (of any hook) has taken since the throw is gone, even before its deferred
        // destruction at the end of this frame: it left the probed layers when it was copied. Then
        // the hook comes back empty-handed rather than hang at the structure for good.
        engine::GameObject* block = voxel.get();
        if (block && t.hookableLayer.contains(block->layer())) hookStop(t, side, *block);
        else t.StartCoroutine(nullBack(t, side));
        armBack(t, side);
        softImpact();
    }

    static engine::Routine finalForward(T& t, Side side, engine::Vec3 target, engine::Ref<engine::GameObject> cube) {
        do co_await engine::WaitForFixedUpdate{};
        while (flying(t, side, Flight::FinalForward, kFlightLimit, target));
        arrive(t, side, Flight::FinalForward, target);
        // A cube that another hook has burst already ignores the hit.
        if (cube)
            if (auto* c = cube->template getComponent<finalCube>()) c->PopText(t.attackPower);
        armBack(t, side);
        t.StartCoroutine(nullBack(t, side));
        softImpact();
    }

    // The rest point moves with the runner: the back flights aim at where it is now.
    static engine::Vec3 restPoint(T& t, Side side) {
        const HookState& h = t.hookOf(side);
        return h.startPointHook ? h.startPointHook->position() : engine::Vec3(0.0f);
    }

    static engine::Routine nullBack(T& t, Side side) {
        do co_await engine::WaitForFixedUpdate{};
        while (flying(t, side, Flight::NullBack, kFlightLimit, restPoint(t, side)));
        HookState& h = t.hookOf(side);
        lookHook(h);
        h.nullAttackBackTime = 0.0f;
        restHook(t, side);
        loop(t, side);
    }

    static engine::Routine loadedBack(T& t, Side side) {
        do co_await engine::WaitForFixedUpdate{};
        while (flying(t, side, Flight::VoxelBack, kLoadedBackLimit, restPoint(t, side)));
        HookState& h = t.hookOf(side);
        h.ConntectNumber = 0;
        h.voxelAttackBackTime = 0.0f;
        lookHook(h);
        restHook(t, side);
        if (h.hookEnd)
            if (auto* follow = h.hookEnd->template getComponent<hookEndPos>()) follow->setEnabled(false);
        h.machineList.clear();
        t.StartCoroutine(reelIn(t, side));
    }

    // ---- the grab

    // The hook has reached `block`: select its connected same-coloured blocks and pop them.
    static void hookStop(T& t, Side side, engine::GameObject& block) {
        HookState& h = t.hookOf(side);
        h.activeHookableParent = block.parent();
        h.selectHookableList.clear();
        engine::GameObject* first = selectedCopy(t, side, block);
        h.selectFirstObject = first;
        h.ConntectNumber = 1;
        if (first) fill(t, side, *first);
        h.awaitingHang = true;
        nlohmann::json data = {{"blocks", h.selectHookableList.size()},
                               {"color", first ? nlohmann::json(first->name()) : nlohmann::json()}};
        if (const char* name = T::hookName(side)) data["hook"] = name;
        GameEvents::record("grab", std::move(data));
        t.StartCoroutine(popCopies(t, side));
    }

    // Replaces one block by a selected copy under the grab's structure and returns the copy.
    static engine::GameObject* selectedCopy(T& t, Side side, engine::GameObject& hitObj) {
        // Off the probes' layers at once: the block stays in the scene until the end of the frame.
        hitObj.setLayer(0);
        if (!t.selectVoxelTemplate) {
            engine::Log::error(std::string(T::kTypeName) + " on '" + t.gameObject().path() +
                               "': selectVoxelTemplate is not set; no grab");
            return nullptr;
        }
        return selectCopy(t.scene(), *t.selectVoxelTemplate, hitObj, t.hookOf(side).activeHookableParent.get());
    }

    // The flood fill from one selected copy; runs to its end within the call.
    static void fill(T& t, Side side, engine::GameObject& from) {
        HookState& h = t.hookOf(side);
        const engine::Vec3* probes = T::probesOf(side);
        const ObjectList& others = t.otherList(side);
        // Same colour, and in no grab (own list first).
        auto takes = [&](const engine::GameObject* o, const engine::GameObject& v) {
            return o && o->name() == v.name() && !inList(h.selectHookableList, o) && !inList(others, o);
        };
        engine::GameObject* v = &from;
        for (;;) {
            h.selectHookableList.emplace_back(v);
            h.ConntectNumber = h.ConntectNumber + 1;
            if (h.ConntectNumber >= t.attackPower) return;

            h.circleControl = true;
            const engine::Vec3 at = v->position();  // copies stay where their blocks were while the fill runs
            for (int i = 0; i < 4; ++i) {
                h.hit = {};
                if (!engine::Physics::Raycast(at, probes[i], h.hit, kProbeRay, t.hookableLayer)) continue;
                engine::GameObject* o = h.hit.gameObject();
                if (!takes(o, *v)) continue;
                engine::GameObject* n = selectedCopy(t, side, *o);
                if (!n) return;
                n->setParent(v, true);
                fill(t, side, *n);
                h.circleControl = false;
            }
            // A match of any of the four rays ends this call; the sphere runs only when none matched.
            if (!h.circleControl) return;

            // Above, below and diagonal neighbours: one block per pass, then carry on from it.
            if (!engine::Physics::CheckSphere(at, kProbeSphere, t.hookableLayer)) return;
            engine::GameObject* next = nullptr;
            for (engine::Collider* c : engine::Physics::OverlapSphere(at, kProbeSphere, t.hookableLayer)) {
                if (takes(c->object(), *v)) {
                    next = c->object();
                    break;
                }
            }
            if (!next) return;
            engine::GameObject* n = selectedCopy(t, side, *next);
            if (!n) return;
            n->setParent(v, true);
            v = n;
        }
    }

    // Pops the copies one per physics step, in fill order; the last one hands the grab back.
    static engine::Routine popCopies(T& t, Side side) {
        for (size_t i = 0;; ++i) {
            const ObjectList& list = t.hookOf(side).selectHookableList;
            if (i >= list.size()) break;
            if (engine::GameObject* copy = list[i].get()) {
                if (t.TinySparklePartical)
                    t.scene().instantiate(*t.TinySparklePartical, copy->position(), engine::identityRotation(),
                                          t.dump.get());
                if (auto* p = copy->template getComponent<popHookable>())
                    p->pop(i + 1 == list.size(), T::popsRight(side));
            }
            if (i % kPopHapticEvery == 0) mediumImpact();
            co_await engine::WaitForFixedUpdate{};
        }
    }

    // ---- the haul

    // The last pop of the hook's own grab: hang the cluster and fly back loaded. A hand-back from
    // anywhere else (a grab of a thrower switched off meanwhile) starts nothing.
    static void endList(T& t, Side side) {
        HookState& h = t.hookOf(side);
        if (!h.awaitingHang) return;
        h.awaitingHang = false;
        hang(t, side);
        t.StartCoroutine(loadedBack(t, side));
    }

    // Hangs the copies as one bone chain under the hook's holder.
    static void hang(T& t, Side side) {
        HookState& h = t.hookOf(side);
        if (!T::kHangsEmptyGrab && h.selectHookableList.empty()) return;
        for (const auto& c : h.selectHookableList)
            if (c)
                if (auto* box = c->template getComponent<engine::BoxCollider>()) box->setIsTrigger(false);
        engine::GameObject* holder = h.hookEnd.get();
        if (!holder) return;
        if (h.selectFirstObject) h.selectFirstObject->setParent(holder, true);
        // Another hook's first copy is among the structure's blocks while its grab is still popping there.
        hangCluster(*holder, t.road.get(), t.HookEntry1.get(), t.HookEntry2.get(), h.activeHookableParent.get());
    }

    // Reels the cluster in and hands every copy to the belt; then the hook's next wait.
    static engine::Routine reelIn(T& t, Side side) {
        for (;;) {
            co_await engine::WaitForFixedUpdate{};
            HookState& h = t.hookOf(side);
            if (h.machineIndex >= static_cast<int32_t>(h.selectHookableList.size())) break;
            engine::GameObject* holder = h.hookEnd.get();
            if (!holder) break;
            holder->translate(engine::Vec3(0.0f, 0.0f, -Mechanism<T>::reelSpeed(t, h) * engine::Time::fixedDeltaTime()),
                              engine::Space::Self);
            auto* bones = holder->template getComponent<engine::SoftBones>();
            if (!bones) continue;
            const float line = t.gameObject().position().z + kHandOverAhead;
            handOver(*bones, line, h.machineList, h.machineIndex,
                     [&t](engine::MaterialPtr mat, engine::Vec3 pos, engine::Quat rot) {
                         t.goMachine(std::move(mat), pos, rot);
                     });
        }
        HookState& h = t.hookOf(side);
        h.selectHookableList.clear();
        if (engine::GameObject* holder = h.hookEnd.get()) {
            auto* bones = holder->template getComponent<engine::SoftBones>();
            if (bones && bones->enabled()) bones->setEnabled(false);
            if (holder->childCount() > 0) t.scene().destroy(holder->child(0));
        }
        if (T::kHaulClearsLineParent) destroyChildren(t.scene(), t.lineParent.get());
        if (h.hookEnd)
            if (auto* follow = h.hookEnd->template getComponent<hookEndPos>()) follow->setEnabled(true);
        h.machineIndex = 0;
        loop(t, side);
    }
};

}  // namespace thrower
