#include "game/twohook/TwoHookPlayer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Haptics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/rig/SoftBones.h"
#include "game/GameEvents.h"
#include "game/hook/hookEndPos.h"
#include "game/hook/hookableObj.h"
#include "game/hook/HookMechanism.h"
#include "game/hook/ThrowerRules.h"
#include "game/hook/ThrowerSteps.h"
#include "game/hook/popHookable.h"
#include "game/runner/PlayerMovement.h"
#include "game/state/GameManager.h"
#include "game/track/BoilerDoor.h"
#include "game/track/Door.h"
#include "game/track/finalCube.h"
#include "game/track/machineAnim.h"
#include "game/ui/InGameUI.h"

using engine::GameObject;
using engine::Quat;
using engine::Ref;
using engine::Vec3;
using Side = TwoHookPlayer::Side;

TwoHookPlayer* TwoHookPlayer::instance = nullptr;

namespace {

// The left loop starts this many scaled seconds after the right one.
constexpr float kLeftLoopDelay = 0.2f;

using namespace thrower;
using Mech = thrower::Mechanism<TwoHookPlayer>;

// The grab's probes: forward, then the hook's own side first, then the other side; back last.
const Vec3 kForward{0.0f, 0.0f, 1.0f};
const Vec3 kRight{1.0f, 0.0f, 0.0f};
const Vec3 kLeft{-1.0f, 0.0f, 0.0f};
const Vec3 kBack{0.0f, 0.0f, -1.0f};
const Vec3 kRightProbes[4] = {kForward, kRight, kLeft, kBack};
const Vec3 kLeftProbes[4] = {kForward, kLeft, kRight, kBack};

// Hook stages: arm models hold the right arm at child 0 and the left arm at child 4; the heads go
// home to these places under activeHook; the smoke rises above it.
constexpr size_t kRightArmChild = 0;
constexpr size_t kLeftArmChild = 4;
constexpr size_t kStages = 3;
const Vec3 kHomeR{0.2f, 0.2f, 0.25f};
const Vec3 kHomeL{-0.2f, 0.2f, 0.25f};


}  // namespace

