/*
 * Gives a thrower two hooks that work side by side, each with its own state in right and left.
 * Throwing, hauling, upgrades and gate contacts are forwarded to the shared templates Mech and
 * Cycle, which get this object and, where the hooks differ, a Side or that hook's state. Worked
 * out here is what a pair needs: slanted throw lines, a later start for the left loop, and the
 * stage switch in HookEvo, which handles both heads at once. The burst of a block at the back
 * point is also done here.
 */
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
#include "game/hook/HookCycle.h"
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
using Cycle = thrower::HookCycle<TwoHookPlayer>;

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
    auto type = engine::ComponentRegistry::global().add<TwoHookPlayer>("TwoHookPlayer");
    Mech::registerShared(type);
    // The level's field names map onto the two HookState members. ConntectNumber and machineIndex
    // without a suffix belong to the right hook, and their left twins end in L. A new per-hook
    // field therefore needs two entries, one for each side.
    type.field("armR", &TwoHookPlayer::right, &thrower::HookState::arm)
        .field("armL", &TwoHookPlayer::left, &thrower::HookState::arm)
        .field("hookRopeParent", &TwoHookPlayer::hookRopeParent)
        .field("ropeHookR", &TwoHookPlayer::right, &thrower::HookState::ropeHook)
        .field("ropeHookL", &TwoHookPlayer::left, &thrower::HookState::ropeHook)
        .field("startPointHookR", &TwoHookPlayer::right, &thrower::HookState::startPointHook)
        .field("startPointHookL", &TwoHookPlayer::left, &thrower::HookState::startPointHook)
        .field("hookEndR", &TwoHookPlayer::right, &thrower::HookState::hookEnd)
        .field("hookEndL", &TwoHookPlayer::left, &thrower::HookState::hookEnd)
        .field("ropeR", &TwoHookPlayer::right, &thrower::HookState::rope)
        .field("ropeL", &TwoHookPlayer::left, &thrower::HookState::rope)
        .field("activeHook", &TwoHookPlayer::activeHook)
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
    // Adds an entry for a failed condition and goes on, so one run lists the problems together
    // instead of stopping at the first.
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
            // The count test comes first so that child 4 is asked for only where it exists. A
            // model thus needs at least five children, although just two of them are arms.
            const bool arms = m->childCount() > kLeftArmChild &&
                              m->child(kRightArmChild)->getComponent<engine::Animator>() &&
                              m->child(kLeftArmChild)->getComponent<engine::Animator>();
            need(arms, "",
                 "arm model '" + m->path() + "' needs an Animator on child 0 (right arm) and child 4 (left arm)");
        }
    if (!p.activeHook) {
        problems.emplace_back("activeHook", "the holder of both hook heads is not set");
    } else {
        // The stage switch reads the heads as the holder's first and second child, in either order
        // (a head that comes home from a throw is appended), so the holder holds nothing else.
        const GameObject& holder = *p.activeHook;
        // An unset head and a head resting elsewhere fail the same test. The reference is tested
        // first so that parent() is not called on an empty one.
        need(p.right.ropeHook && p.right.ropeHook->parent() == &holder, "ropeHookR",
             "the right head must rest under activeHook");
        need(p.left.ropeHook && p.left.ropeHook->parent() == &holder, "ropeHookL",
             "the left head must rest under activeHook");
        need(p.right.ropeHook != p.left.ropeHook, "ropeHookL",
             "the left head must be another object than the right head");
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
    // Two unset holders would compare equal, so the first term keeps that case from being reported
    // as a shared holder.
    need(!p.right.hookEnd || p.right.hookEnd != p.left.hookEnd, "hookEndL",
         "each hook needs its own holder; hookEndL is hookEndR");
    thrower::checkTemplates(problems, p.selectVoxelTemplate, p.voxelTemplate);
    if (p.backMachine) need(bool(p.backPoint), "backPoint", "a throw-back level needs the point the blocks fly to");
    return problems;
}

// ---------------------------------------------------------------- creation and the mode ray

void TwoHookPlayer::Awake() { Mech::wake(*this); }

