#pragma once
// The hook fixture's level in miniature, switched to two hooks: the single thrower is switched off and
// the two-hook switch is on, as after the double-hook pickup. The two-hook thrower stands at the
// origin with three arm models (right arm child 0, left arm child 4), the head holder with the right
// and the left head (three looks each, and a tip), two rest points on the heads' home places, the
// rope segments, two ropes, two hook-end holders, the effect templates, a "pop" animator, a trigger
// collider and an interface that holds the stage thresholds (switched off before its first frame).
//
// As in the hook fixture, one frame of 0.02 s holds exactly one physics step, and blocks are 0.5-unit
// cubes on a 0.5-unit grid at the height of the throw rays (y 0).
#include <string>
#include <vector>

#include "engine/ui/Widgets.h"
#include "game/hook/HookCycle.h"
#include "game/twohook/TwoHookPlayer.h"
#include "game/ui/InGameUI.h"
#include "tests/game/hook/HookFixture.h"

// Read and call access to the two-hook thrower's runtime state.
struct TwoHookPlayerInspector {
    using Side = TwoHookPlayer::Side;
    TwoHookPlayer& p;
    void AttackStart(Side s) { thrower::HookCycle<TwoHookPlayer>::attackStart(p, s); }
    void hookStop(Side s, engine::GameObject& block) { thrower::HookCycle<TwoHookPlayer>::hookStop(p, s, block); }
    float attackMoveSpeed() const { return p.attackMoveSpeed; }
    float nullAttackTime(Side s) const { return s == Side::R ? p.right.nullAttackTime : p.left.nullAttackTime; }
    float nullAttackBackTime(Side s) const {
        return s == Side::R ? p.right.nullAttackBackTime : p.left.nullAttackBackTime;
    }
    float voxelAttackTime(Side s) const { return s == Side::R ? p.right.voxelAttackTime : p.left.voxelAttackTime; }
    float voxelAttackBackTime(Side s) const {
        return s == Side::R ? p.right.voxelAttackBackTime : p.left.voxelAttackBackTime;
    }
    float doorAttackTime(Side s) const { return s == Side::R ? p.right.doorAttackTime : p.left.doorAttackTime; }
    int32_t activeHookInt() const { return p.activeHookInt; }
    int32_t backCounter() const { return p.backCounter; }
    engine::GameObject* hookParent() const { return p.hookParent.get(); }
    engine::GameObject* dump() const { return p.dump.get(); }
    engine::GameObject* Machine() const { return p.Machine.get(); }
    engine::GameObject* MachineParent() const { return p.MachineParent.get(); }
    engine::GameObject* lineParent() const { return p.lineParent.get(); }
    engine::Collider* road() const { return p.road.get(); }
    engine::GameObject* selectFirstObject(Side s) const {
        return (s == Side::R ? p.right.selectFirstObject : p.left.selectFirstObject).get();
    }
    engine::GameObject* activeHookableParent(Side s) const {
        return (s == Side::R ? p.right.activeHookableParent : p.left.activeHookableParent).get();
    }
    const TwoHookPlayer::ObjectList& list(Side s) const {
        return s == Side::R ? p.right.selectHookableList : p.left.selectHookableList;
    }
    int32_t connectNumber(Side s) const { return s == Side::R ? p.right.ConntectNumber : p.left.ConntectNumber; }
};

namespace twohooktest {

using hooktest::kBlock;
using hooktest::kBlockLayer;
using hooktest::kStepFrame;
using hooktest::kStructureLayer;
using Side = TwoHookPlayer::Side;

inline const char* sideName(Side s) { return s == Side::R ? "R" : "L"; }

class TwoHookFixture : public hooktest::HookFixture {
protected:
    static constexpr float kHook2 = 20.0f;
    static constexpr float kHook3 = 30.0f;
    static constexpr float kHook4 = 40.0f;
    // The heads' home places under the holder, which sits at the thrower's origin.
    inline static const engine::Vec3 kHomeR{0.2f, 0.2f, 0.25f};
    inline static const engine::Vec3 kHomeL{-0.2f, 0.2f, 0.25f};

    struct Arms {
        engine::GameObject* model = nullptr;
        engine::Animator* right = nullptr;
        engine::Animator* left = nullptr;
    };
    struct HeadParts {
        engine::GameObject* head = nullptr;
        engine::GameObject* looks[3] = {};
        engine::GameObject* tip = nullptr;
        engine::GameObject* startPoint = nullptr;
        engine::GameObject* hookEnd = nullptr;
        engine::SoftBones* bones = nullptr;
        hookEndPos* follow = nullptr;
        engine::Rope* rope = nullptr;
    };

    TwoHookFixture() {
        engine::Scene& s = scene();
        thrower->SetActive(false);  // the single thrower is done, as after the pickup
        manager->TwoHookMode = true;
        for (const char* name : {"Green", "Red", "Smoke"})
            s.addTemplate(name, std::make_unique<engine::GameObject>(name));
        makeInterface(s);
        makeTwoHooks(s);
        frames(1);
    }

    void makeInterface(engine::Scene& s) {
        engine::GameObject* uiObject = s.createObject("UI");
        ui = uiObject->addComponent<InGameUI>();
        ui->setEnabled(false);  // only the thresholds and the bar take part
        ui->Hook2 = kHook2;
        ui->Hook3 = kHook3;
        ui->Hook4 = kHook4;
        slider = s.createObject("Bar", uiObject)->addComponent<engine::ui::Slider>();
        ui->slider = slider;
    }