void TwoHookPlayer::registerType() {
    engine::ComponentRegistry::global()
        .add<TwoHookPlayer>("TwoHookPlayer")
        .singleton()
        .requiresTag("dump")
        .requiresTag("lineParent")
        .requiresTag("road")
        .field("armR", &TwoHookPlayer::right, &thrower::HookState::arm)
        .field("armL", &TwoHookPlayer::left, &thrower::HookState::arm)
        .field("hookRopeParent", &TwoHookPlayer::hookRopeParent)
        .field("ropeHookR", &TwoHookPlayer::right, &thrower::HookState::ropeHook)
        .field("ropeHookL", &TwoHookPlayer::left, &thrower::HookState::ropeHook)
        .field("startPointHookR", &TwoHookPlayer::right, &thrower::HookState::startPointHook)
        .field("startPointHookL", &TwoHookPlayer::left, &thrower::HookState::startPointHook)
        .field("hookEndR", &TwoHookPlayer::right, &thrower::HookState::hookEnd)
        .field("hookEndL", &TwoHookPlayer::left, &thrower::HookState::hookEnd)
        .field("TinySparklePartical", &TwoHookPlayer::TinySparklePartical)
        .field("hookableLayer", &TwoHookPlayer::hookableLayer)
        .field("hookableParentLayer", &TwoHookPlayer::hookableParentLayer)
        .field("HookEntry1", &TwoHookPlayer::HookEntry1)
        .field("HookEntry2", &TwoHookPlayer::HookEntry2)
        .field("voxelTemplate", &TwoHookPlayer::voxelTemplate)
        .field("selectVoxelTemplate", &TwoHookPlayer::selectVoxelTemplate)
        .field("ropeR", &TwoHookPlayer::right, &thrower::HookState::rope)
        .field("ropeL", &TwoHookPlayer::left, &thrower::HookState::rope)
        .field("smokeExplosion", &TwoHookPlayer::smokeExplosion)
        .field("DoorSplash", &TwoHookPlayer::DoorSplash)
        .field("doorParticleGreen", &TwoHookPlayer::doorParticleGreen)
        .field("doorParticleRed", &TwoHookPlayer::doorParticleRed)
        .field("targetLenght", &TwoHookPlayer::targetLenght)
        .field("attackSpeed", &TwoHookPlayer::attackSpeed)
        .field("attackPower", &TwoHookPlayer::attackPower)
        .field("activeHook", &TwoHookPlayer::activeHook)
        .field("backMachine", &TwoHookPlayer::backMachine)
        .field("backPoint", &TwoHookPlayer::backPoint)
        .field("backGo", &TwoHookPlayer::backGo)
        .field("dustParticle", &TwoHookPlayer::dustParticle)
        .field("attackAngle", &TwoHookPlayer::attackAngle)
        .field("selectHookableListR", &TwoHookPlayer::right, &thrower::HookState::selectHookableList)
        .field("ConntectNumber", &TwoHookPlayer::right, &thrower::HookState::ConntectNumber)
        .field("circleControlR", &TwoHookPlayer::right, &thrower::HookState::circleControl)
        .field("machineIndex", &TwoHookPlayer::right, &thrower::HookState::machineIndex)
        .field("backLevelCount", &TwoHookPlayer::backLevelCount)
        .field("selectHookableListL", &TwoHookPlayer::left, &thrower::HookState::selectHookableList)
        .field("ConntectNumberL", &TwoHookPlayer::left, &thrower::HookState::ConntectNumber)
        .field("circleControlL", &TwoHookPlayer::left, &thrower::HookState::circleControl)
        .field("machineIndexL", &TwoHookPlayer::left, &thrower::HookState::machineIndex)
        .method("hookStart", &TwoHookPlayer::hookStart)
        .method("hookMoveStartR", &TwoHookPlayer::hookMoveStartR)
        .method("hookMoveStartL", &TwoHookPlayer::hookMoveStartL)
        .method("endListR", &TwoHookPlayer::endListR)
        .method("endListL", &TwoHookPlayer::endListL)
        .method("explosion", &TwoHookPlayer::explosion)
        .validate(&TwoHookPlayer::validate);

    Mech::addConveyorCheck();
}

std::vector<std::pair<std::string, std::string>> TwoHookPlayer::validate(const TwoHookPlayer& p) {
    std::vector<std::pair<std::string, std::string>> problems;
    auto need = [&](bool ok, const char* field, const std::string& message) {
        if (!ok) problems.emplace_back(field, message);
    };
    const GameObject& self = p.gameObject();
    // Child 0 holds one arm model per stage, with the right arm at child 0 and the left arm at child 4.
    const GameObject* models = self.childCount() > 0 ? self.child(0) : nullptr;
    need(models && models->childCount() >= kStages, "",
         "child 0 of the thrower must hold the three arm models (child k = stage k)");
    if (models)
        for (size_t k = 0; k < std::min(models->childCount(), kStages); ++k) {
            const GameObject* m = models->child(k);
            const bool arms = m->childCount() > kLeftArmChild &&
                              m->child(kRightArmChild)->getComponent<engine::Animator>() &&
                              m->child(kLeftArmChild)->getComponent<engine::Animator>();
            need(arms, "", "arm model '" + m->path() + "' needs an Animator on child 0 (right arm) and child 4 (left arm)");
        }
    if (!p.activeHook) {
        problems.emplace_back("activeHook", "the holder of both hook heads is not set");
    } else {
        // The stage switch reads the heads as the holder's first and second child, in either order
        // (a head that comes home from a throw is appended), so the holder holds nothing else.
        const GameObject& holder = *p.activeHook;
        need(p.right.ropeHook && p.right.ropeHook->parent() == &holder, "ropeHookR", "the right head must rest under activeHook");
        need(p.left.ropeHook && p.left.ropeHook->parent() == &holder, "ropeHookL", "the left head must rest under activeHook");
        need(p.right.ropeHook != p.left.ropeHook, "ropeHookL", "the left head must be another object than the right head");
        need(holder.childCount() == 2, "activeHook", "the holder must hold exactly the two hook heads");
        for (size_t i = 0; i < std::min<size_t>(holder.childCount(), 2); ++i)
            need(holder.child(i)->childCount() >= kStages, "activeHook",
                 "head '" + holder.child(i)->path() + "' must hold one look per stage (children 0, 1, 2)");
    }
    need(bool(p.right.startPointHook), "startPointHookR", "the right hook's rest point is not set");
    need(bool(p.left.startPointHook), "startPointHookL", "the left hook's rest point is not set");
    need(bool(p.hookRopeParent), "hookRopeParent", "the rope segments' holder is not set");
    thrower::checkHookEnd(problems, p.right.hookEnd, "hookEndR");
    thrower::checkHookEnd(problems, p.left.hookEnd, "hookEndL");
    need(!p.right.hookEnd || p.right.hookEnd != p.left.hookEnd, "hookEndL", "each hook needs its own holder; hookEndL is hookEndR");
    thrower::checkTemplates(problems, p.selectVoxelTemplate, p.voxelTemplate);
    if (p.backMachine) need(bool(p.backPoint), "backPoint", "a throw-back level needs the point the blocks fly to");
    return problems;
}