void TwoHookPlayer::OnDestroy() { Mech::destroyed(*this); }

void TwoHookPlayer::Update() { Mech::update(*this); }

// ---------------------------------------------------------------- the hooks, as the mechanism sees them

const Vec3* TwoHookPlayer::probesOf(Side side) { return side == Side::R ? kRightProbes : kLeftProbes; }

// attackAngle works as a sideways slope, x per unit of z, not as an angle in degrees. With a slant
// of 1 and attackAngle 0.5, the vector (0.5, 0, 1) normalizes to about (0.45, 0, 0.89). The fixed
// z of 1 keeps the length from being zero, which normalize could not handle.
Vec3 TwoHookPlayer::throwDirection(Side side) const {
    return glm::normalize(Vec3(slant(side) * attackAngle, 0.0f, 1.0f));
}

// On the slanted line from the thrower, at the head's height.
Vec3 TwoHookPlayer::aimAt(Side side, Vec3 origin, Vec3 p0, float along, float z) const {
    // The sideways shift starts from the thrower's x, not the head's, and grows with along. z is
    // passed separately, so the caller has to give an along that fits it, or the point leaves the
    // slanted line.
    return Vec3(origin.x + slant(side) * along * attackAngle, p0.y, z);
}

Vec3 TwoHookPlayer::missAt(Side side, Vec3 origin, Vec3 p0, float range) const {
    return aimAt(side, origin, p0, range, p0.z + range);
}

// ---------------------------------------------------------------- throw cycles, grabs and hauls

void TwoHookPlayer::hookStart() {
    // The right loop starts within this call and the left one from a coroutine, which keeps the
    // two hooks out of step by the delay.
    Cycle::loop(*this, Side::R);
    StartCoroutine(waitHook2());
}

engine::Routine TwoHookPlayer::waitHook2() {
    co_await engine::WaitForSeconds(kLeftLoopDelay);
    Cycle::loop(*this, Side::L);
}

// Unlike hookStart, this starts a single side and without the delay. The R and L pairs exist as
// separate methods because the registered names carry no Side argument.
void TwoHookPlayer::hookMoveStartR() { Cycle::loop(*this, Side::R); }

void TwoHookPlayer::hookMoveStartL() { Cycle::loop(*this, Side::L); }

void TwoHookPlayer::hookStopR(GameObject& hookableObj) { Cycle::hookStop(*this, Side::R, hookableObj); }

void TwoHookPlayer::hookStopL(GameObject& hookableObj) { Cycle::hookStop(*this, Side::L, hookableObj); }

GameObject* TwoHookPlayer::createSelectedVoxel(Side side, GameObject& hitObj) {
    return Cycle::selectedCopy(*this, side, hitObj);
}

void TwoHookPlayer::endListR() { Cycle::endList(*this, Side::R); }

void TwoHookPlayer::endListL() { Cycle::endList(*this, Side::L); }

float TwoHookPlayer::voxelMachineSpeed(Side side) const { return Mech::reelSpeed(*this, hookOf(side)); }

void TwoHookPlayer::goMachine(engine::MaterialPtr mat, Vec3 pos, Quat rot) {
    Mech::goMachine(*this, std::move(mat), pos, rot, false, backLevelCount);
}

// Not a coroutine itself: it passes on the routine that Mech returns, for the caller to start.
engine::Routine TwoHookPlayer::objectToMachine(Ref<GameObject> voxel, float time, float dif) {
    return Mech::toBelt(*this, std::move(voxel), time, dif);
}

engine::Routine TwoHookPlayer::objectToBackMachine(Ref<GameObject> voxel, float time, Vec3 offset) {
    return Mech::toBackPoint(*this, std::move(voxel), time, offset);
}

