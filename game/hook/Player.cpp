#include "game/hook/Player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Haptics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/rig/SoftBones.h"
#include "game/GameEvents.h"
#include "game/hook/HookMechanism.h"
#include "game/hook/ThrowerRules.h"
#include "game/hook/ThrowerSteps.h"
#include "game/hook/hookEndPos.h"
#include "game/hook/hookableObj.h"
#include "game/hook/popHookable.h"
#include "game/runner/PlayerMovement.h"
#include "game/state/GameManager.h"
#include "game/track/BoilerDoor.h"
#include "game/track/Door.h"
#include "game/track/finalCube.h"
#include "game/track/machineAnim.h"
#include "game/twohook/TwoHookPlayer.h"
#include "game/ui/InGameUI.h"

using engine::GameObject;
using engine::Quat;
using engine::Ref;
using engine::Vec3;

Player* Player::instance = nullptr;

using namespace thrower;
using Mech = thrower::Mechanism<Player>;

namespace {

const Vec3 kProbeDirections[4] = {
    {0.0f, 0.0f, 1.0f},   // forward
    {1.0f, 0.0f, 0.0f},   // right
    {-1.0f, 0.0f, 0.0f},  // left
    {0.0f, 0.0f, -1.0f},  // back
};

// Hook stages: where a parked hook head rests in the stage it leaves.
const Vec3 kParkedHead{0.0f, 0.2f, 0.25f};

// Throw-back debris of this thrower: pushed harder, shrunk after a wait; every 41st block thrown back
// adds 1 power.
constexpr float kDebrisImpulse = 5.0f;
constexpr float kDebrisWait = 0.05f;
constexpr float kShrinkLimit = 0.7f;
constexpr float kShrinkEase = 0.3f;
constexpr int32_t kBackPowerEvery = 40;  // the count must pass this

nlohmann::json vec(Vec3 v) { return {engine::reportFloat(v.x), engine::reportFloat(v.y), engine::reportFloat(v.z)}; }

}  // namespace

namespace {
// The double-hook pickup hands the run over to the two-hook thrower and switches this one off: a level
// with a pickup must give every single thrower a two-hook thrower to hand over to, and the pickup's
// trigger a parent (the pickup as a whole, which the pass removes).
void checkPickups(const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
    std::vector<const GameObject*> pickups;
    std::vector<const Player*> throwers;
    scene.visitAll([&](GameObject& o) {
        if (o.compareTag("doubleHook")) pickups.push_back(&o);
        if (const Player* p = o.getComponent<Player>()) throwers.push_back(p);
    });
    if (pickups.empty()) return;
    for (const GameObject* o : pickups)
        if (!o->parent())
            out.push_back({o->path(), false, "", "",
                           "an object tagged \"doubleHook\" needs a parent (the pickup that its pass removes)"});
    for (const Player* p : throwers)
        if (!p->twoHookPlayer || !p->twoHookPlayer->getComponent<TwoHookPlayer>())
            out.push_back({p->gameObject().path(), false, "Player", "twoHookPlayer",
                           "the level has a double-hook pickup ('" + pickups.front()->path() +
                               "'); twoHookPlayer must name the object with the TwoHookPlayer"});
}
}  // namespace

