#pragma once
// The two-hook thrower: a right and a left arm on the runner, each throwing its own hook on its own
// rope. It runs the single thrower's throw cycle once per hook: the right loop starts at once, the
// left one 0.2 s later, and the throw rays slant sideways by attackAngle (right +, left -).
//
// Each hook runs thrower::HookCycle (game/hook/HookCycle.h) over its own HookState; gates, stages,
// the finish pose and the belt are thrower::Mechanism, as for the single thrower.
// The two chains run side by side and meet only in what both hooks share: the three stats,
// attackMoveSpeed (the latest throw of either hook sets it for every flight under way), the belt,
// the throw-back counter and the block structures. No block enters both hooks' grabs: a grabbed
// block leaves the probed layers at once, and each selection skips the copies of both lists.
//
// The right and left twins of an operation are one operation that takes the Side; the public twins
// (hookStopR / hookStopL, endListR / endListL, hookMoveStartR / ..L) keep their own names.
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
    engine::Ref<engine::GameObject> hookRopeParent;       // rope segments (children, in order); right hook only
    engine::Ref<engine::GameObject> TinySparklePartical;  // template: sparkle at every popped block
    engine::LayerMask hookableLayer;                      // both throw rays and the grab's probes
    engine::LayerMask hookableParentLayer;                // mode ray: the objects that stand for whole block structures
    engine::Ref<engine::Collider> HookEntry1;             // extra colliders of both hanging clusters
    engine::Ref<engine::Collider> HookEntry2;
    engine::Ref<engine::GameObject> voxelTemplate;        // template: a block laid on the belt
    engine::Ref<engine::GameObject> selectVoxelTemplate;  // template: the copy that replaces a grabbed block
    engine::Ref<engine::GameObject> smokeExplosion;       // templates of effects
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
    float attackAngle = 0.2f;     // sideways slope of the throw rays (x per unit of z)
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
    void hookMoveStartR();
    void hookMoveStartL();

    // ---- the shop's setters: an absolute value, then the hook stage and the tier bar are recomputed
    void IncrementealRate(float x);
    void IncrementalRange(float x);
    void IncrementalPower(int32_t x);

    // The single thrower's finish pose on activeHook; nothing in the game calls it.
    void explosion();

    // ---- the grab: the hook has reached `hookableObj`; select its connected same-coloured blocks and pop them
    void hookStopR(engine::GameObject& hookableObj);
    void hookStopL(engine::GameObject& hookableObj);
    // Replaces one block by a selected copy (made under the block structure of `side`'s grab).
    engine::GameObject* createSelectedVoxel(Side side, engine::GameObject& hitObj);

    // ---- the haul: the last copy of that hook's grab has popped; hang the cluster and fly back
    void endListR();
    void endListL();
    // Reeling speed of `side`'s haul, in units per second.
    float voxelMachineSpeed(Side side) const;
    // Makes one belt block at a handed-over copy's pose and starts its flight (belt or back point).
    void goMachine(engine::MaterialPtr mat, engine::Vec3 pos, engine::Quat rot);
    engine::Routine objectToMachine(engine::Ref<engine::GameObject> voxel, float time, float dif);
    engine::Routine objectToBackMachine(engine::Ref<engine::GameObject> voxel, float time, engine::Vec3 offset);

private:
    friend struct TwoHookPlayerInspector;  // read access to the runtime state for tests
    friend struct thrower::Mechanism<TwoHookPlayer>;
    friend struct thrower::HookCycle<TwoHookPlayer>;
    static constexpr const char* kTypeName = "TwoHookPlayer";

    // ---- the two hooks, as the mechanism sees them (see HookMechanism.h)
    static constexpr bool kHangsEmptyGrab = false;        // an empty grab hangs nothing
    static constexpr bool kHaulClearsLineParent = false;  // the debris stay under lineParent
    thrower::HookState& hookOf(Side side) { return side == Side::R ? right : left; }
    const thrower::HookState& hookOf(Side side) const { return side == Side::R ? right : left; }
    static Side other(Side side) { return side == Side::R ? Side::L : Side::R; }
    static float slant(Side side) { return side == Side::R ? 1.0f : -1.0f; }  // the side of the slant
    static const char* hookName(Side side) { return side == Side::R ? "R" : "L"; }
    // Both hooks' sparkles lie under dump; the right loop alone clears them.
    static bool clearsDump(Side side) { return side == Side::R; }
    // The right flag routes the last pop's hand-back to endListR, a clear one to endListL.
    static bool popsRight(Side side) { return side == Side::R; }
    static const engine::Vec3* probesOf(Side side);
    // The right hook carries the rope segments.
    engine::GameObject* segmentsOf(Side side) const { return side == Side::R ? hookRopeParent.get() : nullptr; }
    const ObjectList& otherList(Side side) const { return hookOf(other(side)).selectHookableList; }
    engine::Vec3 throwDirection(Side side) const;
    engine::Vec3 aimAt(Side side, engine::Vec3 origin, engine::Vec3 p0, float along, float z) const;
    engine::Vec3 missAt(Side side, engine::Vec3 origin, engine::Vec3 p0, float range) const;

    // The left loop's start, 0.2 s after the right one's.
    engine::Routine waitHook2();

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
    int32_t backCounter = 0;       // throw-back blocks since the last power bonus, both hooks together
    float time = 0.0f;             // timer of the finish pose
};
