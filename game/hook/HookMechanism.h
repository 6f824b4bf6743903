#pragma once
// The mechanism that both hook throwers run, written once over the thrower's shared fields (stats,
// templates, belt, stage holder) and, per hook, over its thrower::HookState: gates and their stat
// changes, the shop's setters, the stage choice, the finish pose, and the belt and throw-back flights
// of handed-over blocks.
//
// `T` is Player or TwoHookPlayer; both name their shared fields alike and befriend Mechanism<T>.
// What differs between them (how a stage switch looks, the throw-back debris) each keeps as its own
// operation, which the mechanism calls by name (`HookEvo`, `backBurst`).
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/platform/Haptics.h"
#include "engine/physics/Collider.h"
#include "engine/rig/SoftBones.h"
#include "game/GameEvents.h"
#include "game/hook/hookEndPos.h"
#include "game/hook/popHookable.h"
#include "game/runner/PlayerMovement.h"
#include "game/hook/HookState.h"
#include "game/hook/ThrowerRules.h"
#include "game/hook/ThrowerSteps.h"
#include "game/state/GameManager.h"
#include "game/track/BoilerDoor.h"
#include "game/track/Door.h"
#include "game/track/finalCube.h"
#include "game/track/machineAnim.h"
#include "game/ui/InGameUI.h"

namespace thrower {

inline bool playing() {
    const GameManager* gm = GameManager::GetInstance();
    return gm && gm->state == GameManager::State::Playing;
}
inline void softImpact() { engine::Haptics::current().play(engine::HapticType::SoftImpact); }
inline void mediumImpact() { engine::Haptics::current().play(engine::HapticType::MediumImpact); }

template <class T>
struct Mechanism {
    // ---- creation and the mode ray

    // The scene's tagged helpers, the stage holder (child 0), and the conveyor unless the level
    // throws blocks back (then backGo is switched on).
    static void wake(T& t) {
        T::instance = &t;
        engine::Scene& s = t.scene();
        t.dump = s.findWithTag("dump");
        t.lineParent = s.findWithTag("lineParent");
        if (engine::GameObject* r = s.findWithTag("road")) t.road = r->template getComponent<engine::Collider>();
        engine::GameObject& self = t.gameObject();
        if (self.childCount() > 0) t.hookParent = self.child(0);
        if (t.backMachine) {
            if (t.backGo) t.backGo->SetActive(true);
            return;
        }
        findConveyor(s, self, T::kTypeName, t.Machine, t.MachineParent);
    }

    static void destroyed(T& t) {
        if (T::instance == &t) T::instance = nullptr;
    }

    // Every frame of play: the mode ray, straight ahead.
    static void update(T& t) {
        if (playing())
            modeRay(t.gameObject().position(), t.targetLenght, t.hookableParentLayer, t.controlHit,
                    t.midModePosition, t.playModePosition);
    }

    // The conveyor is looked up by tag when the thrower wakes, unless the level throws blocks back.
    static void addConveyorCheck() {
        engine::ComponentRegistry::global().addSceneCheck(
            std::string(T::kTypeName) + ": conveyor",
            [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
                std::vector<const engine::GameObject*> throwers;
                const engine::GameObject* conveyor = nullptr;
                scene.visitAll([&](engine::GameObject& o) {
                    if (const T* p = o.getComponent<T>(); p && !p->backMachine) throwers.push_back(&o);
                    if (!conveyor && o.compareTag("machine")) conveyor = &o;
                });
                std::string problem;
                if (!conveyor) problem = "no object is tagged \"machine\" (the conveyor); tag one, or set backMachine";
                else if (!conveyor->getComponent<machineAnim>())
                    problem = "the object tagged \"machine\" ('" + conveyor->path() + "') has no machineAnim";
                else if (!conveyor->parent())
                    problem = "the object tagged \"machine\" ('" + conveyor->path() +
                              "') needs a parent, under which the belt blocks are made";
                if (problem.empty()) return;
                for (const engine::GameObject* o : throwers)
                    out.push_back({o->path(), false, T::kTypeName, "backMachine", problem});
            });
    }