void Player::registerType() {
    engine::ComponentRegistry::global()
        .add<Player>("Player")
        .singleton()
        .requiresTag("dump")
        .requiresTag("lineParent")
        .requiresTag("road")
        .field("arm", &Player::hook, &thrower::HookState::arm)
        .field("hookRopeParent", &Player::hookRopeParent)
        .field("ropeHook", &Player::hook, &thrower::HookState::ropeHook)
        .field("ropeParent", &Player::ropeParent)
        .field("startPointHook", &Player::hook, &thrower::HookState::startPointHook)
        .field("hookEnd", &Player::hook, &thrower::HookState::hookEnd)
        .field("TinySparklePartical", &Player::TinySparklePartical)
        .field("hookableLayer", &Player::hookableLayer)
        .field("hookableParentLayer", &Player::hookableParentLayer)
        .field("HookEntry1", &Player::HookEntry1)
        .field("HookEntry2", &Player::HookEntry2)
        .field("voxelTemplate", &Player::voxelTemplate)
        .field("selectVoxelTemplate", &Player::selectVoxelTemplate)
        .field("rope", &Player::hook, &thrower::HookState::rope)
        .field("smokeExplosion", &Player::smokeExplosion)
        .field("DoorSplash", &Player::DoorSplash)
        .field("doorParticleGreen", &Player::doorParticleGreen)
        .field("doorParticleRed", &Player::doorParticleRed)
        .field("targetLenght", &Player::targetLenght)
        .field("attackSpeed", &Player::attackSpeed)
        .field("attackPower", &Player::attackPower)
        .field("backMachine", &Player::backMachine)
        .field("backPoint", &Player::backPoint)
        .field("backGo", &Player::backGo)
        .field("dustParticle", &Player::dustParticle)
        .field("twoHookPlayer", &Player::twoHookPlayer)
        .field("selectHookableList", &Player::hook, &thrower::HookState::selectHookableList)
        .field("ConntectNumber", &Player::hook, &thrower::HookState::ConntectNumber)
        .field("circleControl", &Player::hook, &thrower::HookState::circleControl)
        .field("machineIndex", &Player::hook, &thrower::HookState::machineIndex)
        .method("hookMoveStart", &Player::hookMoveStart)
        .method("endList", &Player::endList)
        .method("complateArray", &Player::complateArray)
        .method("finalDead", &Player::finalDead)
        .validate(&Player::validate);

    Mech::addConveyorCheck();
    engine::ComponentRegistry::global().addSceneCheck("Player: double-hook pickup", checkPickups);
}

std::vector<std::pair<std::string, std::string>> Player::validate(const Player& p) {
    std::vector<std::pair<std::string, std::string>> problems;
    auto need = [&](bool ok, const char* field, const std::string& message) {
        if (!ok) problems.emplace_back(field, message);
    };
    const GameObject& self = p.gameObject();
    // The hook stages: child 0 holds three stage models, each with arm, rope segments, (unused), hook head.
    const GameObject* stages = self.childCount() > 0 ? self.child(0) : nullptr;
    need(stages && stages->childCount() >= 3, "",
         "child 0 of the thrower must hold the three hook stages (child k = stage k)");
    if (stages)
        for (size_t k = 0; k < std::min<size_t>(stages->childCount(), 3); ++k) {
            const GameObject* st = stages->child(k);
            need(st->childCount() >= 4 && st->child(3)->childCount() >= 1, "",
                 "stage '" + st->path() + "' needs children 0 arm, 1 rope segments, 2 (any), 3 hook head with its tip");
        }
    need(p.ropeParent && p.ropeParent->childCount() >= 3, "ropeParent", "needs one rope object per stage (3)");
    need(bool(p.hook.ropeHook), "ropeHook", "the hook head is not set");
    need(bool(p.hook.startPointHook), "startPointHook", "the hook's rest point is not set");
    need(bool(p.hookRopeParent), "hookRopeParent", "the rope segments' holder is not set");
    thrower::checkHookEnd(problems, p.hook.hookEnd, "hookEnd");
    thrower::checkTemplates(problems, p.selectVoxelTemplate, p.voxelTemplate);
    return problems;
}

// ---------------------------------------------------------------- creation and the mode ray

void Player::Awake() {
    Mech::wake(*this);
    if (hookParent && hookParent->childCount() > 0) activeHook = hookParent->child(0);
}

void Player::OnDestroy() { Mech::destroyed(*this); }

void Player::Update() { Mech::update(*this); }

// ---------------------------------------------------------------- throw cycle

void Player::hookMoveStart() { StartCoroutine(waitAttack()); }

engine::Routine Player::waitAttack() {
    for (;;) {
        co_await engine::WaitForSeconds(2.0f / attackSpeed);
        while (thrower::stopped()) co_await engine::NextFrame{};
        dumpClear();
        // No throw while the runner passes through a structure: wait another turn.
        const PlayerMovement* pm = PlayerMovement::GetInstance();
        if (pm && pm->mode == PlayerMovement::Mode::midMode) continue;
        AttackStart();
        co_return;
    }
}

float Player::aimSpeed(const GameObject& target, Vec3 origin) const {
    const float d = glm::distance(origin, target.position());
    return targetLenght / std::max(d, kMinAimDistance);
}

