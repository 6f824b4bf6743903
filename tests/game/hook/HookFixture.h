#pragma once
// A level in miniature for the hook thrower, built in code: the state machine, the runner with its
// speed modes, the objects the thrower looks up by tag (dump, lineParent, road, machine), the thrower
// with three hook stages (arm, rope segments, hook head with its tip), the ropes, the hook-end holder
// with soft-body bones and hookEndPos, the templates; the test's services from testsupport::GameServices.
//
// One frame of 0.02 s real time holds exactly one physics step, so a test counts steps in frames.
// Blocks are 0.5-unit cubes on a 0.5-unit grid: the grab's 0.3-unit rays reach the face of a direct
// neighbour (0.25 away) and its 0.4-unit spheres reach direct and diagonal neighbours (0.25, 0.35).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneRender.h"
#include "engine/rig/RigComponents.h"
#include "engine/rig/Rope.h"
#include "engine/rig/SoftBones.h"
#include "engine/ui/Widgets.h"
#include "game/GameEvents.h"
#include "game/GameRegistry.h"
#include "game/hook/HookCycle.h"
#include "game/hook/Player.h"
#include "game/hook/hookEndPos.h"
#include "game/hook/hookableObj.h"
#include "game/hook/popHookable.h"
#include "game/runner/PlayerMovement.h"
#include "game/state/GameManager.h"
#include "game/track/machineAnim.h"
#include "tests/support/GameServices.h"

// Read and call access to the thrower's runtime state.
struct PlayerInspector {
    Player& p;
    void AttackStart() { thrower::HookCycle<Player>::attackStart(p, Player::Side::Only); }
    void dumpClear() { thrower::destroyChildren(p.scene(), p.dump.get()); }
    float attackMoveSpeed() const { return p.attackMoveSpeed; }
    float nullAttackTime() const { return p.hook.nullAttackTime; }
    float nullAttackBackTime() const { return p.hook.nullAttackBackTime; }
    float voxelAttackTime() const { return p.hook.voxelAttackTime; }
    float voxelAttackBackTime() const { return p.hook.voxelAttackBackTime; }
    engine::GameObject* hookParent() const { return p.hookParent.get(); }
    engine::GameObject* activeHook() const { return p.activeHook.get(); }
    engine::GameObject* dump() const { return p.dump.get(); }
    engine::GameObject* Machine() const { return p.Machine.get(); }
    engine::GameObject* MachineParent() const { return p.MachineParent.get(); }
    engine::Collider* road() const { return p.road.get(); }
    engine::GameObject* selectFirstObject() const { return p.hook.selectFirstObject.get(); }
    engine::GameObject* activeHookableParent() const { return p.hook.activeHookableParent.get(); }
    const std::vector<engine::Ref<engine::GameObject>>& machineList() const { return p.hook.machineList; }
    engine::Vec3 midModePosition() const { return p.midModePosition; }
    engine::Vec3 playModePosition() const { return p.playModePosition; }
    int32_t activeHookInt() const { return p.activeHookInt; }
    int32_t backCounter() const { return p.backCounter; }
    float poseTime() const { return p.time; }
};