// ---------------------------------------------------------------- creation and the mode ray

void TwoHookPlayer::Awake() { Mech::wake(*this); }

void TwoHookPlayer::OnDestroy() { Mech::destroyed(*this); }

void TwoHookPlayer::Update() { Mech::update(*this); }

// ---------------------------------------------------------------- throw cycles

void TwoHookPlayer::hookStart() {
    StartCoroutine(waitAttackR());
    StartCoroutine(waitHook2());
}

engine::Routine TwoHookPlayer::waitHook2() {
    co_await engine::WaitForSeconds(kLeftLoopDelay);
    StartCoroutine(waitAttackL());
}

engine::Routine TwoHookPlayer::waitAttack(Side side) {
    for (;;) {
        co_await engine::WaitForSeconds(2.0f / attackSpeed);
        while (thrower::stopped()) co_await engine::NextFrame{};
        // Both hooks' sparkles lie under dump; the right loop alone clears them.
        if (side == Side::R) dumpClear();
        // No throw while the runner passes through a structure: wait another turn.
        const PlayerMovement* pm = PlayerMovement::GetInstance();
        if (pm && pm->mode == PlayerMovement::Mode::midMode) continue;
        AttackStart(side);
        co_return;
    }
}

float TwoHookPlayer::aimSpeed(const GameObject& target, Vec3 origin) const {
    const float d = glm::distance(origin, target.position());
    return targetLenght / std::max(d, kMinAimDistance);
}

void TwoHookPlayer::AttackStart(Side side) {
    // This hook's loop ends here once the run is over; the other loop ends at its own next throw.
    if (!playing()) return;
    thrower::HookState& h = hook(side);
    ropeLoosen(side);
    if (h.arm) h.arm->SetTrigger("attack");
    GameObject* head = h.ropeHook.get();
    if (!head) {
        engine::Log::error("TwoHookPlayer on '" + gameObject().path() + "': ropeHook" + nameOf(side) +
                           " (the hook head) is not set; no throw");
        return;
    }
    const Vec3 p0 = head->position();
    const Vec3 origin = gameObject().position();
    const float x0 = origin.x;
    // The head flies free of the thrower until its back flight ends.
    head->setParent(nullptr, true);

    h.attackHit = {};
    const Vec3 direction = glm::normalize(Vec3(slant(side) * attackAngle, 0.0f, 1.0f));
    GameObject* target = nullptr;
    if (engine::Physics::Raycast(origin, direction, h.attackHit, targetLenght, hookableLayer))
        target = h.attackHit.gameObject();

    if (target && target->compareTag("hookable")) {
        attackMoveSpeed = aimSpeed(*target, origin);
        StartCoroutine(VoxelAttackForward(side, target->position(), target));
    } else if (target && (target->compareTag("door") || target->compareTag("finalCube"))) {
        // Gates and cubes are reached at their z on the slanted line from the thrower, at the head's height.
        const float d = glm::distance(origin, target->position());
        attackMoveSpeed = aimSpeed(*target, origin);
        const Vec3 at(x0 + slant(side) * d * attackAngle, p0.y, target->position().z);
        if (target->compareTag("door")) StartCoroutine(DoorAttackForward(side, at, target));
        else StartCoroutine(finalAttackForward(side, at, target));
    } else {
        target = nullptr;
        attackMoveSpeed = 1.0f;
        const Vec3 at(x0 + slant(side) * targetLenght * attackAngle, p0.y, p0.z + targetLenght);
        StartCoroutine(NullAttackForward(side, at));
    }
    GameEvents::record("throw", {{"hook", nameOf(side)},
                                 {"tag", target ? nlohmann::json(target->tag()) : nlohmann::json()},
                                 {"target", target ? nlohmann::json(target->path()) : nlohmann::json()}});
}