void Player::AttackStart() {
    // The cycle ends here once the run is over (or paused at the moment a throw falls due).
    if (!playing()) return;
    ropeLoosen();
    if (hook.arm) hook.arm->SetTrigger("attack");
    GameObject* head = hook.ropeHook.get();
    if (!head) {
        engine::Log::error("Player on '" + gameObject().path() + "': ropeHook (the hook head) is not set; no throw");
        return;
    }
    const Vec3 p0 = head->position();
    const float range = targetLenght;
    // The head flies free of its stage until the retract ends.
    head->setParent(nullptr, true);

    hook.attackHit = {};
    const Vec3 origin = gameObject().position();
    GameObject* target = nullptr;
    if (engine::Physics::Raycast(origin, engine::kForward, hook.attackHit, targetLenght, hookableLayer))
        target = hook.attackHit.gameObject();

    if (target && target->compareTag("hookable")) {
        attackMoveSpeed = aimSpeed(*target, origin);
        StartCoroutine(VoxelAttackForward(target->position(), target));
    } else if (target && target->compareTag("door")) {
        attackMoveSpeed = aimSpeed(*target, origin);
        StartCoroutine(DoorAttackForward(Vec3(p0.x, p0.y, target->position().z), target));
    } else if (target && target->compareTag("finalCube")) {
        attackMoveSpeed = aimSpeed(*target, origin);
        StartCoroutine(finalAttackForward(Vec3(p0.x, p0.y, target->position().z), target));
    } else {
        target = nullptr;
        attackMoveSpeed = 1.0f;
        StartCoroutine(NullAttackForward(p0 + Vec3(0.0f, 0.0f, range)));
    }
    GameEvents::record("throw", {{"tag", target ? nlohmann::json(target->tag()) : nlohmann::json()},
                                 {"target", target ? nlohmann::json(target->path()) : nlohmann::json()}});
}

void Player::ropeLoosen() { thrower::ropeLoosen(hook.rope.get()); }

void Player::ropeSquezze() { thrower::ropeSquezze(hook.rope.get()); }

void Player::destroyChildren(GameObject* parent) { thrower::destroyChildren(scene(), parent); }

void Player::dumpClear() { destroyChildren(dump.get()); }

// ---------------------------------------------------------------- flights

float& Player::flightTimer(Flight f) {
    switch (f) {
        case Flight::NullForward: return hook.nullAttackTime;
        case Flight::DoorForward: return hook.doorAttackTime;
        case Flight::VoxelForward: return hook.voxelAttackTime;
        case Flight::FinalForward: return hook.finalAttackTime;
        case Flight::NullBack: return hook.nullAttackBackTime;
        case Flight::VoxelBack: break;
    }
    return hook.voxelAttackBackTime;
}

void Player::flightStep(Flight f, Vec3 target) {
    const float fs = engine::Time::fixedDeltaTime();
    float& t = flightTimer(f);
    t = t + 2.0f * fs * attackMoveSpeed * (attackSpeed * 0.25f);
    const float k = engine::clamp01(t * kFlightEase);

    if (GameObject* head = hook.ropeHook.get()) head->setPosition(engine::lerp(head->position(), target, k));

    const bool outward = f == Flight::NullForward || f == Flight::DoorForward || f == Flight::VoxelForward ||
                         f == Flight::FinalForward;
    thrower::easeSegments(hookRopeParent.get(), outward, k);

    if (f == Flight::NullForward || f == Flight::DoorForward || f == Flight::VoxelForward) halfLookHook();
    else lookHook();
}

void Player::arrive(Flight f, Vec3 target) {
    flightTimer(f) = 0.0f;
    if (hook.ropeHook) hook.ropeHook->setPosition(target);
    snapSegments(true);
    if (f == Flight::FinalForward) lookHook();
    else halfLookHook();
    ropeSquezze();
}

void Player::snapSegments(bool outward) {
    thrower::snapSegments(hookRopeParent.get(), outward);
}

void Player::restHook() {
    GameObject* head = hook.ropeHook.get();
    if (!head) return;
    if (hook.startPointHook) head->setPosition(hook.startPointHook->position());
    snapSegments(false);
    head->setParent(activeHook.get(), true);
    head->setRotation(engine::identityRotation());
}

void Player::lookHook() {
    GameObject* head = hook.ropeHook.get();
    if (!head || !hook.startPointHook) return;
    const Vec3 along = head->position() - hook.startPointHook->position();
    // Exactly on the rest point there is no rope direction to face: keep the current turn.
    if (glm::dot(along, along) > 0.0f) head->lookAt(head->position() + along, engine::kUp);
}

