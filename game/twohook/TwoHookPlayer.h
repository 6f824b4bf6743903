#pragma once
// The two-hook thrower: a right and a left arm on the runner, each throwing its own hook on its own
// rope. It runs the single thrower's throw cycle once per hook: the right loop starts at once, the
// left one 0.2 s later, and the throw rays slant sideways by attackAngle (right +, left -).
//
// Each throw of one hook is one chain of timed routines, each advancing once per physics step:
//   miss:   NullAttackForward  -> NullAttackBack -> waitAttack
//   gate:   DoorAttackForward  -> NullAttackBack -> waitAttack
//   cube:   finalAttackForward -> NullAttackBack -> waitAttack
//   block:  VoxelAttackForward -> hookStop (grab, pops) -> endList -> VoxelAttackBack
//           -> voxelInMachine (haul) -> waitAttack
//           (or NullAttackBack when the other hook's grab took the block in the meantime)
// The two chains run side by side and meet only in what both hooks share: the three stats,
// attackMoveSpeed (the latest throw of either hook sets it for every flight under way), the belt,
// the throw-back counter and the block structures. No block enters both hooks' grabs: a grabbed
// block leaves the probed layers at once, and each selection skips the copies of both lists.
//
// The right and left twins of an operation (AttackStartR / AttackStartL, NullAttackForwardR /
// NullAttackForwardL, selectHookableObjectTestR / ..L, voxelInMachineR / ..L, and so on) are one
// operation that takes the Side; the public twins and the loop starts keep their own names.
//
// Each hook's fields live in its own thrower::HookState (`right`, `left`). Their level-file names
// follow one rule with two exceptions: every left-hook field ends in L, every right-hook field in R
// except ConntectNumber and machineIndex, which carry no suffix.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/rig/Rope.h"
#include "game/hook/HookState.h"

class TwoHookPlayer : public engine::Component {
public:
    using ObjectList = thrower::ObjectList;
    enum class Side { R, L };

    static TwoHookPlayer* GetInstance() { return instance; }
    static void registerType();
    // Problems of the thrower's level data, as (field, message); an empty field means the thrower as a whole.
    static std::vector<std::pair<std::string, std::string>> validate(const TwoHookPlayer& p);

    // ---- level data
    // The two hooks: arm, head, rest point, cluster holder and rope of each, and the state of its
    // throw, grab and haul. Levels name the right hook's fields "armR", "ropeHookR",
    // "startPointHookR", "hookEndR", "ropeR", "selectHookableListR", "ConntectNumber",
    // "circleControlR", "machineIndex", and the left hook's the same with L ("ConntectNumberL",
    // "machineIndexL").
    thrower::HookState right;
    thrower::HookState left;
    engine::Ref<engine::GameObject> hookRopeParent;  // rope segments (children, in order); right hook only
    engine::Ref<engine::GameObject> TinySparklePartical;  // template: sparkle at every popped block
    engine::LayerMask hookableLayer;        // both throw rays and the grab's probes
    engine::LayerMask hookableParentLayer;  // mode ray: the objects that stand for whole block structures
    engine::Ref<engine::Collider> HookEntry1;  // extra colliders of both hanging clusters
    engine::Ref<engine::Collider> HookEntry2;
    engine::Ref<engine::GameObject> voxelTemplate;        // template: a block laid on the belt
    engine::Ref<engine::GameObject> selectVoxelTemplate;  // template: the copy that replaces a grabbed block
    engine::Ref<engine::GameObject> smokeExplosion;  // templates of effects
    engine::Ref<engine::GameObject> DoorSplash;
    engine::Ref<engine::GameObject> doorParticleGreen;
    engine::Ref<engine::GameObject> doorParticleRed;

    // Hook stats of both hooks: range (world units), rate (throws per 2 s of waiting), power (grab size,
    // cube damage).
    float targetLenght = 5.0f;
    float attackSpeed = 1.0f;
    int32_t attackPower = 10;

    // Holder under which both heads rest between throws; its first and second child each hold one look
    // per stage (child k = stage k).
    engine::Ref<engine::GameObject> activeHook;
    bool backMachine = false;  // throw-back level: blocks go to backPoint instead of the belt
    engine::Ref<engine::GameObject> backPoint;
    engine::Ref<engine::GameObject> backGo;  // switched on at creation in throw-back levels
    engine::Ref<engine::GameObject> dustParticle;
    float attackAngle = 0.2f;  // sideways slope of the throw rays (x per unit of z)
    int32_t backLevelCount = 60;  // throw-back blocks, both hooks together, per +1 power: one more than this

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // The thrower walks into a gate ("door") or an open bonus door ("boilerDoor"); anything else,
    // the double-hook pickup among it, changes nothing.
    void OnTriggerEnter(engine::Collider& other) override;

    // Starts the right throw loop now and the left one 0.2 s later (entering Playing, or the pickup).
    void hookStart();
    // One loop with no offset; for level data to bind.
    void hookMoveStartR() { StartCoroutine(waitAttackR()); }
    void hookMoveStartL() { StartCoroutine(waitAttackL()); }

    // ---- the shop's setters: an absolute value, then the hook stage and the tier bar are recomputed
    void IncrementealRate(float x);
    void IncrementalRange(float x);
    void IncrementalPower(int32_t x);

    // The single thrower's finish pose on activeHook; nothing in the game calls it.
    void explosion();