namespace hooktest {

inline constexpr double kStepFrame = 0.02;  // real seconds: one physics step per frame
inline constexpr int32_t kBlockLayer = 9;
inline constexpr int32_t kStructureLayer = 10;
inline constexpr int32_t kRoadLayer = 8;
inline constexpr float kBlock = 0.5f;  // block edge and grid spacing

inline void registerAll() {
    static const bool once = [] {
        engine::registerPhysicsComponents();
        engine::registerRigComponents();
        engine::registerAnimComponents();
        engine::registerRenderComponents();
        engine::ui::registerUiComponents();
        registerGameComponents();
        return true;
    }();
    (void)once;
}

// World positions composed through scaled parents carry rounding of a few ulps.
inline void expectNear(engine::Vec3 a, engine::Vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class HookFixture : public ::testing::Test, protected testsupport::GameServices {
protected:
    HookFixture() {
        registerAll();
        engine::Scene& s = runtime.setScene(std::make_unique<engine::Scene>("hook"));

        manager = s.createObject("GameManager")->addComponent<GameManager>();
        s.createObject("Final")->setTag("final");
        s.createObject("Dump")->setTag("dump");
        lineParent = s.createObject("LineParent");
        lineParent->setTag("lineParent");

        roadObject = s.createObject("Road");
        roadObject->setTag("road");
        roadObject->setLayer(kRoadLayer);
        roadObject->setPosition({0.0f, -0.5f, 50.0f});
        roadBox = roadObject->addComponent<engine::BoxCollider>();
        roadBox->setSize({6.0f, 1.0f, 120.0f});

        // The conveyor beside the track, on the world's axes so belt positions come out exact.
        machineParent = s.createObject("MachineParent");
        machine = s.createObject("Machine", machineParent);
        machine->setTag("machine");
        machine->setPosition({2.0f, 0.5f, 0.0f});
        machine->addComponent<engine::MeshRenderer>()->setSharedMaterial(engine::makeMaterial("belt"));
        belt = machine->addComponent<machineAnim>();

        runner = s.createObject("Runner");
        movement = runner->addComponent<PlayerMovement>();
        movement->camTarget = s.createObject("CamTarget");

        makeTemplates(s);
        makeThrower(s);
        frames(1);  // first frame: the state machine settles on WaitToTap, the runner starts its play ramp
    }

    void makeTemplates(engine::Scene& s) {
        auto copy = std::make_unique<engine::GameObject>("SelectedCopy");
        copy->addComponent<popHookable>();
        copy->addComponent<engine::MeshRenderer>()->setSharedMaterial(engine::makeMaterial("copy"));
        auto* box = copy->addComponent<engine::BoxCollider>();
        box->setSize(engine::Vec3(kBlock));
        box->setIsTrigger(true);
        s.addTemplate("SelectedCopy", std::move(copy));

        auto beltBlock = std::make_unique<engine::GameObject>("BeltBlock");
        beltBlock->setTag("voxel");
        beltBlock->addComponent<engine::MeshRenderer>();
        beltBlock->addComponent<engine::BoxCollider>()->setSize(engine::Vec3(kBlock));
        beltBlock->addComponent<hookableObj>();
        s.addTemplate("BeltBlock", std::move(beltBlock));

        s.addTemplate("Sparkle", std::make_unique<engine::GameObject>("Sparkle"));
        s.addTemplate("Splash", std::make_unique<engine::GameObject>("Splash"));
    }

    // The thrower at the origin. It stands still (it is not under the runner), so positions stay exact.
    void makeThrower(engine::Scene& s) {
        thrower = s.createObject("Thrower");
        thrower->SetActive(false);  // its components wake once the hierarchy below it exists
        engine::GameObject* hookParentObj = s.createObject("HookParent", thrower);
        ropeParent = s.createObject("RopeParent");
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k);
            engine::GameObject* stage = s.createObject("Stage" + n, hookParentObj);
            engine::GameObject* armObj = s.createObject("Arm" + n, stage);
            armObj->addComponent<engine::Animator>();
            engine::GameObject* hand = s.createObject("Hand" + n, armObj);
            hand->setPosition({0.0f, 1.0f, 0.3f});
            engine::GameObject* segs = s.createObject("Segments" + n, stage);
            for (int i = 0; i < 3; ++i) {
                engine::GameObject* seg = s.createObject("Segment" + std::to_string(i), segs);
                seg->addComponent<engine::MeshRenderer>()->setSharedMaterial(engine::makeMaterial("rope"));
            }
            s.createObject("Unused" + n, stage);
            engine::GameObject* head = s.createObject("Head" + n, stage);
            head->setPosition({0.0f, 1.0f, 0.5f});
            engine::GameObject* tip = s.createObject("Tip" + n, head);
            tip->setLocalPosition({0.0f, 0.0f, 0.1f});
            engine::GameObject* ropeObj = s.createObject("Rope" + n, ropeParent);
            auto* r = ropeObj->addComponent<engine::Rope>();
            r->startObject = hand;
            r->endObject = head;
            if (k > 0) {
                stage->SetActive(false);
                ropeObj->SetActive(false);
            } else {
                stages0 = {stage, armObj, segs, head, tip};
                rope = r;
            }
        }
        startPoint = s.createObject("StartPointHook", thrower);
        startPoint->setPosition({0.0f, 1.0f, 0.5f});

        hookEnd = s.createObject("HookEnd");
        bones = hookEnd->addComponent<engine::SoftBones>();
        bones->setEnabled(false);
        follow = hookEnd->addComponent<hookEndPos>();
        follow->hookEndPoint = stages0.tip;
        entry1 = s.createObject("HookEntry1", stages0.head)->addComponent<engine::SphereCollider>();
        entry2 = s.createObject("HookEntry2", stages0.head)->addComponent<engine::SphereCollider>();

        player = thrower->addComponent<Player>();
        player->hook.arm = stages0.arm->getComponent<engine::Animator>();
        player->hookRopeParent = stages0.segments;
        player->hook.ropeHook = stages0.head;
        player->ropeParent = ropeParent;
        player->hook.startPointHook = startPoint;
        player->hook.hookEnd = hookEnd;
        player->TinySparklePartical = s.findTemplate("Sparkle");
        player->DoorSplash = s.findTemplate("Splash");
        player->hookableLayer = engine::LayerMask::of(kBlockLayer);
        player->hookableParentLayer = engine::LayerMask::of(kStructureLayer);
        player->HookEntry1 = entry1;
        player->HookEntry2 = entry2;
        player->voxelTemplate = s.findTemplate("BeltBlock");
        player->selectVoxelTemplate = s.findTemplate("SelectedCopy");
        player->hook.rope = rope;
        thrower->SetActive(true);
    }

