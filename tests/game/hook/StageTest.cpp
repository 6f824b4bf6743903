// Hook stages: the thresholds (strict), the one-way step off stage 0, the switch of every stage part,
// the smoke and "pop" of a switch, a switch in the middle of a throw, and the bar on every stat write.
#include "GateFixture.h"

namespace hooktest {
namespace {

using engine::Vec3;

class StageTest : public GateFixture {
protected:
    engine::GameObject* stageObject(size_t k) const { return thrower->child(0)->child(k); }
    engine::GameObject* headOf(size_t k) const { return stageObject(k)->child(3); }
    // Sets the strength through the range setter (power 10 and rate 1 stay).
    void strengthTo(float s) { player->IncrementalRange(s - 11.0f); }
};

struct ThresholdCase {
    const char* name;
    float strength;
    int32_t stage;
    float bar;
};

class StageThresholdTest : public StageTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(StageThresholdTest, FromStageZero) {
    const ThresholdCase& c = GetParam();
    strengthTo(c.strength);
    EXPECT_EQ(inspect().activeHookInt(), c.stage);
    EXPECT_EQ(stage(), c.stage) << "exactly the chosen stage model is shown";
    EXPECT_EQ(clones("Smoke"), c.stage == 0 ? 0 : 1) << "a jump from 0 to 2 is one switch";
    EXPECT_FLOAT_EQ(slider->value(), c.bar);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageThresholdTest,
                         ::testing::Values(ThresholdCase{"Defaults", 16.0f, 0, 0.5f},      // (16 - 12) / (20 - 12)
                                           ThresholdCase{"EqualToHook2", 20.0f, 0, 1.0f},  // strictly above is needed
                                           ThresholdCase{"AboveHook2", 20.5f, 1, 0.05f},
                                           ThresholdCase{"EqualToHook3", 30.0f, 1, 1.0f},
                                           ThresholdCase{"AboveHook3", 30.5f, 2, 0.05f}),
                         [](const ::testing::TestParamInfo<ThresholdCase>& i) { return std::string(i.param.name); });

TEST_F(StageTest, StageZeroIsNeverChosenAgainAndTwoComesBackToOneOnlyAboveHook2) {
    struct Step {
        float strength;
        int32_t stage;
        int smokes;  // in all, so far
    };
    const Step steps[] = {
        {35.0f, 2, 1}, {32.0f, 2, 1},                 // a second write within stage 2: no switch
        {20.0f, 2, 1},                                // down to Hook2: stage 2 stays
        {25.0f, 1, 2},                                // between Hook2 and Hook3: back to stage 1
        {10.0f, 1, 2},                                // below everything: stage 0 is never chosen again
        {30.0f, 1, 2}, {31.0f, 2, 3}, {30.0f, 1, 4},  // Hook3 itself belongs to stage 1
    };
    for (const Step& s : steps) {
        strengthTo(s.strength);
        EXPECT_EQ(inspect().activeHookInt(), s.stage) << "strength " << s.strength;
        EXPECT_EQ(stage(), s.stage) << "strength " << s.strength;
        EXPECT_EQ(clones("Smoke"), s.smokes) << "strength " << s.strength;
        EXPECT_EQ(throwerPop->triggerCount("pop"), s.smokes) << "one \"pop\" per switch";
    }
}

TEST_F(StageTest, OnePushCrossingBothThresholdsMakesTwoSmokePuffs) {
    const int pops = barPop->triggerCount("pop");
    // The shop's push of strong saved values: rate, range, power, each followed by a stage check.
    player->IncrementealRate(1.0f);   // 16
    player->IncrementalRange(15.0f);  // 26: stage 1
    player->IncrementalPower(20);     // 36: stage 2
    EXPECT_EQ(inspect().activeHookInt(), 2);
    EXPECT_EQ(clones("Smoke"), 2);
    EXPECT_EQ(throwerPop->triggerCount("pop"), 2);
    EXPECT_EQ(barPop->triggerCount("pop"), pops + 3) << "the bar pops on every call";
    EXPECT_FLOAT_EQ(slider->value(), (36.0f - kHook3) / (kHook4 - kHook3));
}

TEST_F(StageTest, AWriteThatKeepsTheStageOnlyRedrawsTheBar) {
    const int pops = barPop->triggerCount("pop");
    player->IncrementealRate(1.0f);
    player->IncrementealRate(1.0f);
    EXPECT_EQ(barPop->triggerCount("pop"), pops + 2) << "also when the value is unchanged";
    EXPECT_EQ(clones("Smoke"), 0);
    EXPECT_EQ(throwerPop->triggerCount("pop"), 0);
}

TEST_F(StageTest, SetterValuesOverwriteWhatGatesAdded) {
    walkThrough(gate(Door::DoorMode::power, 5));
    ASSERT_EQ(player->attackPower, 15);
    player->IncrementalPower(7);
    EXPECT_EQ(player->attackPower, 7);
    player->IncrementealRate(0.25f);
    EXPECT_EQ(player->attackSpeed, 0.25f) << "the setters know no floor";
    player->IncrementalRange(0.5f);
    EXPECT_EQ(player->targetLenght, 0.5f);
}

TEST_F(StageTest, ASwitchHandsOverEveryStagePart) {
    engine::GameObject* oldHead = headOf(0);
    strengthTo(25.0f);
    ASSERT_EQ(inspect().activeHookInt(), 1);
    engine::GameObject* s1 = stageObject(1);
    EXPECT_EQ(inspect().activeHook(), s1);
    EXPECT_EQ(player->hook.arm.get(), s1->child(0)->getComponent<engine::Animator>());
    EXPECT_EQ(player->hookRopeParent.get(), s1->child(1));
    EXPECT_EQ(player->hook.ropeHook.get(), s1->child(3));
    EXPECT_EQ(player->hook.rope.get(), ropeParent->child(1)->getComponent<engine::Rope>());
    EXPECT_FALSE(ropeParent->child(0)->activeSelf());
    EXPECT_TRUE(ropeParent->child(1)->activeSelf());
    EXPECT_FALSE(ropeParent->child(2)->activeSelf());
    EXPECT_EQ(follow->hookEndPoint.get(), s1->child(3)->child(0)) << "the cluster follows the new tip";
    // The head of the stage left behind is parked inside it.
    EXPECT_EQ(oldHead->parent(), stageObject(0));
    EXPECT_EQ(oldHead->localPosition(), Vec3(0.0f, 0.2f, 0.25f));
    EXPECT_EQ(oldHead->localRotation(), engine::identityRotation());
    // Smoke above the new stage, at the scene root.
    engine::GameObject* smoke = nullptr;
    for (const auto& r : scene().roots())
        if (r->name() == "Smoke(Clone)") smoke = r.get();
    ASSERT_NE(smoke, nullptr);
    expectNear(smoke->position(), s1->position() + Vec3(0.0f, 1.0f, 0.0f));
    const GameEvents::Event* e = lastEvent("stage");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->data["from"], 0);
    EXPECT_EQ(e->data["to"], 1);
}

TEST_F(StageTest, ASwitchDuringAFlightGoesOnWithTheNewHead) {
    engine::GameObject* flying = headOf(0);
    play();
    inspect().AttackStart();  // nothing ahead: a full-range miss
    frames(10);
    ASSERT_EQ(flying->parent(), nullptr) << "the head flies at the scene root";
    strengthTo(25.0f);
    EXPECT_EQ(flying->parent(), stageObject(0)) << "the flying head is parked in the hidden stage";
    EXPECT_FALSE(flying->activeInHierarchy());
    // The flight goes on with stage 1's head and ends with it resting on the rest point.
    frames(200);
    engine::GameObject* head = headOf(1);
    EXPECT_EQ(player->hook.ropeHook.get(), head);
    EXPECT_EQ(head->parent(), stageObject(1));
    expectNear(head->position(), startPoint->position());
    EXPECT_EQ(flying->localPosition(), Vec3(0.0f, 0.2f, 0.25f)) << "the old head stays parked";
    frames(150);
    int throws = 0;
    for (const auto& ev : GameEvents::events()) throws += ev.kind == "throw";
    EXPECT_GE(throws, 2) << "the cycle carries on after the switch";
}

// A head parked in the stage it leaves during a flight keeps its size under a scaled stage model, so
// that it looks as before when that stage comes back.
TEST_F(StageTest, AHeadParkedDuringAFlightUnderAScaledStageKeepsItsSize) {
    stageObject(1)->setLocalScale(Vec3(2.0f));
    strengthTo(25.0f);
    engine::GameObject* head1 = headOf(1);
    const Vec3 size = head1->lossyScale();
    ASSERT_EQ(size, Vec3(2.0f));
    play();
    inspect().AttackStart();
    frames(10);
    ASSERT_EQ(head1->parent(), nullptr);
    strengthTo(35.0f);  // to stage 2: head 1 is parked in stage 1
    EXPECT_EQ(head1->parent(), stageObject(1));
    strengthTo(25.0f);  // and stage 1 is back
    EXPECT_EQ(player->hook.ropeHook.get(), head1);
    expectNear(head1->lossyScale(), size);
    EXPECT_EQ(head1->localPosition(), Vec3(0.0f, 0.2f, 0.25f));
}

}  // namespace
}  // namespace hooktest
