#pragma once
// The single-hook thrower: the hand on the runner that throws its hook on a physics rope at whatever
// lies straight ahead, by itself, every 2/rate seconds while the level is played.
//
// The throw cycle, flights, grab and haul are thrower::HookCycle (game/hook/HookCycle.h) over the one
// HookState `hook`; gates, stages, the finish pose and the belt are thrower::Mechanism. Exactly one
// throw is in progress at a time, so the flight timers and attackMoveSpeed are never shared.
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

class Player : public engine::Component {
public:
    static Player* GetInstance() { return instance; }
    static void registerType();
    // Problems of the thrower's level data, as (field, message); an empty field means the thrower as a whole.
    static std::vector<std::pair<std::string, std::string>> validate(const Player& p);

    // ---- level data
    // The hook: the active stage's arm, rope segments' head and physics rope (switched with the
    // stage), the head's rest point, the cluster holder; and the throw's, grab's and haul's state.
    // Levels name these fields "arm", "ropeHook", "startPointHook", "hookEnd", "rope",
    // "selectHookableList", "ConntectNumber", "circleControl" and "machineIndex".
    thrower::HookState hook;
    engine::Ref<engine::GameObject> hookRopeParent;       // active stage's rope segments (children, in order)
    engine::Ref<engine::GameObject> ropeParent;           // one rope object per stage
    engine::Ref<engine::GameObject> TinySparklePartical;  // template: sparkle at every popped block
    engine::LayerMask hookableLayer;                      // target ray and the grab's probes
    engine::LayerMask hookableParentLayer;                // mode ray: the objects that stand for whole block structures
    engine::Ref<engine::Collider> HookEntry1;             // extra colliders of the hanging cluster
    engine::Ref<engine::Collider> HookEntry2;
    engine::Ref<engine::GameObject> voxelTemplate;        // template: a block laid on the belt
    engine::Ref<engine::GameObject> selectVoxelTemplate;  // template: the copy that replaces a grabbed block
    engine::Ref<engine::GameObject> smokeExplosion;       // templates of effects
    engine::Ref<engine::GameObject> DoorSplash;
    engine::Ref<engine::GameObject> doorParticleGreen;
    engine::Ref<engine::GameObject> doorParticleRed;

    // Hook stats: range (world units), rate (throws per 2 s of waiting), power (grab size, cube damage).
    float targetLenght = 5.0f;
    float attackSpeed = 1.0f;
    int32_t attackPower = 10;

    bool backMachine = false;  // throw-back level: blocks go to backPoint instead of the belt
    engine::Ref<engine::GameObject> backPoint;
    engine::Ref<engine::GameObject> backGo;  // switched on at creation in throw-back levels
    engine::Ref<engine::GameObject> dustParticle;
    engine::Ref<engine::GameObject> twoHookPlayer;  // the two-hook thrower's object


    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // The thrower walks into a gate ("door"), an open bonus door ("boilerDoor") or the double-hook
    // pickup ("doubleHook"); other tags change nothing.
    void OnTriggerEnter(engine::Collider& other) override;

    // Starts the throw cycle (entering Playing).
    void hookMoveStart();

    // ---- the shop's setters: an absolute value, then the hook stage and the tier bar are recomputed
    void IncrementealRate(float x);
    void IncrementalRange(float x);
    void IncrementalPower(int32_t x);

    // ---- the finish: freezes the arm and eases the hand off by a fixed offset while the stage tilts
    void finalDead();

    // ---- the grab
    // The hook has reached `hookableObj`: select its connected same-coloured blocks and pop them.
    void hookStop(engine::GameObject& hookableObj);
    // Replaces one block by a selected copy (made under the block structure) and returns the copy.
    engine::GameObject* createSelectedVoxel(engine::GameObject& hitObj);
    // The flood fill from one selected copy; runs to its end within the call.
    void selectHookableObjectTest(engine::GameObject& hookableObj);
    // Pops the copies one per physics step, in fill order.
    engine::Routine popUpSelectCube();

    // ---- the haul
    // The last copy of the grab has popped: hang the cluster and fly back.
    void endList();
    // Hangs the copies as one bone chain under hookEnd.
    void complateArray();
    // Reels the cluster in and hands every copy to the belt; then the next throw cycle.
    engine::Routine voxelInMachine();
    // Reeling speed in units per second.
    float voxelMachineSpeed() const;
    // Makes one belt block at a handed-over copy's pose and starts its flight onto the belt.
    void goMachine(engine::MaterialPtr mat, engine::Vec3 pos, engine::Quat rot);
    engine::Routine objectToMachine(engine::Ref<engine::GameObject> voxel, float time, float dif);
    // Throw-back levels: flies a belt block to backPoint (+ offset), where it bursts into debris.
    engine::Routine objectToBackMachine(engine::Ref<engine::GameObject> voxel, float time, engine::Vec3 offset);

private:
    friend struct PlayerInspector;  // read access to the runtime state for tests
    friend struct thrower::Mechanism<Player>;
    friend struct thrower::HookCycle<Player>;
    static constexpr const char* kTypeName = "Player";

    // ---- hook stages: switches the stage models, the active arm, head and rope to stage `index`
    void HookEvo(int32_t index);

    // ---- the one hook, as the mechanism sees it (see HookMechanism.h)
    enum class Side { Only };
    static constexpr bool kHangsEmptyGrab = true;        // complateArray on an empty grab still hangs
    static constexpr bool kHaulClearsLineParent = true;  // the haul's end clears the effects under lineParent
    thrower::HookState& hookOf(Side) { return hook; }
    const thrower::HookState& hookOf(Side) const { return hook; }
    static const char* hookName(Side) { return nullptr; }
    static bool clearsDump(Side) { return true; }
    static bool popsRight(Side) { return false; }
    static const engine::Vec3* probesOf(Side);
    engine::GameObject* segmentsOf(Side) const { return hookRopeParent.get(); }
    const thrower::ObjectList& otherList(Side) const;
    engine::Vec3 throwDirection(Side) const;
    engine::Vec3 aimAt(Side, engine::Vec3 origin, engine::Vec3 p0, float along, float z) const;
    engine::Vec3 missAt(Side, engine::Vec3 origin, engine::Vec3 p0, float range) const;

    void doubleHookContact(engine::GameObject& pickup);
    // At the pickup: the copies of the current grab that are not on the belt yet (popping, hanging or
    // reeling in) go to it now, and the cluster is cleared; a switched-off thrower would never haul them.
    void handOverGrab();

    // ---- throw-back debris
    void backBurst(engine::GameObject& voxel);
    engine::Routine waitDestroy(engine::Ref<engine::GameObject> voxel);
    engine::Routine downScale(engine::Ref<engine::GameObject> voxel, float time);

    static Player* instance;

    engine::Ref<engine::GameObject> Machine;
    engine::Ref<engine::GameObject> MachineParent;
    engine::Ref<engine::GameObject> dump;
    engine::Ref<engine::GameObject> lineParent;
    engine::Ref<engine::GameObject> hookParent;
    engine::Ref<engine::GameObject> activeHook;
    int32_t activeHookInt = 0;
    engine::Ref<engine::Collider> road;
    engine::Vec3 midModePosition{0.0f};
    engine::Vec3 playModePosition{0.0f};
    engine::RaycastHit controlHit;
    float attackMoveSpeed = 1.0f;
    int32_t backCounter = 0;
    float time = 0.0f;  // timer of the finish pose
};
