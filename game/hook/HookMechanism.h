#pragma once
// The mechanism that both hook throwers run, written once over the thrower's shared fields (stats,
// templates, belt, stage holder): creation and the mode ray, gates and their stat changes, the
// shop's setters, the stage choice, the finish pose, and the belt and throw-back flights of
// handed-over blocks. Each hook's own throw, grab and haul is HookCycle.h.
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
    // ---- registration: what both throwers share, under the same names

    static void registerShared(engine::TypeBuilder<T>& type) {
        type.singleton()
            .requiresTag("dump")
            .requiresTag("lineParent")
            .requiresTag("road")
            .field("TinySparklePartical", &T::TinySparklePartical)
            .field("hookableLayer", &T::hookableLayer)
            .field("hookableParentLayer", &T::hookableParentLayer)
            .field("HookEntry1", &T::HookEntry1)
            .field("HookEntry2", &T::HookEntry2)
            .field("voxelTemplate", &T::voxelTemplate)
            .field("selectVoxelTemplate", &T::selectVoxelTemplate)
            .field("smokeExplosion", &T::smokeExplosion)
            .field("DoorSplash", &T::DoorSplash)
            .field("doorParticleGreen", &T::doorParticleGreen)
            .field("doorParticleRed", &T::doorParticleRed)
            .field("targetLenght", &T::targetLenght)
            .field("attackSpeed", &T::attackSpeed)
            .field("attackPower", &T::attackPower)
            .field("backMachine", &T::backMachine)
            .field("backPoint", &T::backPoint)
            .field("backGo", &T::backGo)
            .field("dustParticle", &T::dustParticle);
    }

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
            modeRay(t.gameObject().position(), t.targetLenght, t.hookableParentLayer, t.controlHit, t.midModePosition,
                    t.playModePosition);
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


private:
    static nlohmann::json reportVec(engine::Vec3 v) {
        return {engine::reportFloat(v.x), engine::reportFloat(v.y), engine::reportFloat(v.z)};
    }
};

}  // namespace thrower
