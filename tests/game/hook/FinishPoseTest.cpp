// The hand's finish pose: tick counts at the normal and the speeded-up step, the end poses, the stage it
// acts on, and the runner's finish that starts it only with one hook.
#include "GateFixture.h"

namespace hooktest {
namespace {

using engine::Vec3;

// Each test reaches the rig by child index: the thrower's first child holds the stages, a stage's
// first child is the arm with the Animator, and the arm's first child is the hand. finalDead()
// detaches the hand, so a test must keep the pointer from handOf() before the finish; afterwards
// the same path no longer leads to it.
class FinishPoseTest : public GateFixture {
protected:
    engine::GameObject* stageObject(size_t k) const { return thrower->child(0)->child(k); }
    engine::GameObject* handOf(size_t k) const { return stageObject(k)->child(0)->child(0); }
    // A quaternion and its negative describe the same rotation, so their dot product is 1 or -1 on
    // a match; the absolute value accepts both.
    static void expectRotation(engine::Quat q, Vec3 euler) {
        // Rotations equal up to sign.
        EXPECT_NEAR(std::abs(glm::dot(q, engine::eulerToQuat(euler))), 1.0f, 1e-6f);
    }
};

struct PoseCase {
    const char* name;
    float timeScale;
    // Counts the snapping step itself. The steps before it cover the same scaled time in both
    // cases: (13 - 1) * 1 = 12 and (5 - 1) * 3 = 12 unscaled steps.
    int snapTick;  // physics steps after finalDead
};

class FinishPoseTicks : public FinishPoseTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(FinishPoseTicks, EasesThenSnapsOnItsLastTick) {
    const PoseCase& c = GetParam();
    runtime.setTimeScale(c.timeScale);  // one physics step per 0.02 s frame at any scale
    engine::GameObject* hand = handOf(0);
    hand->setPosition({1.0f, 2.0f, 3.0f});
    player->finalDead();
    EXPECT_EQ(hand->parent(), nullptr) << "the hand leaves the arm, keeping its world pose";
    expectNear(hand->position(), {1.0f, 2.0f, 3.0f});
    EXPECT_FALSE(stageObject(0)->child(0)->getComponent<engine::Animator>()->enabled());

    // Stops one step short of the snap, so the checks below see the time already past 0.7 while
    // the hand is not yet on its target and no event is recorded.
    frames(c.snapTick - 1);
    EXPECT_GT(inspect().poseTime(), 0.7f) << "past its limit, the snap comes on the next tick";
    EXPECT_NE(hand->position(), Vec3(1.3f, 1.9f, 2.4f));
    EXPECT_EQ(lastEvent("finishPose"), nullptr);
    frames(1);
    // The snap also resets the pose time, so zero here means finished, not unstarted.
    EXPECT_EQ(inspect().poseTime(), 0.0f);
    // The target is the hand's place at the finish plus the offset.
    expectNear(hand->position(), {1.3f, 1.9f, 2.4f}, 1e-6f);
    expectRotation(hand->rotation(), {0.0f, 0.0f, 180.0f});
    expectRotation(stageObject(0)->rotation(), {-81.0f, 0.0f, -45.0f});
    expectNear(stageObject(0)->localPosition(), {0.0f, 0.21f, -0.24f}, 1e-6f);
    const GameEvents::Event* e = lastEvent("finishPose");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->data["ticks"], c.snapTick);
    frames(5);
    expectNear(hand->position(), {1.3f, 1.9f, 2.4f}, 1e-6f);  // and stays there
}

INSTANTIATE_TEST_SUITE_P(Steps, FinishPoseTicks,
                         ::testing::Values(PoseCase{"NormalStep", 1.0f, 13}, PoseCase{"SpeededUp", 3.0f, 5}),
                         [](const ::testing::TestParamInfo<PoseCase>& i) { return std::string(i.param.name); });

TEST_F(FinishPoseTest, ActsOnTheCurrentStage) {
    // 25 of range, 10 of power and 1 of rate give the 36, which lies between kHook3 (30) and
    // kHook4 (40).
    player->IncrementalRange(25.0f);  // strength 36: stage 2
    ASSERT_EQ(inspect().activeHookInt(), 2);
    engine::GameObject* hand = handOf(2);
    // Read before finalDead(), because the expected end is this place plus (0.3, -0.1, -0.6), the
    // same offset that takes (1, 2, 3) to (1.3, 1.9, 2.4) in the tick test.
    const Vec3 from = hand->position();
    player->finalDead();
    frames(13);
    expectNear(hand->position(), from + Vec3(0.3f, -0.1f, -0.6f), 1e-6f);
    expectRotation(stageObject(2)->rotation(), {-81.0f, 0.0f, -45.0f});
    EXPECT_EQ(handOf(0)->parent(), stageObject(0)->child(0)) << "stage 0's hand stays on its arm";
    EXPECT_TRUE(stageObject(0)->child(0)->getComponent<engine::Animator>()->enabled());
}

class RunnerFinishTest : public FinishPoseTest {
protected:
    // The cube starts 30 units ahead, so the frame run here passes without contact and the finish
    // waits for touchCube().
    RunnerFinishTest() {
        auto* box = runner->addComponent<engine::BoxCollider>();
        box->setSize({0.6f, 1.8f, 0.6f});
        box->setIsTrigger(true);
        cube = scene().createObject("Cube");
        cube->setTag("finalCube");
        cube->setPosition({0.0f, 0.5f, 30.0f});
        cube->addComponent<engine::BoxCollider>();
        frames(1);
    }
    // The contact is reported by a physics step, so moving the cube is not enough without the
    // frame that follows.
    void touchCube() {
        cube->setPosition(runner->position() + Vec3(0.0f, 0.5f, 0.0f));
        frames(1);
    }
    engine::GameObject* cube = nullptr;
};

TEST_F(RunnerFinishTest, TheFinishStartsThePoseWithOneHook) {
    engine::GameObject* hand = handOf(0);
    play();
    touchCube();
    ASSERT_EQ(manager->state, GameManager::State::Stop);
    EXPECT_EQ(hand->parent(), nullptr);
    // With the frame inside touchCube() this makes 13, the snap tick of the normal step.
    frames(12);
    EXPECT_NE(lastEvent("finishPose"), nullptr);
    frames(50);
    EXPECT_EQ(manager->state, GameManager::State::Win);
}

TEST_F(RunnerFinishTest, TwoHooksFinishWithoutThePose) {
    manager->TwoHookMode = true;
    play();
    touchCube();
    ASSERT_EQ(manager->state, GameManager::State::Stop);
    EXPECT_EQ(handOf(0)->parent(), stageObject(0)->child(0));
    EXPECT_TRUE(stageObject(0)->child(0)->getComponent<engine::Animator>()->enabled());
    // Far more than the 13 steps a pose needs, so a missing event means that no pose ran, not that
    // it is still under way.
    frames(60);
    EXPECT_EQ(lastEvent("finishPose"), nullptr);
    EXPECT_EQ(manager->state, GameManager::State::Win) << "everything else of the finish runs";
}

}  // namespace
}  // namespace hooktest