void TwoHookPlayer::ropeLoosen(Side side) { thrower::ropeLoosen(hook(side).rope.get()); }

void TwoHookPlayer::ropeSquezze(Side side) { thrower::ropeSquezze(hook(side).rope.get()); }

void TwoHookPlayer::destroyChildren(GameObject* parent) { thrower::destroyChildren(scene(), parent); }

void TwoHookPlayer::dumpClear() { destroyChildren(dump.get()); }

// ---------------------------------------------------------------- flights

float& TwoHookPlayer::flightTimer(thrower::HookState& h, Flight f) {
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

void TwoHookPlayer::flightStep(Side side, Flight f, Vec3 target) {
    thrower::HookState& h = hook(side);
    const float fs = engine::Time::fixedDeltaTime();
    float& t = flightTimer(h, f);
    // Both factors are read at every step: a throw of the other hook or a gate changes the pace at once.
    t = t + 2.0f * fs * attackMoveSpeed * (attackSpeed * 0.25f);
    const float k = engine::clamp01(t * kFlightEase);

    if (GameObject* head = h.ropeHook.get()) head->setPosition(engine::lerp(head->position(), target, k));

    const bool outward = f != Flight::NullBack && f != Flight::VoxelBack;
    // The right hook carries the rope segments.
    if (side == Side::R) thrower::easeSegments(hookRopeParent.get(), outward, k);

    if (f == Flight::NullForward || f == Flight::DoorForward || f == Flight::VoxelForward) halfLookHook(side);
    else lookHook(side);
}

void TwoHookPlayer::arrive(Side side, Flight f, Vec3 target) {
    thrower::HookState& h = hook(side);
    flightTimer(h, f) = 0.0f;
    if (h.ropeHook) h.ropeHook->setPosition(target);
    if (side == Side::R) snapSegments(true);
    if (f == Flight::FinalForward) lookHook(side);
    else halfLookHook(side);
    ropeSquezze(side);
}

void TwoHookPlayer::snapSegments(bool outward) {
    thrower::snapSegments(hookRopeParent.get(), outward);
}

void TwoHookPlayer::restHook(Side side) {
    thrower::HookState& h = hook(side);
    GameObject* head = h.ropeHook.get();
    if (!head) return;
    if (h.startPointHook) head->setPosition(h.startPointHook->position());
    if (side == Side::R) snapSegments(false);
    head->setParent(activeHook.get(), true);
    head->setRotation(engine::identityRotation());
}

void TwoHookPlayer::lookHook(Side side) {
    thrower::HookState& h = hook(side);
    GameObject* head = h.ropeHook.get();
    if (!head || !h.startPointHook) return;
    const Vec3 along = head->position() - h.startPointHook->position();
    // Exactly on the rest point there is no rope direction to face: keep the current turn.
    if (glm::dot(along, along) > 0.0f) head->lookAt(head->position() + along, engine::kUp);
}

void TwoHookPlayer::halfLookHook(Side side) {
    thrower::HookState& h = hook(side);
    GameObject* head = h.ropeHook.get();
    if (!head || !h.startPointHook) return;
    const Quat look = engine::lookRotation(head->position() - h.startPointHook->position(), engine::kUp);
    const float k = std::min(engine::Time::fixedDeltaTime() * 5.0f, 1.0f);
    head->setRotation(engine::nlerp(head->rotation(), look, k));
}

engine::Routine TwoHookPlayer::NullAttackForward(Side side, Vec3 target) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook(side).nullAttackTime > kFlightLimit) break;
        flightStep(side, Flight::NullForward, target);
    }
    arrive(side, Flight::NullForward, target);
    if (thrower::HookState& h = hook(side); h.arm) h.arm->SetTrigger("back");
    StartCoroutine(NullAttackBack(side));
}

