// The two throw loops: the right one starts at once and the left one 0.2 s later, each waits 2/rate
// before its throw, mid mode skips throws, and a throw outside Playing ends that hook's loop alone.
#include "TwoHookFixture.h"

namespace twohooktest {
namespace {

using Mode = PlayerMovement::Mode;

class CycleTest : public TwoHookFixture {
protected:
    // Frame numbers of the hook's throws, counted from `start` (the frame before the first one run).
    static std::vector<int64_t> throwFrames(const char* hook, uint64_t start) {
        std::vector<int64_t> out;
        for (const auto* e : events("throw", hook)) out.push_back(static_cast<int64_t>(e->frame - start));
        return out;
    }
    uint64_t frameNow() { return runtime.time().frameCount; }
};

struct Stagger {
    float rate;
    int64_t right;  // frame of the first right throw after hookStart
    int64_t left;
};
class StaggerTest : public CycleTest, public ::testing::WithParamInterface<Stagger> {};

TEST_P(StaggerTest, RightThrowsAfterItsWaitAndLeftTwoTenthsOfASecondLater) {
    play();
    player2->attackSpeed = GetParam().rate;
    const uint64_t start = frameNow();
    player2->hookStart();
    frames(static_cast<int>(GetParam().left) + 1);
    EXPECT_EQ(throwFrames("R", start), (std::vector<int64_t>{GetParam().right}));
    EXPECT_EQ(throwFrames("L", start), (std::vector<int64_t>{GetParam().left}));
    EXPECT_EQ(armOf(Side::R)->triggerCount("attack"), 1);
    EXPECT_EQ(armOf(Side::L)->triggerCount("attack"), 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, StaggerTest,
                         ::testing::Values(Stagger{1.0f, 100, 110}, Stagger{2.0f, 50, 60}, Stagger{0.5f, 200, 210}),
                         [](const auto& info) {
                             return "rate" + std::to_string(static_cast<int>(info.param.rate * 100));
                         });

TEST_F(CycleTest, EnteringPlayingInTwoHookModeStartsBothLoopsAndAResumeNoMore) {
    const uint64_t start = frameNow();
    manager->UpdateGameState(GameManager::State::Playing);
    frames(50);
    manager->UpdateGameState(GameManager::State::Stop);
    manager->UpdateGameState(GameManager::State::Playing);  // a resume starts nothing
    frames(61);
    EXPECT_EQ(throwFrames("R", start), (std::vector<int64_t>{100}));
    EXPECT_EQ(throwFrames("L", start), (std::vector<int64_t>{110}));
    EXPECT_EQ(eventCount("throw"), 2) << "the single thrower is off";
}

TEST_F(CycleTest, EachLoopWaitsAgainOnlyWhenItsOwnHookIsHome) {
    play();
    const uint64_t start = frameNow();
    player2->hookStart();
    // An empty throw is 72 steps out and 72 back, then the next 2 s wait: 244 frames a cycle.
    frames(110 + 244 + 1);
    EXPECT_EQ(throwFrames("R", start), (std::vector<int64_t>{100, 344}));
    EXPECT_EQ(throwFrames("L", start), (std::vector<int64_t>{110, 354}));
}

TEST_F(CycleTest, InMidModeNeitherHookThrowsAndOnlyRightWaitsClearTheSparkles) {
    play();
    movement->UpdateMode(Mode::midMode);
    scene().createObject("Sparkle", inspect2().dump());
    player2->hookStart();
    frames(100);
    EXPECT_EQ(inspect2().dump()->childCount(), 0u) << "the right wait at 2 s clears the dump";
    scene().createObject("Sparkle", inspect2().dump());
    frames(20);  // the left wait ends at 2.2 s and leaves it
    EXPECT_EQ(inspect2().dump()->childCount(), 1u);
    frames(80);
    EXPECT_EQ(inspect2().dump()->childCount(), 0u) << "the next right wait, at 4 s";
    EXPECT_EQ(eventCount("throw"), 0);
    EXPECT_EQ(right.head->parent(), holder);
    EXPECT_EQ(left.head->parent(), holder);

    movement->UpdateMode(Mode::playMode);
    frames(100);
    EXPECT_EQ(events("throw", "R").size(), 1u);
    EXPECT_EQ(events("throw", "L").size(), 1u);
}

TEST_F(CycleTest, AThrowOutsidePlayingEndsThatHooksLoopOnly) {
    play();
    player2->hookStart();
    frames(99);
    manager->state = GameManager::State::WaitToTap;
    frames(1);  // the right throw falls due outside play: the right loop ends
    play();
    frames(400);
    EXPECT_EQ(events("throw", "R").size(), 0u);
    EXPECT_EQ(armOf(Side::R)->triggerCount("attack"), 0);
    EXPECT_EQ(events("throw", "L").size(), 2u) << "the left loop goes on";
}

TEST_F(CycleTest, AThrowDueWhileStoppedWaitsForTheResumeOnBothHooks) {
    play();
    player2->hookStart();
    frames(90);
    manager->state = GameManager::State::Stop;  // a pause with the speed-up on: time runs
    frames(100);
    EXPECT_TRUE(events("throw", "R").empty());
    EXPECT_TRUE(events("throw", "L").empty());
    play();
    frames(1);
    EXPECT_EQ(events("throw", "R").size(), 1u);
    EXPECT_EQ(events("throw", "L").size(), 1u);
}

TEST_F(CycleTest, OneLoopCanBeStartedAloneWithNoOffset) {
    play();
    const uint64_t start = frameNow();
    player2->hookMoveStartL();
    frames(101);
    EXPECT_EQ(throwFrames("L", start), (std::vector<int64_t>{100}));
    EXPECT_TRUE(throwFrames("R", start).empty());
    EXPECT_TRUE(player2->type()->hasMethod("hookMoveStartR")) << "level data may bind them";
}

TEST_F(CycleTest, ModeRayLooksStraightAheadOverTheRange) {
    play();
    // A structure marker at the ray's height (y 2), straight ahead.
    engine::GameObject* m = scene().createObject("Marker");
    m->setLayer(kStructureLayer);
    m->setPosition({0.0f, 2.0f, 4.0f});
    m->addComponent<engine::BoxCollider>()->setSize({0.5f, 1.0f, 1.0f});
    player2->targetLenght = 3.4f;  // the face is 3.5 ahead
    frames(1);
    EXPECT_EQ(movement->mode, Mode::playMode);
    player2->targetLenght = 3.6f;
    frames(1);
    EXPECT_EQ(movement->mode, Mode::voxelMode);
    // Past the structure's front the runner goes to mid mode, past its pivot + 5 back to play mode.
    two->setPosition({0.0f, 0.0f, 3.6f});
    frames(1);
    EXPECT_EQ(movement->mode, Mode::midMode);
    m->SetActive(false);
    two->setPosition({0.0f, 0.0f, 9.1f});
    frames(1);
    EXPECT_EQ(movement->mode, Mode::playMode);
}

}  // namespace
}  // namespace twohooktest