void Player::halfLookHook() {
    GameObject* head = hook.ropeHook.get();
    if (!head || !hook.startPointHook) return;
    const Quat look = engine::lookRotation(head->position() - hook.startPointHook->position(), engine::kUp);
    const float k = std::min(engine::Time::fixedDeltaTime() * 5.0f, 1.0f);
    head->setRotation(engine::nlerp(head->rotation(), look, k));
}

engine::Routine Player::NullAttackForward(Vec3 target) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook.nullAttackTime > kFlightLimit) break;
        flightStep(Flight::NullForward, target);
    }
    arrive(Flight::NullForward, target);
    if (hook.arm) hook.arm->SetTrigger("back");
    StartCoroutine(NullAttackBack());
}

engine::Routine Player::DoorAttackForward(Vec3 target, Ref<GameObject> door) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook.doorAttackTime > kFlightLimit) break;
        flightStep(Flight::DoorForward, target);
    }
    hook.doorAttackTime = 0.0f;
    if (hook.ropeHook) hook.ropeHook->setPosition(target);
    if (DoorSplash && door) scene().instantiate(*DoorSplash, target, engine::identityRotation(), door.get());
    arrive(Flight::DoorForward, target);
    // A gate without a Door above its collider keeps its number.
    if (door)
        if (Door* d = door->getComponentInParent<Door>()) d->PopDoor();
    if (hook.arm) hook.arm->SetTrigger("back");
    StartCoroutine(NullAttackBack());
    softImpact();
}

engine::Routine Player::VoxelAttackForward(Vec3 target, Ref<GameObject> voxel) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook.voxelAttackTime > kFlightLimit) break;
        flightStep(Flight::VoxelForward, target);
    }
    arrive(Flight::VoxelForward, target);
    if (voxel) {
        hookStop(*voxel);
    } else {
        // Only this throw removes blocks, so the block is still there; should it be gone all the same,
        // come back empty-handed rather than hang at the structure for good.
        StartCoroutine(NullAttackBack());
    }
    if (hook.arm) hook.arm->SetTrigger("back");
    softImpact();
}

engine::Routine Player::finalAttackForward(Vec3 target, Ref<GameObject> cube) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook.finalAttackTime > kFlightLimit) break;
        flightStep(Flight::FinalForward, target);
    }
    arrive(Flight::FinalForward, target);
    if (cube)
        if (auto* c = cube->getComponent<finalCube>()) c->PopText(attackPower);
    if (hook.arm) hook.arm->SetTrigger("back");
    StartCoroutine(NullAttackBack());
    softImpact();
}

engine::Routine Player::NullAttackBack() {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook.nullAttackBackTime > kFlightLimit) break;
        // The rest point moves with the runner: aim at where it is now.
        flightStep(Flight::NullBack, hook.startPointHook ? hook.startPointHook->position() : Vec3(0.0f));
    }
    lookHook();
    hook.nullAttackBackTime = 0.0f;
    restHook();
    StartCoroutine(waitAttack());
}

engine::Routine Player::VoxelAttackBack() {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook.voxelAttackBackTime > kLoadedBackLimit) break;
        flightStep(Flight::VoxelBack, hook.startPointHook ? hook.startPointHook->position() : Vec3(0.0f));
    }
    hook.ConntectNumber = 0;
    hook.voxelAttackBackTime = 0.0f;
    lookHook();
    restHook();
    if (hook.hookEnd)
        if (auto* follow = hook.hookEnd->getComponent<hookEndPos>()) follow->setEnabled(false);
    hook.machineList.clear();
    StartCoroutine(voxelInMachine());
}

// ---------------------------------------------------------------- the grab

bool Player::inList(const std::vector<Ref<GameObject>>& list, const GameObject* o) const {
    return thrower::inList(list, o);
}

void Player::hookStop(GameObject& hookableObj) {
    hook.activeHookableParent = hookableObj.parent();
    hook.selectHookableList.clear();
    GameObject* first = createSelectedVoxel(hookableObj);
    hook.selectFirstObject = first;
    hook.ConntectNumber = 1;
    if (first) selectHookableObjectTest(*first);
    GameEvents::record("grab", {{"blocks", hook.selectHookableList.size()},
                                {"color", first ? nlohmann::json(first->name()) : nlohmann::json()}});
    StartCoroutine(popUpSelectCube());
}