engine::Routine TwoHookPlayer::DoorAttackForward(Side side, Vec3 target, Ref<GameObject> door) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook(side).doorAttackTime > kFlightLimit) break;
        flightStep(side, Flight::DoorForward, target);
    }
    if (DoorSplash && door) scene().instantiate(*DoorSplash, target, engine::identityRotation(), door.get());
    arrive(side, Flight::DoorForward, target);
    // A gate without a Door on or above its collider keeps its number.
    if (door)
        if (Door* d = door->getComponentInParent<Door>()) d->PopDoor();
    if (thrower::HookState& h = hook(side); h.arm) h.arm->SetTrigger("back");
    softImpact();
    StartCoroutine(NullAttackBack(side));
}

engine::Routine TwoHookPlayer::VoxelAttackForward(Side side, Vec3 target, Ref<GameObject> voxel) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook(side).voxelAttackTime > kFlightLimit) break;
        flightStep(side, Flight::VoxelForward, target);
    }
    arrive(side, Flight::VoxelForward, target);
    // A block that a grab of either hook has taken since the throw is gone, even before its deferred
    // destruction at the end of this frame: it left the probed layers when it was copied.
    GameObject* block = voxel.get();
    if (block && hookableLayer.contains(block->layer())) hookStop(side, *block);
    else StartCoroutine(NullAttackBack(side));
    if (thrower::HookState& h = hook(side); h.arm) h.arm->SetTrigger("back");
    softImpact();
}

engine::Routine TwoHookPlayer::finalAttackForward(Side side, Vec3 target, Ref<GameObject> finalCube) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook(side).finalAttackTime > kFlightLimit) break;
        flightStep(side, Flight::FinalForward, target);
    }
    arrive(side, Flight::FinalForward, target);
    // A cube that the other hook has burst already ignores the hit.
    if (finalCube)
        if (auto* c = finalCube->getComponent<::finalCube>()) c->PopText(attackPower);
    if (thrower::HookState& h = hook(side); h.arm) h.arm->SetTrigger("back");
    StartCoroutine(NullAttackBack(side));
    softImpact();
}

engine::Routine TwoHookPlayer::NullAttackBack(Side side) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        thrower::HookState& h = hook(side);
        if (h.nullAttackBackTime > kFlightLimit) break;
        // The rest point moves with the runner: aim at where it is now.
        flightStep(side, Flight::NullBack, h.startPointHook ? h.startPointHook->position() : Vec3(0.0f));
    }
    lookHook(side);
    hook(side).nullAttackBackTime = 0.0f;
    restHook(side);
    StartCoroutine(waitAttack(side));
}

engine::Routine TwoHookPlayer::VoxelAttackBack(Side side) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        thrower::HookState& h = hook(side);
        if (h.voxelAttackBackTime > kLoadedBackLimit) break;
        flightStep(side, Flight::VoxelBack, h.startPointHook ? h.startPointHook->position() : Vec3(0.0f));
    }
    thrower::HookState& h = hook(side);
    h.ConntectNumber = 0;
    h.voxelAttackBackTime = 0.0f;
    lookHook(side);
    restHook(side);
    if (h.hookEnd)
        if (auto* follow = h.hookEnd->getComponent<hookEndPos>()) follow->setEnabled(false);
    h.machineList = ObjectList{};
    StartCoroutine(voxelInMachine(side));
}