    // ---- gates

    // A gate ("door") or an open bonus door ("boilerDoor"); other tags change nothing.
    static void gateContact(T& t, engine::GameObject& touched) {
        // One test after the other; an object bears one tag, so at most one acts.
        if (touched.compareTag("door")) doorContact(t, touched);
        if (touched.compareTag("boilerDoor")) boilerDoorContact(t, touched);
    }

    static void doorContact(T& t, engine::GameObject& gateCollider) {
        // The level check rejects a "door" collider without a Door on its parent; should one slip
        // through, nothing is applied.
        Door* d = openDoor(gateCollider);
        if (!d) return;
        const int32_t Up = d->doorMultiple;
        const char* mode = "none";  // a mode outside the three changes nothing
        switch (d->doorMode) {
            case Door::DoorMode::power:
                powerUpdateDoor(t, Up);
                mode = "power";
                break;
            case Door::DoorMode::rate:
                rateUpdate(t, Up);
                mode = "rate";
                break;
            case Door::DoorMode::range:
                rangeUpdate(t, Up);
                mode = "range";
                break;
        }
        recordGate(t, *gateCollider.parent(), mode, Up);
        mediumImpact();
    }

    static void boilerDoorContact(T& t, engine::GameObject& door) {
        engine::GameObject* parent = door.parent();
        engine::GameObject* gate = parent ? parent->parent() : nullptr;
        // The level check asks a "boilerDoor" for a BoilerDoor on its grandparent; without one there
        // is no number to add.
        BoilerDoor* boiler = gate ? gate->getComponent<BoilerDoor>() : nullptr;
        if (!boiler) return;
        const int32_t n = boiler->PlusNumber(&door);
        powerUpdate(t, n);
        recordGate(t, door, "bonus", n);
        mediumImpact();
    }

    // The "gate" event of a walk-through, with the stats after it.
    static void recordGate(const T& t, const engine::GameObject& gate, const char* mode, int32_t number) {
        GameEvents::record("gate", {{"what", "passed"},
                                    {"gate", gate.path()},
                                    {"mode", mode},
                                    {"number", number},
                                    {"targetLenght", engine::reportFloat(t.targetLenght)},
                                    {"attackSpeed", engine::reportFloat(t.attackSpeed)},
                                    {"attackPower", t.attackPower},
                                    {"stage", t.activeHookInt}});
    }

    // The green burst for a raise (or a neutral gate), the red one for a cut, parented to the thrower.
    static void doorEffect(T& t, bool raised) {
        const engine::Ref<engine::GameObject>& effect = raised ? t.doorParticleGreen : t.doorParticleRed;
        engine::GameObject& self = t.gameObject();
        if (effect) t.scene().instantiate(*effect, self.position(), engine::identityRotation(), &self);
    }

    // Stat changes by a gate's number: unit steps with floors.
    static void rangeUpdate(T& t, int32_t Up) {
        doorEffect(t, Up >= 0);
        unitSteps(t.targetLenght, Up, kRangeStep, kRangeFloor);
        stageControl(t);
    }
    static void rateUpdate(T& t, int32_t Up) {
        doorEffect(t, Up >= 0);
        unitSteps(t.attackSpeed, Up, kRateStep, kRateFloor);
        stageControl(t);
    }
    static void powerUpdateDoor(T& t, int32_t Up) {
        doorEffect(t, Up >= 0);
        powerSteps(t.attackPower, Up, kPowerFloor);
        stageControl(t);
    }
    // Power by an amount (the bonus door, the throw-back count): always the green effect.
    static void powerUpdate(T& t, int32_t Up) {
        doorEffect(t, true);
        t.attackPower = engine::wrapAdd(t.attackPower, Up);
        stageControl(t);
    }

    // ---- the shop's setters: an absolute value, then the stage and the tier bar are recomputed

