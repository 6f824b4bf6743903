// The throw cycle and the flights: the mode ray, waits, aim, step counts, rope presets, retract poses.
#include <cmath>

#include "HookFixture.h"

namespace hooktest {
namespace {

using engine::Vec3;
using Mode = PlayerMovement::Mode;

// Runs the thrower frame by frame and pins down when its mode changes, when it throws and where
// the hook head is on a given frame. The mode tests set a marker before the ray, then compare the
// thrower's position with the marks taken from it. The cycle tests call hookMoveStart(), which
// waits before it throws, while the flight tests call AttackStart() to throw at once. play() comes
// before either call. The frame counts rest on 50 frames to a second, so a change of the frame
// step shifts nearly all of them.
class ThrowCycleTest : public HookFixture {
protected:
    // A structure marker for the mode ray: a box on the structure layer at the ray's height (y 2).
    engine::GameObject* marker(float pivotZ, float colliderOffsetZ = 0.0f) {
        engine::GameObject* o = scene().createObject("Marker");
        o->setLayer(kStructureLayer);
        o->setPosition({0.0f, 2.0f, pivotZ});
        auto* box = o->addComponent<engine::BoxCollider>();
        box->setSize({2.0f, 2.0f, 1.0f});
        // Moves the collider but not the pivot. The face the ray meets lies at pivotZ +
        // colliderOffsetZ - 0.5, so a pivot at 3 without offset gives 2.5.
        box->setCenter({0.0f, 0.0f, colliderOffsetZ});
        return o;
    }
    // Keeps the order of the log, so a test can tell a mode that was passed through from one that
    // was skipped.
    std::vector<std::string> modeEvents() const {
        std::vector<std::string> out;
        for (const auto& e : GameEvents::events())
            if (e.kind == "mode") out.push_back(e.data["mode"].get<std::string>());
        return out;
    }
    engine::Animator* arm() const { return stages0.arm->getComponent<engine::Animator>(); }
};

TEST_F(ThrowCycleTest, ModeRayMovesThroughTheStructure) {
    play();
    engine::GameObject* m = marker(3.0f);
    // Forgets the events logged so far, as the list at the end must match exactly.
    GameEvents::clear();
    frames(1);
    EXPECT_EQ(movement->mode, Mode::voxelMode);
    EXPECT_EQ(inspect().midModePosition(), Vec3(0.0f, 2.0f, 2.5f));
    // The marks lie 0.5 before and 5 behind the marker's pivot at z 3: 2.5 ends voxel mode, 8 ends
    // mid mode.
    EXPECT_EQ(inspect().playModePosition(), Vec3(0.0f, 2.0f, 8.0f));

    // A hit in voxel mode changes nothing: the marks stay where the first hit put them.
    m->setPosition({0.0f, 2.0f, 4.0f});
    frames(1);
    EXPECT_EQ(movement->mode, Mode::voxelMode);
    // A fresh mark for the pivot at 4 would be 3.5.
    EXPECT_EQ(inspect().midModePosition(), Vec3(0.0f, 2.0f, 2.5f));

    // With the marker gone the ray has nothing to hit, so from here only the thrower's position
    // against the stored marks can change the mode.
    m->SetActive(false);
    thrower->setPosition({0.0f, 0.0f, 2.5f});  // on the mark, not past it
    frames(1);
    EXPECT_EQ(movement->mode, Mode::voxelMode);
    thrower->setPosition({0.0f, 0.0f, 2.6f});
    frames(1);
    EXPECT_EQ(movement->mode, Mode::midMode);
    thrower->setPosition({0.0f, 0.0f, 8.1f});
    frames(1);
    EXPECT_EQ(movement->mode, Mode::playMode);
    EXPECT_EQ(modeEvents(), (std::vector<std::string>{"voxelMode", "midMode", "playMode"}));
}

TEST_F(ThrowCycleTest, ModeRayPassesVoxelAndMidInOneFrame) {
    play();
    // The marker's pivot lies far behind the thrower while its collider reaches ahead of it.
    marker(-10.0f, 11.0f);
    GameEvents::clear();
    frames(1);
    // The collider's centre is at -10 + 11 = 1 and its face at 0.5, so the ray hits. The marks
    // come from the pivot, though: -10.5 and -5, both already behind the thrower at 0. All three
    // changes therefore fall in the same frame, and still in order.
    EXPECT_EQ(modeEvents(), (std::vector<std::string>{"voxelMode", "midMode", "playMode"}));
    EXPECT_EQ(movement->mode, Mode::playMode);
}

TEST_F(ThrowCycleTest, ModeRayOnlyWhilePlayingAndWithinRange) {
    marker(3.0f);
    frames(1);
    EXPECT_EQ(movement->mode, Mode::playMode) << "no mode ray before Playing";
    play();
    player->targetLenght = 1.5f;  // the marker's face is 2.5 ahead
    frames(1);
    EXPECT_EQ(movement->mode, Mode::playMode);
    // Just past the face at 2.5. The range is read anew for the ray, so no restart is needed after
    // changing it.
    player->targetLenght = 2.6f;
    frames(1);
    EXPECT_EQ(movement->mode, Mode::voxelMode);
}

TEST_F(ThrowCycleTest, NoThrowInMidModeButTheCycleGoesOn) {
    play();
    movement->UpdateMode(Mode::midMode);
    // Something for the turns to clear away; without it the empty dump below would prove nothing.
    scene().createObject("Sparkle", inspect().dump());
    player->hookMoveStart();
    frames(50 * 6);  // three turns of 2 s
    EXPECT_EQ(eventCount("throw"), 0);
    EXPECT_EQ(stages0.head->parent(), stages0.stage) << "the hook head never left its stage";
    EXPECT_EQ(inspect().dump()->childCount(), 0u) << "each turn empties the dump";

    // hookMoveStart() is not called again: the throw within the next 2 s comes from the same cycle
    // that ran idle through mid mode.
    movement->UpdateMode(Mode::playMode);
    frames(50 * 2);
    EXPECT_EQ(eventCount("throw"), 1);
}

TEST_F(ThrowCycleTest, WaitIsTwoOverRate) {
    play();
    player->attackSpeed = 2.0f;
    player->hookMoveStart();
    // At rate 2 the wait is 2 / 2 = 1 s, or 50 frames, so frame 49 is the last without a throw.
    frames(49);
    EXPECT_EQ(eventCount("throw"), 0);
    frames(1);
    EXPECT_EQ(eventCount("throw"), 1);
}

TEST_F(ThrowCycleTest, NoThrowOutsidePlaying) {
    for (GameManager::State other : {GameManager::State::WaitToTap, GameManager::State::Dead, GameManager::State::Win}) {
        GameEvents::clear();
        play();
        player->hookMoveStart();
        // Set after the cycle has started, so the state is found wrong when the 2 s wait runs out,
        // not at the start.
        manager->state = other;
        frames(50 * 5);
        EXPECT_EQ(eventCount("throw"), 0);
        // The cycle ended with that turn: it does not come back when the state does.
        play();
        frames(50 * 5);
        EXPECT_EQ(eventCount("throw"), 0) << static_cast<int>(other);
    }
    // Clearing the events does not reset the animator's count, so this covers all three states at
    // once.
    EXPECT_EQ(arm()->triggerCount("attack"), 0);
}

TEST_F(ThrowCycleTest, AThrowDueWhileStoppedComesWhenPlayResumes) {
    play();
    player->hookMoveStart();
    manager->state = GameManager::State::Stop;
    // Well past the 2 s wait, so the throw is already due and needs only one frame once play
    // resumes.
    frames(50 * 5);
    EXPECT_EQ(eventCount("throw"), 0);
    play();
    frames(1);
    EXPECT_EQ(eventCount("throw"), 1) << "the loop waited in Stop, it did not end";
}

TEST_F(ThrowCycleTest, FullRangeMissTakes71MovingStepsAndArrivesOnThe72nd) {
    play();
    const Vec3 p0 = stages0.head->position();
    inspect().AttackStart();
    ASSERT_EQ(eventCount("throw"), 1);
    // A null tag marks a miss: the ray found no target, and the head flies the full range of 5.
    EXPECT_TRUE(lastEvent("throw")->data["tag"].is_null());
    EXPECT_FLOAT_EQ(inspect().attackMoveSpeed(), 1.0f);
    EXPECT_EQ(stages0.head->parent(), nullptr) << "the head flies at the scene's top level";
    EXPECT_EQ(arm()->triggerCount("attack"), 1);

    frames(71);
    // The timer is past 0.7 after 71 steps, but the arrival is handled only on the next frame,
    // which resets the timer, fires "back" and puts the head exactly on its end point.
    EXPECT_GT(inspect().nullAttackTime(), 0.7f);
    EXPECT_EQ(arm()->triggerCount("back"), 0);
    EXPECT_NE(stages0.head->position(), p0 + Vec3(0.0f, 0.0f, 5.0f));
    frames(1);
    EXPECT_EQ(inspect().nullAttackTime(), 0.0f);
    EXPECT_EQ(arm()->triggerCount("back"), 1);
    EXPECT_EQ(stages0.head->position(), p0 + Vec3(0.0f, 0.0f, 5.0f));

    // The retract takes as long.
    frames(71);
    EXPECT_EQ(stages0.head->parent(), nullptr);
    frames(1);
    EXPECT_EQ(stages0.head->parent(), stages0.stage);
    EXPECT_EQ(inspect().nullAttackBackTime(), 0.0f);
}

TEST_F(ThrowCycleTest, DoubleRateHalvesTheSteps) {
    play();
    player->attackSpeed = 2.0f;
    inspect().AttackStart();
    // The moving steps drop from 71 to 36, and the arrival still needs one frame more: 37 against
    // 72, so not quite half.
    frames(36);
    EXPECT_EQ(arm()->triggerCount("back"), 0);
    frames(1);
    EXPECT_EQ(arm()->triggerCount("back"), 1);
}

TEST_F(ThrowCycleTest, RopePresetsAtThrowAndArrival) {
    play();
    inspect().AttackStart();
    // No frame has run yet, so AttackStart() itself must have set these values; a routine's later
    // step would be too late.
    EXPECT_FLOAT_EQ(rope->stretchingScale, 2.0f);
    EXPECT_FLOAT_EQ(rope->stretchCompliance, 0.01f);
    EXPECT_FLOAT_EQ(rope->bendCompliance, 2.0f);
    EXPECT_FLOAT_EQ(rope->maxBending, 0.01f);
    EXPECT_FLOAT_EQ(rope->plasticYield, 0.00005f);
    frames(72);
    EXPECT_FLOAT_EQ(rope->stretchingScale, 1.0f);
    EXPECT_FLOAT_EQ(rope->stretchCompliance, 0.0f);
    EXPECT_FLOAT_EQ(rope->bendCompliance, 0.0f);
    EXPECT_FLOAT_EQ(rope->maxBending, 0.025f);
    EXPECT_FLOAT_EQ(rope->plasticYield, 0.0f);
}

TEST_F(ThrowCycleTest, SegmentsAndHeadRestAfterARetract) {
    play();
    inspect().AttackStart();
    // Half of the 72 frames to the arrival; the 36 below complete them, and only then are the end
    // values exact.
    frames(36);
    // Half-way out the segments are on their way to the outward look.
    for (const auto& seg : stages0.segments->children()) {
        EXPECT_GT(seg->getComponent<engine::MeshRenderer>()->material()->mainTextureOffset.x, 0.0f);
        EXPECT_LT(seg->localScale().x, 1.0f);
    }
    frames(36);
    for (const auto& seg : stages0.segments->children()) {
        EXPECT_EQ(seg->getComponent<engine::MeshRenderer>()->material()->mainTextureOffset, engine::Vec2(10.0f, 0.0f));
        EXPECT_EQ(seg->localScale(), Vec3(0.85f));
    }
    // The head must come to rest where this point is at the end of the retract. A home position
    // stored at the throw would leave it behind a thrower that keeps running.
    startPoint->setPosition({0.0f, 1.0f, 1.5f});  // the rest point moves on during the retract
    frames(72);
    ASSERT_EQ(stages0.head->parent(), stages0.stage);
    EXPECT_EQ(stages0.head->position(), Vec3(0.0f, 1.0f, 1.5f));
    EXPECT_EQ(stages0.head->rotation(), engine::identityRotation());
    for (const auto& seg : stages0.segments->children()) {
        auto* r = seg->getComponent<engine::MeshRenderer>();
        EXPECT_EQ(r->material()->mainTextureOffset, engine::Vec2(0.0f, 0.0f));
        EXPECT_TRUE(r->ownsMaterial(0)) << "each segment scrolls its own material";
        EXPECT_EQ(seg->localScale(), Vec3(1.0f));
        EXPECT_EQ(seg->rotation(), engine::identityRotation());
    }
}

TEST_F(ThrowCycleTest, AimSpeedIsRangeOverTargetDistance) {
    play();
    engine::GameObject* s = structure({0.0f, 0.0f, 0.0f});
    // Held by Ref because the grab destroys the block: the Ref then tests false, where a plain
    // pointer would dangle.
    const engine::Ref<engine::GameObject> b(block(s, hookableObj::Color::red, {0.0f, 0.0f, 2.5f}));
    inspect().AttackStart();
    // Range 5 over distance 2.5 gives 2, so a nearer target is reached in fewer frames.
    EXPECT_FLOAT_EQ(inspect().attackMoveSpeed(), 2.0f);
    ASSERT_EQ(eventCount("throw"), 1);
    EXPECT_EQ(lastEvent("throw")->data["tag"], "hookable");
    // 36 moving steps instead of 71; the grab comes on the 37th.
    frames(36);
    EXPECT_EQ(eventCount("grab"), 0);
    frames(1);
    ASSERT_EQ(eventCount("grab"), 1);
    EXPECT_EQ(stages0.head->position(), Vec3(0.0f, 0.0f, 2.5f));
    EXPECT_FALSE(b) << "the hooked block was taken (replaced by its copy)";
    EXPECT_EQ(haptics.playedCount(engine::HapticType::SoftImpact), 1u);
}

TEST_F(ThrowCycleTest, TargetOnTheRayOriginGetsAFiniteSpeed) {
    play();
    engine::GameObject* s = structure({0.0f, 0.0f, 0.0f});
    // Pivot on the thrower's position, collider a unit ahead of it.
    engine::GameObject* b = block(s, hookableObj::Color::red, {0.0f, 0.0f, 0.0f});
    // The ray still hits the collider ahead, but the distance to the pivot is 0, and range over
    // distance would be a division by zero.
    b->getComponent<engine::BoxCollider>()->setCenter({0.0f, 0.0f, 1.0f});
    inspect().AttackStart();
    ASSERT_EQ(lastEvent("throw")->data["tag"], "hookable");
    EXPECT_TRUE(std::isfinite(inspect().attackMoveSpeed()));
    frames(2);
    EXPECT_EQ(eventCount("grab"), 1) << "the hook is there at once";
}

TEST_F(ThrowCycleTest, OtherTagsCountAsAMiss) {
    play();
    engine::GameObject* o = scene().createObject("Wall");
    o->setTag("road");
    // On the block layer and within range, so the tag alone is what makes this a miss.
    o->setLayer(kBlockLayer);
    o->setPosition({0.0f, 0.0f, 3.0f});
    o->addComponent<engine::BoxCollider>();
    const Vec3 p0 = stages0.head->position();
    inspect().AttackStart();
    EXPECT_TRUE(lastEvent("throw")->data["tag"].is_null());
    // The same 72 frames as a throw at nothing: the wall at 3 neither stops the head nor speeds it
    // up.
    frames(72);
    EXPECT_EQ(stages0.head->position(), p0 + Vec3(0.0f, 0.0f, 5.0f)) << "the full range, through the wall";
}

}  // namespace
}  // namespace hooktest