// ---------------------------------------------------------------- the grab

void TwoHookPlayer::hookStop(Side side, GameObject& hookableObj) {
    thrower::HookState& h = hook(side);
    h.activeHookableParent = hookableObj.parent();
    h.selectHookableList = ObjectList{};
    GameObject* first = createSelectedVoxel(side, hookableObj);
    h.selectFirstObject = first;
    h.ConntectNumber = 1;
    if (first) selectHookableObjectTest(side, *first);
    h.awaitingHang = true;
    GameEvents::record("grab", {{"hook", nameOf(side)},
                                {"blocks", h.selectHookableList.size()},
                                {"color", first ? nlohmann::json(first->name()) : nlohmann::json()}});
    StartCoroutine(popUpSelectCube(side));
}

GameObject* TwoHookPlayer::createSelectedVoxel(Side side, GameObject& hitObj) {
    // Off the probes' layers at once: the block stays in the scene until the end of the frame.
    hitObj.setLayer(0);
    if (!selectVoxelTemplate) {
        engine::Log::error("TwoHookPlayer on '" + gameObject().path() + "': selectVoxelTemplate is not set; no grab");
        return nullptr;
    }
    GameObject* parent = hook(side).activeHookableParent.get();
    return thrower::selectCopy(scene(), *selectVoxelTemplate, hitObj, parent);
}

void TwoHookPlayer::selectHookableObjectTest(Side side, GameObject& hookableObj) {
    thrower::HookState& h = hook(side);
    const Vec3* probes = side == Side::R ? kRightProbes : kLeftProbes;
    // Same colour, and in neither hook's grab (own list first).
    auto takes = [&](const GameObject* o, const GameObject& v) {
        return o && o->name() == v.name() && !inList(h.selectHookableList, o) && !inList(hook(other(side)).selectHookableList, o);
    };
    GameObject* v = &hookableObj;
    for (;;) {
        h.selectHookableList.emplace_back(v);
        h.ConntectNumber = h.ConntectNumber + 1;
        h.hit = {};
        if (h.ConntectNumber >= attackPower) return;

        h.circleControl = true;
        const Vec3 at = v->position();  // copies stay where their blocks were while the fill runs
        for (int i = 0; i < 4; ++i) {
            if (!engine::Physics::Raycast(at, probes[i], h.hit, kProbeRay, hookableLayer)) continue;
            GameObject* o = h.hit.gameObject();
            if (!takes(o, *v)) continue;
            GameObject* n = createSelectedVoxel(side, *o);
            if (!n) return;
            n->setParent(v, true);
            selectHookableObjectTest(side, *n);
            h.circleControl = false;
        }
        // A match of any of the four rays ends this call; the sphere runs only when none matched.
        if (!h.circleControl) return;

        // Above, below and diagonal neighbours: one block per pass, then carry on from it.
        if (!engine::Physics::CheckSphere(at, kProbeSphere, hookableLayer)) return;
        GameObject* next = nullptr;
        for (engine::Collider* c : engine::Physics::OverlapSphere(at, kProbeSphere, hookableLayer)) {
            if (takes(c->object(), *v)) {
                next = c->object();
                break;
            }
        }
        if (!next) return;
        GameObject* n = createSelectedVoxel(side, *next);
        if (!n) return;
        n->setParent(v, true);
        v = n;
    }
}

engine::Routine TwoHookPlayer::popUpSelectCube(Side side) {
    for (size_t i = 0;; ++i) {
        const ObjectList& list = hook(side).selectHookableList;
        if (i >= list.size()) break;
        if (GameObject* copy = list[i].get()) {
            if (TinySparklePartical)
                scene().instantiate(*TinySparklePartical, copy->position(), engine::identityRotation(), dump.get());
            // The right flag routes the last pop's hand-back to endListR, a clear one to endListL.
            if (auto* p = copy->getComponent<popHookable>()) p->pop(i + 1 == list.size(), side == Side::R);
        }
        if (i % kPopHapticEvery == 0) mediumImpact();
        co_await engine::WaitForFixedUpdate{};
    }
}