    // ---- the grab: the hook has reached `hookableObj`; select its connected same-coloured blocks and pop them
    void hookStopR(engine::GameObject& hookableObj) { hookStop(Side::R, hookableObj); }
    void hookStopL(engine::GameObject& hookableObj) { hookStop(Side::L, hookableObj); }
    // Replaces one block by a selected copy (made under the block structure of `side`'s grab).
    engine::GameObject* createSelectedVoxel(Side side, engine::GameObject& hitObj);

    // ---- the haul: the last copy of that hook's grab has popped; hang the cluster and fly back
    void endListR() { endList(Side::R); }
    void endListL() { endList(Side::L); }
    // Reeling speed of `side`'s haul, in units per second.
    float voxelMachineSpeed(Side side) const;
    // Makes one belt block at a handed-over copy's pose and starts its flight (belt or back point).
    void goMachine(engine::MaterialPtr mat, engine::Vec3 pos, engine::Quat rot);
    engine::Routine objectToMachine(engine::Ref<engine::GameObject> voxel, float time, float dif);
    engine::Routine objectToBackMachine(engine::Ref<engine::GameObject> voxel, float time, engine::Vec3 offset);

private:
    friend struct TwoHookPlayerInspector;  // read access to the runtime state for tests
    friend struct thrower::Mechanism<TwoHookPlayer>;
    static constexpr const char* kTypeName = "TwoHookPlayer";

    enum class Flight { NullForward, DoorForward, VoxelForward, FinalForward, NullBack, VoxelBack };

    // One hook's share of the fields: the named twins of `side`, and the other hook's list.
    thrower::HookState& hook(Side side) { return side == Side::R ? right : left; }
    const thrower::HookState& hook(Side side) const { return side == Side::R ? right : left; }
    static Side other(Side side) { return side == Side::R ? Side::L : Side::R; }
    static float slant(Side side) { return side == Side::R ? 1.0f : -1.0f; }  // the side of the slant
    static const char* nameOf(Side side) { return side == Side::R ? "R" : "L"; }  // for the event list

    // ---- throw cycle
    engine::Routine waitHook2();
    engine::Routine waitAttackR() { return waitAttack(Side::R); }
    engine::Routine waitAttackL() { return waitAttack(Side::L); }
    engine::Routine waitAttack(Side side);
    void AttackStart(Side side);
    void ropeLoosen(Side side);
    void ropeSquezze(Side side);
    void dumpClear();

    // ---- flights (one routine per kind; `side` picks the hook's twins)
    engine::Routine NullAttackForward(Side side, engine::Vec3 target);
    engine::Routine DoorAttackForward(Side side, engine::Vec3 target, engine::Ref<engine::GameObject> door);
    engine::Routine VoxelAttackForward(Side side, engine::Vec3 target, engine::Ref<engine::GameObject> voxel);
    engine::Routine finalAttackForward(Side side, engine::Vec3 target, engine::Ref<engine::GameObject> finalCube);
    engine::Routine NullAttackBack(Side side);
    engine::Routine VoxelAttackBack(Side side);
    void lookHook(Side side);
    void halfLookHook(Side side);

    float& flightTimer(thrower::HookState& h, Flight f);
    // One moving step of a flight toward `target`: head, rope segments (right hook), look.
    void flightStep(Side side, Flight f, engine::Vec3 target);
    // A forward flight's arrival: timer back to 0, head on the target, segments on the outward look
    // (right hook), the flight's look, the taut rope.
    void arrive(Side side, Flight f, engine::Vec3 target);
    // Snaps every rope segment to the outward (true) or the rest (false) look.
    void snapSegments(bool outward);
    // A back flight's end: head on its rest point under activeHook, segments at rest (right hook).
    void restHook(Side side);
    float aimSpeed(const engine::GameObject& target, engine::Vec3 origin) const;
    void destroyChildren(engine::GameObject* parent);

    // ---- the grab
    void hookStop(Side side, engine::GameObject& hookableObj);
    // The flood fill from one selected copy; runs to its end within the call.
    void selectHookableObjectTest(Side side, engine::GameObject& hookableObj);
    // Pops the copies one per physics step, in fill order.
    engine::Routine popUpSelectCube(Side side);

    // ---- the haul
    void endList(Side side);
    // Hangs the copies as one bone chain under the hook's holder.
    void complateArray(Side side);
    // Reels the cluster in and hands every copy over; then the hook's next wait.
    engine::Routine voxelInMachine(Side side);
    void backBurst(engine::GameObject& voxel);

    // ---- hook stages: switches the arm models, both heads' looks and the arms to stage `index`
    void HookEvo(int32_t index);

    static TwoHookPlayer* instance;

    engine::Ref<engine::GameObject> MachineParent;
    engine::Ref<engine::GameObject> dump;
    engine::Ref<engine::GameObject> lineParent;
    engine::Ref<engine::GameObject> hookParent;
    engine::Ref<engine::GameObject> Machine;
    engine::Ref<engine::Collider> road;
    int32_t activeHookInt = 0;
    engine::Vec3 midModePosition{0.0f};
    engine::Vec3 playModePosition{0.0f};
    engine::RaycastHit controlHit;
    float attackMoveSpeed = 1.0f;  // one factor for both hooks: the latest throw of either sets it
    int32_t backCounter = 0;  // throw-back blocks since the last power bonus, both hooks together
    float time = 0.0f;        // timer of the finish pose
};