// The block serves as the template for the debris and its path goes into the event, so it must
// stay alive until both are done and is destroyed last. Without a back point the burst takes place
// at the world origin.
void TwoHookPlayer::backBurst(GameObject& voxel) {
    const Vec3 at = backPoint ? backPoint->position() : Vec3(0.0f);
    if (dustParticle) scene().instantiate(*dustParticle, at, engine::identityRotation(), backPoint.get());
    for (int i = 0; i < kDebrisCount; ++i) {
        // The debris stay under lineParent for the rest of the level.
        GameObject* d = scene().instantiate(voxel, at, engine::identityRotation(), lineParent.get());
        d->setLayer(kDebrisLayer);
        // A copy brings the block's collider with it; with the trigger flag off the debris are
        // solid and can bounce off things instead of passing through.
        if (auto* box = d->getComponent<engine::BoxCollider>()) box->setIsTrigger(false);
        // Draws in a fixed order: scale, push x, y, z, spin x, y, z.
        d->setLocalScale(Vec3(1.0f) * engine::Rand::range(0.3f, 0.5f));
        auto* body = d->addComponent<engine::Rigidbody>();
        // C++ leaves the order in which call arguments are evaluated open, so drawing inside the
        // Vec3 call could assign the same random numbers to other components. Named values fix the
        // order.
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

// Switches arms and heads to the look of one stage. The order is hide, bring home, place, then
// show, so the old and the new look are not left visible together. The index and both holders are
// tested before the first change, so a bad index leaves the current stage as it was.
void TwoHookPlayer::HookEvo(int32_t index) {
    GameObject* models = hookParent.get();
    GameObject* holder = activeHook.get();
    // A negative index becomes a huge size_t here (-1 turns into the largest value), so the single
    // upper bound test below rejects it too.
    const auto k = static_cast<size_t>(index);
    if (!models || k >= models->childCount() || !holder) return;
    for (const auto& c : models->children()) c->SetActive(false);
    // Both heads go home, a head out on a throw included; its flight goes on from there. They keep
    // their world pose (and with it their size under a scaled holder); the home place is set below.
    if (right.ropeHook) right.ropeHook->setParent(holder, true);
    if (left.ropeHook) left.ropeHook->setParent(holder, true);
    // The heads that are set hang under the holder by now, in whatever order they were attached.
    // The loops over its first two children treat both alike, so it does not matter which of them
    // is the right one.
    const size_t heads = std::min<size_t>(holder->childCount(), 2);
    for (size_t i = 0; i < heads; ++i) {
        GameObject* head = holder->child(i);
        for (size_t look = 0; look < std::min(head->childCount(), kStages); ++look) head->child(look)->SetActive(false);
    }
    // Only position and rotation are reset to the home pose; the scale stays as the change of
    // parent left it.
    if (right.ropeHook) {
        right.ropeHook->setLocalPosition(kHomeR);
        right.ropeHook->setLocalRotation(engine::identityRotation());
    }
    if (left.ropeHook) {
        left.ropeHook->setLocalPosition(kHomeL);
        left.ropeHook->setLocalRotation(engine::identityRotation());
    }
    GameObject* model = models->child(k);
    // The arm references have to move to the new model, otherwise later throws would drive the
    // animators of a hidden one.
    if (model->childCount() > kLeftArmChild) {
        right.arm = model->child(kRightArmChild)->getComponent<engine::Animator>();
        left.arm = model->child(kLeftArmChild)->getComponent<engine::Animator>();
    }
    // Stage and look share one number: stage 2 shows child 2 of each head. A head with fewer
    // children would end up with no look showing, which is why validate asks for three.
    for (size_t i = 0; i < heads; ++i) {
        GameObject* head = holder->child(i);
        if (k < head->childCount()) head->child(k)->SetActive(true);
    }
    model->SetActive(true);
    holder->SetActive(true);
    // The smoke gets no parent, so it stays where it appeared while the thrower moves on.
    if (smokeExplosion)
        scene().instantiate(*smokeExplosion, holder->position() + kStageSmokeLift, engine::identityRotation(), nullptr);
    // This animator sits on the thrower itself and is not one of the two arm animators picked
    // above.
    if (auto* a = gameObject().getComponent<engine::Animator>()) a->SetTrigger("pop");
}

// ---------------------------------------------------------------- the finish pose

void TwoHookPlayer::explosion() { Mech::finishPose(*this, "activeHook has no child with a child; no pose", false); }