// ---------------------------------------------------------------- the haul

void TwoHookPlayer::endList(Side side) {
    thrower::HookState& h = hook(side);
    // Only the last pop of this hook's own grab hangs a cluster. A hand-back from anywhere else (the
    // single thrower's grab still popping when the pickup switched to two hooks) would start a second
    // back flight on a head that may be out, and a second throw loop for this hook at its end.
    if (!h.awaitingHang) return;
    h.awaitingHang = false;
    complateArray(side);
    StartCoroutine(VoxelAttackBack(side));
}

void TwoHookPlayer::complateArray(Side side) {
    thrower::HookState& h = hook(side);
    if (h.selectHookableList.empty()) return;
    for (const auto& c : h.selectHookableList)
        if (c)
            if (auto* box = c->getComponent<engine::BoxCollider>()) box->setIsTrigger(false);
    GameObject* holder = h.hookEnd.get();
    if (!holder) return;
    if (h.selectFirstObject) h.selectFirstObject->setParent(holder, true);

    // The other hook's first copy is among the structure's blocks while its grab is still popping there.
    thrower::hangCluster(*holder, road.get(), HookEntry1.get(), HookEntry2.get(), h.activeHookableParent.get());
}

float TwoHookPlayer::voxelMachineSpeed(Side side) const { return Mech::reelSpeed(*this, hook(side)); }

engine::Routine TwoHookPlayer::voxelInMachine(Side side) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        thrower::HookState& h = hook(side);
        if (h.machineIndex >= static_cast<int32_t>(h.selectHookableList.size())) break;
        GameObject* holder = h.hookEnd.get();
        if (!holder) break;
        holder->translate(Vec3(0.0f, 0.0f, -voxelMachineSpeed(side) * engine::Time::fixedDeltaTime()),
                          engine::Space::Self);
        auto* bones = holder->getComponent<engine::SoftBones>();
        if (!bones) continue;
        const float line = gameObject().position().z + kHandOverAhead;
        thrower::handOver(*bones, line, h.machineList, h.machineIndex,
                          [this](engine::MaterialPtr mat, Vec3 pos, Quat rot) { goMachine(std::move(mat), pos, rot); });
    }
    thrower::HookState& h = hook(side);
    h.selectHookableList.clear();
    if (GameObject* holder = h.hookEnd.get()) {
        auto* bones = holder->getComponent<engine::SoftBones>();
        if (bones && bones->enabled()) bones->setEnabled(false);
        if (holder->childCount() > 0) scene().destroy(holder->child(0));
        if (auto* follow = holder->getComponent<hookEndPos>()) follow->setEnabled(true);
    }
    h.machineIndex = 0;
    StartCoroutine(waitAttack(side));
}

void TwoHookPlayer::goMachine(engine::MaterialPtr mat, Vec3 pos, Quat rot) {
    Mech::goMachine(*this, std::move(mat), pos, rot, false, backLevelCount);
}

engine::Routine TwoHookPlayer::objectToMachine(Ref<GameObject> voxel, float time, float dif) {
    return Mech::toBelt(*this, std::move(voxel), time, dif);
}

engine::Routine TwoHookPlayer::objectToBackMachine(Ref<GameObject> voxel, float time, Vec3 offset) {
    return Mech::toBackPoint(*this, std::move(voxel), time, offset);
}