GameObject* Player::createSelectedVoxel(GameObject& hitObj) {
    // Off the probes' layers at once: the block stays in the scene until the end of the frame.
    hitObj.setLayer(0);
    if (!selectVoxelTemplate) {
        engine::Log::error("Player on '" + gameObject().path() + "': selectVoxelTemplate is not set; no grab");
        return nullptr;
    }
    return thrower::selectCopy(scene(), *selectVoxelTemplate, hitObj, hook.activeHookableParent.get());
}

void Player::selectHookableObjectTest(GameObject& hookableObj) {
    GameObject* v = &hookableObj;
    for (;;) {
        hook.selectHookableList.emplace_back(v);
        hook.ConntectNumber = hook.ConntectNumber + 1;
        if (hook.ConntectNumber >= attackPower) return;

        hook.circleControl = true;
        const Vec3 at = v->position();  // copies stay where their blocks were while the fill runs
        for (const Vec3& dir : kProbeDirections) {
            hook.hit = {};
            if (!engine::Physics::Raycast(at, dir, hook.hit, kProbeRay, hookableLayer)) continue;
            GameObject* o = hook.hit.gameObject();
            if (!o || o->name() != v->name() || inList(hook.selectHookableList, o)) continue;
            GameObject* n = createSelectedVoxel(*o);
            if (!n) return;
            n->setParent(v, true);
            selectHookableObjectTest(*n);
            hook.circleControl = false;
        }
        if (!hook.circleControl) return;

        // Above, below and diagonal neighbours: one block per pass, then carry on from it.
        if (!engine::Physics::CheckSphere(at, kProbeSphere, hookableLayer)) return;
        GameObject* next = nullptr;
        for (engine::Collider* c : engine::Physics::OverlapSphere(at, kProbeSphere, hookableLayer)) {
            GameObject* o = c->object();
            if (o->name() == v->name() && !inList(hook.selectHookableList, o)) {
                next = o;
                break;
            }
        }
        if (!next) return;
        GameObject* n = createSelectedVoxel(*next);
        if (!n) return;
        n->setParent(v, true);
        v = n;
    }
}

engine::Routine Player::popUpSelectCube() {
    for (size_t i = 0;; ++i) {
        if (i >= hook.selectHookableList.size()) break;
        GameObject* copy = hook.selectHookableList[i].get();
        if (copy) {
            if (TinySparklePartical)
                scene().instantiate(*TinySparklePartical, copy->position(), engine::identityRotation(), dump.get());
            if (auto* p = copy->getComponent<popHookable>()) p->pop(i + 1 == hook.selectHookableList.size(), false);
        }
        if (i % kPopHapticEvery == 0) engine::Haptics::current().play(engine::HapticType::MediumImpact);
        co_await engine::WaitForFixedUpdate{};
    }
}

// ---------------------------------------------------------------- the haul

void Player::endList() {
    complateArray();
    StartCoroutine(VoxelAttackBack());
}

void Player::complateArray() {
    for (const auto& c : hook.selectHookableList)
        if (c)
            if (auto* box = c->getComponent<engine::BoxCollider>()) box->setIsTrigger(false);
    GameObject* holder = hook.hookEnd.get();
    if (!holder) return;
    if (hook.selectFirstObject) hook.selectFirstObject->setParent(holder, true);

    thrower::hangCluster(*holder, road.get(), HookEntry1.get(), HookEntry2.get(), hook.activeHookableParent.get());
}

float Player::voxelMachineSpeed() const { return Mech::reelSpeed(*this, hook); }

engine::Routine Player::voxelInMachine() {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (hook.machineIndex >= static_cast<int32_t>(hook.selectHookableList.size())) break;
        GameObject* holder = hook.hookEnd.get();
        if (!holder) break;
        holder->translate(Vec3(0.0f, 0.0f, -voxelMachineSpeed() * engine::Time::fixedDeltaTime()), engine::Space::Self);
        auto* bones = holder->getComponent<engine::SoftBones>();
        if (!bones) continue;
        const float line = gameObject().position().z + kHandOverAhead;
        thrower::handOver(*bones, line, hook.machineList, hook.machineIndex,
                          [this](engine::MaterialPtr mat, Vec3 pos, Quat rot) { goMachine(std::move(mat), pos, rot); });
    }
    hook.selectHookableList.clear();
    if (GameObject* holder = hook.hookEnd.get()) {
        auto* bones = holder->getComponent<engine::SoftBones>();
        if (bones && bones->enabled()) bones->setEnabled(false);
        if (holder->childCount() > 0) scene().destroy(holder->child(0));
    }
    destroyChildren(lineParent.get());
    if (hook.hookEnd)
        if (auto* follow = hook.hookEnd->getComponent<hookEndPos>()) follow->setEnabled(true);
    hook.machineIndex = 0;
    StartCoroutine(waitAttack());
}