    void makeTwoHooks(engine::Scene& s) {
        two = s.createObject("TwoHooks");
        two->SetActive(false);  // its components wake once the hierarchy below it exists
        throwerPop = two->addComponent<engine::Animator>();
        auto* box = two->addComponent<engine::BoxCollider>();
        box->setSize({1.0f, 2.0f, 1.0f});
        box->setIsTrigger(true);

        engine::GameObject* models = s.createObject("ArmModels", two);
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k);
            Arms& a = arms[k];
            a.model = s.createObject("Model" + n, models);
            a.right = s.createObject("ArmR" + n, a.model)->addComponent<engine::Animator>();
            for (int i = 1; i <= 3; ++i) s.createObject("Part" + std::to_string(i), a.model);
            a.left = s.createObject("ArmL" + n, a.model)->addComponent<engine::Animator>();
            if (k > 0) a.model->SetActive(false);
        }
        holder = s.createObject("ActiveHook", two);
        head(s, right, "R", kHomeR);
        head(s, left, "L", kHomeL);

        segments = s.createObject("RopeSegments", two);
        for (int i = 0; i < 3; ++i)
            s.createObject("Segment" + std::to_string(i), segments)
                ->addComponent<engine::MeshRenderer>()
                ->setSharedMaterial(engine::makeMaterial("rope"));

        entry1 = right.head->addComponent<engine::SphereCollider>();
        entry2 = left.head->addComponent<engine::SphereCollider>();

        player2 = two->addComponent<TwoHookPlayer>();
        player2->right.arm = arms[0].right;
        player2->left.arm = arms[0].left;
        player2->hookRopeParent = segments;
        player2->right.ropeHook = right.head;
        player2->left.ropeHook = left.head;
        player2->right.startPointHook = right.startPoint;
        player2->left.startPointHook = left.startPoint;
        player2->right.hookEnd = right.hookEnd;
        player2->left.hookEnd = left.hookEnd;
        player2->TinySparklePartical = s.findTemplate("Sparkle");
        player2->hookableLayer = engine::LayerMask::of(kBlockLayer);
        player2->hookableParentLayer = engine::LayerMask::of(kStructureLayer);
        player2->HookEntry1 = entry1;
        player2->HookEntry2 = entry2;
        player2->voxelTemplate = s.findTemplate("BeltBlock");
        player2->selectVoxelTemplate = s.findTemplate("SelectedCopy");
        player2->right.rope = right.rope;
        player2->left.rope = left.rope;
        player2->smokeExplosion = s.findTemplate("Smoke");
        player2->DoorSplash = s.findTemplate("Splash");
        player2->doorParticleGreen = s.findTemplate("Green");
        player2->doorParticleRed = s.findTemplate("Red");
        player2->activeHook = holder;
        two->SetActive(true);
    }

    // One head under the holder with its three looks (stage 0 shown) and its tip, its rest point, its
    // rope and its hook-end holder.
    void head(engine::Scene& s, HeadParts& h, const std::string& n, engine::Vec3 home) {
        h.head = s.createObject("Head" + n, holder);
        h.head->setLocalPosition(home);
        for (int k = 0; k < 3; ++k) {
            h.looks[k] = s.createObject("Look" + n + std::to_string(k), h.head);
            if (k > 0) h.looks[k]->SetActive(false);
        }
        h.tip = s.createObject("Tip" + n, h.head);
        h.tip->setLocalPosition({0.0f, 0.0f, 0.1f});
        h.startPoint = s.createObject("StartPoint" + n, two);
        h.startPoint->setLocalPosition(home);
        h.rope = s.createObject("Rope" + n, two)->addComponent<engine::Rope>();
        h.rope->startObject = (n == "R" ? arms[0].right : arms[0].left)->object();
        h.rope->endObject = h.head;
        h.hookEnd = s.createObject("HookEnd" + n);
        h.bones = h.hookEnd->addComponent<engine::SoftBones>();
        h.bones->setEnabled(false);
        h.follow = h.hookEnd->addComponent<hookEndPos>();
        h.follow->hookEndPoint = h.tip;
    }

    TwoHookPlayerInspector inspect2() { return TwoHookPlayerInspector{*player2}; }
    HeadParts& partsOf(Side s) { return s == Side::R ? right : left; }
    engine::Animator* armOf(Side s) { return s == Side::R ? arms[0].right : arms[0].left; }

    static std::vector<const GameEvents::Event*> events(const std::string& kind, const char* hook = nullptr) {
        std::vector<const GameEvents::Event*> out;
        for (const auto& e : GameEvents::events())
            if (e.kind == kind && (!hook || e.data.value("hook", "") == hook)) out.push_back(&e);
        return out;
    }
    // Steps until the hook's last pop has hung its group (the loaded back flight has begun).
    void untilHung(Side s) {
        for (int i = 0; i < 100 && !partsOf(s).bones->enabled(); ++i) frames(1);
        ASSERT_TRUE(partsOf(s).bones->enabled());
    }
    // A row of `n` blocks of one colour along x from `at`, in a structure of its own.
    std::vector<engine::GameObject*> row(engine::Vec3 at, int n, char colour = 'r') {
        return layout(structure(at), at, {std::string(static_cast<size_t>(n), colour)});
    }

    InGameUI* ui = nullptr;
    engine::ui::Slider* slider = nullptr;
    engine::GameObject* two = nullptr;
    engine::Animator* throwerPop = nullptr;
    Arms arms[3];
    engine::GameObject* holder = nullptr;
    HeadParts right;
    HeadParts left;
    engine::GameObject* segments = nullptr;
    engine::SphereCollider* entry1 = nullptr;
    engine::SphereCollider* entry2 = nullptr;
    TwoHookPlayer* player2 = nullptr;
};

}  // namespace twohooktest