    static void setRate(T& t, float x) {
        t.attackSpeed = x;
        stageControl(t);
    }
    static void setRange(T& t, float x) {
        t.targetLenght = x;
        stageControl(t);
    }
    static void setPower(T& t, int32_t x) {
        t.attackPower = x;
        stageControl(t);
    }

    // ---- hook stages

    // The stage for the current strength (switched by the thrower's own HookEvo), the "stage" event
    // when it changed, and the tier bar.
    static void stageControl(T& t) {
        InGameUI* ui = InGameUI::GetInstance();
        // The thresholds belong to the interface; without one there is nothing to compare with.
        if (!ui) return;
        const float x = strength(t.targetLenght, t.attackPower, t.attackSpeed);
        const int32_t from = t.activeHookInt;
        // Stage 0 is never chosen again once left.
        if (const int32_t to = stageFor(x, t.activeHookInt, ui->Hook2, ui->Hook3); to != t.activeHookInt) {
            t.activeHookInt = to;
            t.HookEvo(to);
        }
        if (t.activeHookInt != from)
            GameEvents::record("stage", {{"from", from}, {"to", t.activeHookInt}, {"strength", engine::reportFloat(x)}});
        ui->setPercent(x);
    }

    // ---- the finish pose: the arm under activeHook (child 0) freezes, its hand (its child 0) eases
    // off by a fixed offset while activeHook tilts to its end pose

    static void finishPose(T& t, const char* missing, bool report) {
        engine::GameObject* holder = t.activeHook.get();
        if (!holder || holder->childCount() == 0 || holder->child(0)->childCount() == 0) {
            engine::Log::error(std::string(T::kTypeName) + " on '" + t.gameObject().path() + "': " + missing);
            return;
        }
        engine::GameObject* armObj = holder->child(0);
        engine::GameObject* hand = armObj->child(0);
        // The arm keeps the pose it has.
        if (auto* a = armObj->template getComponent<engine::Animator>()) a->setEnabled(false);
        hand->setParent(nullptr, true);
        const engine::Vec3 target = hand->position() + kHandOffset;
        t.StartCoroutine(pose(t, target, hand, report));
    }

    // Runs on `t`; `report` records the "finishPose" event at the end.
    static engine::Routine pose(T& t, engine::Vec3 target, engine::Ref<engine::GameObject> hand, bool report) {
        const engine::Quat holderEnd = engine::eulerToQuat(kStageEndEuler);
        const engine::Quat handEnd = engine::eulerToQuat(kHandEndEuler);
        int ticks = 0;
        for (;;) {
            co_await engine::WaitForFixedUpdate{};
            ++ticks;
            if (t.time > kPoseLimit) break;
            t.time = t.time + engine::Time::fixedDeltaTime() * kPoseStepsPerTick;
            const float a = engine::clamp01(t.time * kPoseEase);
            if (engine::GameObject* holder = t.activeHook.get()) {
                holder->setRotation(engine::nlerp(holder->rotation(), holderEnd, a));
                holder->setLocalPosition(holder->localPosition() + (kStageEndPosition - holder->localPosition()) * a);
            }
            if (engine::GameObject* h = hand.get()) {
                h->setPosition(h->position() + (target - h->position()) * a);
                h->setRotation(engine::nlerp(h->rotation(), handEnd, a));
            }
        }
        if (engine::GameObject* holder = t.activeHook.get()) {
            holder->setRotation(holderEnd);
            holder->setLocalPosition(kStageEndPosition);
        }
        if (engine::GameObject* h = hand.get()) {
            h->setPosition(target);
            h->setRotation(handEnd);
        }
        t.time = 0.0f;
        if (report)
            GameEvents::record("finishPose",
                               {{"stage", t.activeHookInt}, {"hand", reportVec(target)}, {"ticks", ticks}});
    }

    // ---- the belt and the throw-back

    // Reeling speed of a hook's haul, in units per second.
    static float reelSpeed(const T& t, const HookState& h) {
        const auto n = static_cast<float>(h.selectHookableList.size());
        return ((t.targetLenght + n + t.attackSpeed) * 10.0f + 855.0f) / 63.0f;
    }