    void frames(int n, double dt = kStepFrame) {
        for (int i = 0; i < n; ++i) runtime.frame(dt);
    }
    void play() { manager->state = GameManager::State::Playing; }
    engine::Scene& scene() { return runtime.scene(); }
    PlayerInspector inspect() { return PlayerInspector{*player}; }

    // A block structure: a parent object under which blocks lie.
    engine::GameObject* structure(engine::Vec3 at) {
        engine::GameObject* o = scene().createObject("Structure");
        o->setPosition(at);
        return o;
    }
    // A block of a colour at a world position, under `parent`.
    engine::GameObject* block(engine::GameObject* parent, hookableObj::Color c, engine::Vec3 at) {
        engine::GameObject* b = scene().createObject("Block", parent);
        b->SetActive(false);
        b->setTag("hookable");
        b->setLayer(kBlockLayer);
        b->setPosition(at);
        auto* h = b->addComponent<hookableObj>();
        h->color = c;
        h->black = engine::makeMaterial("mat-black");
        h->red = engine::makeMaterial("mat-red");
        h->blue = engine::makeMaterial("mat-blue");
        b->addComponent<engine::MeshRenderer>();
        b->addComponent<engine::BoxCollider>()->setSize(engine::Vec3(kBlock));
        b->SetActive(true);
        return b;
    }
    // Blocks from rows of characters: 'r' red, 'b' blue, '.' none. Row 0 is the front (smallest z);
    // column 0 lies at x = origin.x. All on the layer at height origin.y.
    std::vector<engine::GameObject*> layout(engine::GameObject* parent, engine::Vec3 origin,
                                            const std::vector<std::string>& rows) {
        std::vector<engine::GameObject*> made;
        for (size_t z = 0; z < rows.size(); ++z)
            for (size_t x = 0; x < rows[z].size(); ++x) {
                const char ch = rows[z][x];
                if (ch == '.') continue;
                const engine::Vec3 at = origin + engine::Vec3(static_cast<float>(x) * kBlock, 0.0f,
                                                              static_cast<float>(z) * kBlock);
                made.push_back(block(parent, ch == 'b' ? hookableObj::Color::blue : hookableObj::Color::red, at));
            }
        return made;
    }

    static int eventCount(const std::string& kind) {
        int n = 0;
        for (const auto& e : GameEvents::events())
            if (e.kind == kind) ++n;
        return n;
    }
    static const GameEvents::Event* lastEvent(const std::string& kind) {
        const GameEvents::Event* found = nullptr;
        for (const auto& e : GameEvents::events())
            if (e.kind == kind) found = &e;
        return found;
    }

    struct Stage {
        engine::GameObject* stage = nullptr;
        engine::GameObject* arm = nullptr;
        engine::GameObject* segments = nullptr;
        engine::GameObject* head = nullptr;
        engine::GameObject* tip = nullptr;
    };

    engine::Runtime runtime;
    GameManager* manager = nullptr;
    PlayerMovement* movement = nullptr;
    machineAnim* belt = nullptr;
    Player* player = nullptr;
    engine::GameObject* runner = nullptr;
    engine::GameObject* lineParent = nullptr;
    engine::GameObject* roadObject = nullptr;
    engine::BoxCollider* roadBox = nullptr;
    engine::GameObject* machineParent = nullptr;
    engine::GameObject* machine = nullptr;
    engine::GameObject* thrower = nullptr;
    engine::GameObject* ropeParent = nullptr;
    engine::GameObject* startPoint = nullptr;
    engine::GameObject* hookEnd = nullptr;
    engine::SoftBones* bones = nullptr;
    hookEndPos* follow = nullptr;
    engine::SphereCollider* entry1 = nullptr;
    engine::SphereCollider* entry2 = nullptr;
    engine::Rope* rope = nullptr;
    Stage stages0;
};

}  // namespace hooktest