void Player::goMachine(engine::MaterialPtr mat, Vec3 pos, Quat rot) {
    Mech::goMachine(*this, std::move(mat), pos, rot, true, kBackPowerEvery);
}

engine::Routine Player::objectToMachine(Ref<GameObject> voxel, float time, float dif) {
    return Mech::toBelt(*this, std::move(voxel), time, dif);
}

engine::Routine Player::objectToBackMachine(Ref<GameObject> voxel, float time, Vec3 offset) {
    return Mech::toBackPoint(*this, std::move(voxel), time, offset);
}

void Player::backBurst(GameObject& voxel) {
    const Vec3 at = backPoint ? backPoint->position() : Vec3(0.0f);
    if (dustParticle) scene().instantiate(*dustParticle, at, engine::identityRotation(), backPoint.get());
    for (int i = 0; i < kDebrisCount; ++i) {
        // The debris start at the back point itself, without the block's scatter.
        GameObject* d = scene().instantiate(voxel, at, engine::identityRotation(), nullptr);
        d->setLayer(kDebrisLayer);
        if (auto* box = d->getComponent<engine::BoxCollider>()) box->setIsTrigger(false);
        // Draws in a fixed order: scale, push x, y, z, spin x, y, z.
        d->setLocalScale(Vec3(1.0f) * engine::Rand::range(0.3f, 0.5f));
        const float fx = engine::Rand::range(-1.0f, 1.0f);
        const float fy = engine::Rand::range(-1.0f, 0.0f);
        const float fz = engine::Rand::range(-2.0f, 0.0f);
        const float tx = engine::Rand::range(-2.0f, 2.0f);
        const float ty = engine::Rand::range(0.0f, 4.0f);
        const float tz = engine::Rand::range(-2.0f, 2.0f);
        auto* body = d->addComponent<engine::Rigidbody>();
        body->AddForce(Vec3(fx, fy, fz) * kDebrisImpulse);
        body->AddTorque(Vec3(tx, ty, tz));
        thrower::startOnBlock(*d, *this, waitDestroy(d));
    }
    GameEvents::record("backBurst", {{"block", voxel.path()}, {"at", vec(voxel.position())}, {"debris", kDebrisCount}});
    scene().destroy(&voxel);
}

engine::Routine Player::waitDestroy(Ref<GameObject> voxel) {
    co_await engine::WaitForSeconds(kDebrisWait);
    if (GameObject* v = voxel.get()) thrower::startOnBlock(*v, *this, downScale(voxel, 0.0f));
}

engine::Routine Player::downScale(Ref<GameObject> voxel, float time) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        GameObject* v = voxel.get();
        if (!v) co_return;
        if (time > kShrinkLimit) break;
        time = time + engine::Time::fixedDeltaTime();
        v->setLocalScale(v->localScale() + (Vec3(0.0f) - v->localScale()) * engine::clamp01(time * kShrinkEase));
    }
    GameObject* v = voxel.get();
    v->setLocalScale(Vec3(0.0f));
    scene().destroy(v);
}

// ---------------------------------------------------------------- gates and the pickup

void Player::OnTriggerEnter(engine::Collider& other) {
    GameObject& touched = other.gameObject();
    // An object bears one tag, so at most one of the two acts.
    Mech::gateContact(*this, touched);
    if (touched.compareTag("doubleHook")) doubleHookContact(touched);
}

