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
#include "game/hook/HookCycle.h"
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
using Cycle = thrower::HookCycle<Player>;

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
    auto type = engine::ComponentRegistry::global().add<Player>("Player");
    Mech::registerShared(type);
    type.field("arm", &Player::hook, &thrower::HookState::arm)
        .field("hookRopeParent", &Player::hookRopeParent)
        .field("ropeHook", &Player::hook, &thrower::HookState::ropeHook)
        .field("ropeParent", &Player::ropeParent)
        .field("startPointHook", &Player::hook, &thrower::HookState::startPointHook)
        .field("hookEnd", &Player::hook, &thrower::HookState::hookEnd)
        .field("rope", &Player::hook, &thrower::HookState::rope)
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

// ---------------------------------------------------------------- the hook, as the mechanism sees it

const Vec3* Player::probesOf(Side) { return kProbeDirections; }

const thrower::ObjectList& Player::otherList(Side) const {
    static const thrower::ObjectList none;  // one hook: no other grab to leave alone
    return none;
}

Vec3 Player::throwDirection(Side) const { return engine::kForward; }

Vec3 Player::aimAt(Side, Vec3, Vec3 p0, float, float z) const { return Vec3(p0.x, p0.y, z); }

Vec3 Player::missAt(Side, Vec3, Vec3 p0, float range) const { return p0 + Vec3(0.0f, 0.0f, range); }

// ---------------------------------------------------------------- throw cycle, grab and haul

void Player::hookMoveStart() { Cycle::loop(*this, Side::Only); }

void Player::hookStop(GameObject& hookableObj) { Cycle::hookStop(*this, Side::Only, hookableObj); }

GameObject* Player::createSelectedVoxel(GameObject& hitObj) { return Cycle::selectedCopy(*this, Side::Only, hitObj); }

void Player::selectHookableObjectTest(GameObject& hookableObj) { Cycle::fill(*this, Side::Only, hookableObj); }

engine::Routine Player::popUpSelectCube() { return Cycle::popCopies(*this, Side::Only); }

// Every hand-back of the last pop hangs the grab (the single hook never has two grabs at once).
void Player::endList() {
    complateArray();
    StartCoroutine(Cycle::loadedBack(*this, Side::Only));
}

void Player::complateArray() { Cycle::hang(*this, Side::Only); }

float Player::voxelMachineSpeed() const { return Mech::reelSpeed(*this, hook); }

engine::Routine Player::voxelInMachine() { return Cycle::reelIn(*this, Side::Only); }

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