    // One belt block at a handed-over copy's pose, with its flight to the belt or, in a throw-back
    // level, to backPoint; every (backEvery + 1)th block thrown back adds 1 power. `onBlock` runs the
    // flight on the block itself, so that it lands even if the thrower is switched off meanwhile.
    static void goMachine(T& t, engine::MaterialPtr mat, engine::Vec3 pos, engine::Quat rot, bool onBlock,
                          int32_t backEvery) {
        if (!t.voxelTemplate) {
            engine::Log::error(std::string(T::kTypeName) + " on '" + t.gameObject().path() +
                               "': voxelTemplate is not set; the block is lost");
            return;
        }
        engine::GameObject* b = beltBlock(t.scene(), *t.voxelTemplate, std::move(mat), pos, rot,
                                          t.backMachine ? nullptr : t.MachineParent.get());
        const float dif = (b->position().z - t.gameObject().position().z) * 5.0f + 1.0f;
        auto start = [&](engine::Routine r) {
            if (onBlock) startOnBlock(*b, t, std::move(r));
            else t.StartCoroutine(std::move(r));
        };
        if (!t.backMachine) {
            start(toBelt(t, b, 0.0f, dif));
            return;
        }
        const engine::Vec3 offset = engine::Vec3(1.0f, 0.0f, 0.0f) * engine::Rand::range(-kBackScatter, kBackScatter);
        start(toBackPoint(t, b, 0.0f, offset));
        t.backCounter = t.backCounter + 1;
        if (t.backCounter > backEvery) {
            powerUpdate(t, 1);
            t.backCounter = 0;
        }
    }

    static engine::Routine toBelt(T& t, engine::Ref<engine::GameObject> voxel, float time, float dif) {
        engine::Vec3 landing{0.0f};
        for (;;) {
            co_await engine::WaitForFixedUpdate{};
            engine::GameObject* v = voxel.get();
            if (!v || !t.Machine) co_return;
            // The landing point moves along with the runner.
            const engine::Vec3 m = t.Machine->position();
            landing = engine::Vec3(m.x, m.y + kBeltHeight, t.gameObject().position().z + dif);
            if (!beltFlightStep(*v, time, landing)) break;
        }
        landOnBelt(t.scene(), *voxel.get(), *t.Machine, landing, dif);
    }

    static engine::Routine toBackPoint(T& t, engine::Ref<engine::GameObject> voxel, float time, engine::Vec3 offset) {
        for (;;) {
            co_await engine::WaitForEndOfFrame{};
            engine::GameObject* v = voxel.get();
            if (!v) co_return;
            // The back point moves with the runner: aim at where it is now.
            const engine::Vec3 target = (t.backPoint ? t.backPoint->position() : engine::Vec3(0.0f)) + offset;
            if (!backFlightStep(*v, time, target)) break;
        }
        engine::GameObject* v = voxel.get();
        v->setPosition((t.backPoint ? t.backPoint->position() : engine::Vec3(0.0f)) + offset);
        t.backBurst(*v);
    }


    // ================================================================ one hook's throw, grab and haul
    //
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
                if (auto* p = copy->template getComponent<popHookable>()) p->pop(i + 1 == list.size(), T::popsRight(side));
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
            holder->translate(engine::Vec3(0.0f, 0.0f, -reelSpeed(t, h) * engine::Time::fixedDeltaTime()),
                              engine::Space::Self);
            auto* bones = holder->template getComponent<engine::SoftBones>();
            if (!bones) continue;
            const float line = t.gameObject().position().z + kHandOverAhead;
            handOver(*bones, line, h.machineList, h.machineIndex,
                     [&t](engine::MaterialPtr mat, engine::Vec3 pos, engine::Quat rot) { t.goMachine(std::move(mat), pos, rot); });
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

private:
    static nlohmann::json reportVec(engine::Vec3 v) {
        return {engine::reportFloat(v.x), engine::reportFloat(v.y), engine::reportFloat(v.z)};
    }
};

}  // namespace thrower