void TwoHookPlayer::backBurst(GameObject& voxel) {
    const Vec3 at = backPoint ? backPoint->position() : Vec3(0.0f);
    if (dustParticle) scene().instantiate(*dustParticle, at, engine::identityRotation(), backPoint.get());
    for (int i = 0; i < kDebrisCount; ++i) {
        // The debris stay under lineParent for the rest of the level.
        GameObject* d = scene().instantiate(voxel, at, engine::identityRotation(), lineParent.get());
        d->setLayer(kDebrisLayer);
        if (auto* box = d->getComponent<engine::BoxCollider>()) box->setIsTrigger(false);
        // Draws in a fixed order: scale, push x, y, z, spin x, y, z.
        d->setLocalScale(Vec3(1.0f) * engine::Rand::range(0.3f, 0.5f));
        auto* body = d->addComponent<engine::Rigidbody>();
        const float fx = engine::Rand::range(-2.0f, 2.0f);
        const float fy = engine::Rand::range(0.0f, 2.0f);
        const float fz = engine::Rand::range(-2.0f, 2.0f);
        body->AddForce(Vec3(fx, fy, fz));
        const float tx = engine::Rand::range(-2.0f, 2.0f);
        const float ty = engine::Rand::range(0.0f, 4.0f);
        const float tz = engine::Rand::range(-2.0f, 2.0f);
        body->AddTorque(Vec3(tx, ty, tz));
    }
    GameEvents::record("backBurst", {{"block", voxel.path()}, {"debris", kDebrisCount}, {"backCounter", backCounter}});
    scene().destroy(&voxel);
}

// ---------------------------------------------------------------- gates

void TwoHookPlayer::OnTriggerEnter(engine::Collider& other) {
    // A "doubleHook" pickup is the single thrower's business: met here, it stays where it is.
    Mech::gateContact(*this, other.gameObject());
}

// ---------------------------------------------------------------- hook stages

void TwoHookPlayer::IncrementealRate(float x) { Mech::setRate(*this, x); }

void TwoHookPlayer::IncrementalRange(float x) { Mech::setRange(*this, x); }

void TwoHookPlayer::IncrementalPower(int32_t x) { Mech::setPower(*this, x); }

void TwoHookPlayer::HookEvo(int32_t index) {
    GameObject* models = hookParent.get();
    GameObject* holder = activeHook.get();
    const auto k = static_cast<size_t>(index);
    if (!models || k >= models->childCount() || !holder) return;
    for (const auto& c : models->children()) c->SetActive(false);
    // Both heads go home, a head out on a throw included; its flight goes on from there. They keep
    // their world pose (and with it their size under a scaled holder); the home place is set below.
    if (right.ropeHook) right.ropeHook->setParent(holder, true);
    if (left.ropeHook) left.ropeHook->setParent(holder, true);
    const size_t heads = std::min<size_t>(holder->childCount(), 2);
    for (size_t i = 0; i < heads; ++i) {
        GameObject* head = holder->child(i);
        for (size_t look = 0; look < std::min(head->childCount(), kStages); ++look) head->child(look)->SetActive(false);
    }
    if (right.ropeHook) {
        right.ropeHook->setLocalPosition(kHomeR);
        right.ropeHook->setLocalRotation(engine::identityRotation());
    }
    if (left.ropeHook) {
        left.ropeHook->setLocalPosition(kHomeL);
        left.ropeHook->setLocalRotation(engine::identityRotation());
    }
    GameObject* model = models->child(k);
    if (model->childCount() > kLeftArmChild) {
        right.arm = model->child(kRightArmChild)->getComponent<engine::Animator>();
        left.arm = model->child(kLeftArmChild)->getComponent<engine::Animator>();
    }
    for (size_t i = 0; i < heads; ++i) {
        GameObject* head = holder->child(i);
        if (k < head->childCount()) head->child(k)->SetActive(true);
    }
    model->SetActive(true);
    holder->SetActive(true);
    if (smokeExplosion)
        scene().instantiate(*smokeExplosion, holder->position() + kStageSmokeLift, engine::identityRotation(), nullptr);
    if (auto* a = gameObject().getComponent<engine::Animator>()) a->SetTrigger("pop");
}

// ---------------------------------------------------------------- the finish pose

void TwoHookPlayer::explosion() { Mech::finishPose(*this, "activeHook has no child with a child; no pose", false); }