void Player::doubleHookContact(GameObject& pickup) {
    GameObject* twoHooks = twoHookPlayer.get();
    auto* thrower2 = twoHooks ? twoHooks->getComponent<TwoHookPlayer>() : nullptr;
    if (!thrower2) {
        // Switching this thrower off with no other to take over would leave the run without a hook.
        engine::Log::error("Player on '" + gameObject().path() +
                           "': the double-hook pickup needs twoHookPlayer with a TwoHookPlayer; pickup ignored");
        return;
    }
    // Before anything switches: its hand-over may still add power in a throw-back level.
    handOverGrab();
    // During a flight the head hangs at the scene root, outside this object.
    if (hook.ropeHook) hook.ropeHook->SetActive(false);
    if (GameObject* holder = pickup.parent()) holder->SetActive(false);
    const Vec3 at = gameObject().position();
    twoHooks->setPosition(at);
    twoHooks->SetActive(true);  // its creation makes it the two-hook singleton
    if (GameManager* gm = GameManager::GetInstance()) gm->TwoHookMode = true;
    // The saved upgrades, not what gates gave this thrower, go to the two-hook thrower.
    if (InGameUI* ui = InGameUI::GetInstance()) ui->startIncrementalForce2();
    thrower2->hookStart();
    if (auto* a = twoHooks->getComponent<engine::Animator>()) a->SetTrigger("pop");
    if (smokeExplosion) scene().instantiate(*smokeExplosion, at, engine::identityRotation(), lineParent.get());
    GameEvents::record("doubleHook", {{"at", vec(at)}});
    // Ends every routine of this thrower (wait, flight, pop, haul) wherever it stands.
    gameObject().SetActive(false);
    mediumImpact();
}

void Player::handOverGrab() {
    if (hook.selectHookableList.empty()) return;
    const int32_t before = hook.machineIndex;
    thrower::handOverAll(hook.selectHookableList, hook.machineList, hook.machineIndex,
                         [this](engine::MaterialPtr mat, Vec3 pos, Quat rot) { goMachine(std::move(mat), pos, rot); });
    GameEvents::record("handOver", {{"blocks", hook.machineIndex - before}});
    hook.selectHookableList.clear();
    hook.machineList.clear();
    hook.machineIndex = 0;
    hook.ConntectNumber = 0;
    if (GameObject* holder = hook.hookEnd.get()) {
        auto* bones = holder->getComponent<engine::SoftBones>();
        if (bones && bones->enabled()) bones->setEnabled(false);
        if (auto* follow = holder->getComponent<hookEndPos>()) follow->setEnabled(true);
    }
    // The root copy, with every copy below it: under the structure while popping, under hookEnd after.
    if (hook.selectFirstObject) scene().destroy(hook.selectFirstObject.get());
}

// ---------------------------------------------------------------- hook stages

void Player::IncrementealRate(float x) { Mech::setRate(*this, x); }

void Player::IncrementalRange(float x) { Mech::setRange(*this, x); }

void Player::IncrementalPower(int32_t x) { Mech::setPower(*this, x); }

void Player::HookEvo(int32_t index) {
    GameObject* holder = hookParent.get();
    if (!holder || static_cast<size_t>(index) >= holder->childCount()) return;
    for (const auto& c : holder->children()) c->SetActive(false);
    // Park the current head in the stage being left: during a flight it hangs at the scene root. It
    // keeps its world pose (its size under a scaled stage) and is then put on its parking place.
    if (GameObject* head = hook.ropeHook.get()) {
        head->setParent(activeHook.get(), true);
        head->setLocalPosition(kParkedHead);
        head->setLocalRotation(engine::identityRotation());
    }
    GameObject* stage = holder->child(static_cast<size_t>(index));
    activeHook = stage;
    hook.arm = stage->child(0)->getComponent<engine::Animator>();
    hookRopeParent = stage->child(1);
    hook.ropeHook = stage->child(3);
    if (GameObject* ropes = ropeParent.get()) {
        for (const auto& c : ropes->children()) c->SetActive(false);
        if (static_cast<size_t>(index) < ropes->childCount()) {
            GameObject* r = ropes->child(static_cast<size_t>(index));
            hook.rope = r->getComponent<engine::Rope>();
            r->SetActive(true);
        }
    }
    if (hook.hookEnd)
        if (auto* follow = hook.hookEnd->getComponent<hookEndPos>()) follow->hookEndPoint = stage->child(3)->child(0);
    stage->SetActive(true);
    if (smokeExplosion)
        scene().instantiate(*smokeExplosion, stage->position() + kStageSmokeLift, engine::identityRotation(), nullptr);
    if (auto* a = gameObject().getComponent<engine::Animator>()) a->SetTrigger("pop");
}

// ---------------------------------------------------------------- the finish pose

void Player::finalDead() { Mech::finishPose(*this, "the active stage has no arm with a hand; no finish pose", true); }
