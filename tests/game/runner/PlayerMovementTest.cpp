/*
 * Drives the runner frame by frame and checks its speed ramps, forward run, drag steering, camera
 * target and finish. Apart from the first-frame test, each test calls settle() first, so that the
 * play ramp begun by the first frame has ended at speed 3, and then play() where the rig has to
 * run. Ramp tests count default frames, which hold one physics step each, while steering and delay
 * tests pass a rendered frame time of their own. Finish tests either let colliders meet in the
 * scene or hand a collider straight to OnTriggerEnter, which leaves physics timing out of the
 * result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "RunnerFixture.h"
#include "engine/physics/Collider.h"

namespace {

using runnertest::RunnerFixture;
using Mode = PlayerMovement::Mode;
using State = GameManager::State;

// ---- speed ramps

struct RampCase {
    // Doubles as the test name suffix, so it may hold letters, digits and underscores but no
    // spaces, and must be unique within its table.
    const char* name;
    float timeScale;
    float from;
    Mode mode;
    // The number of entries matters as much as the values: the test expects the target on step
    // size() + 1, so dropping an entry shifts the expected end.
    std::vector<float> easing;  // speed after each easing step, about
    float target;               // set exactly on the step after the last easing one
};

// googletest finds this overload by argument-dependent lookup and prints the case name in failure
// messages; without it the struct would appear as raw bytes. The other PrintTo functions here
// serve the same purpose.
void PrintTo(const RampCase& c, std::ostream* os) { *os << c.name; }

class SpeedRamps : public RunnerFixture, public ::testing::WithParamInterface<RampCase> {};

TEST_P(SpeedRamps, EaseOnTheirStepsThenSetTheTarget) {
    const RampCase& c = GetParam();
    // The scale changes after settling, so the first play ramp runs its nine steps at normal pace
    // and no routine of its own is left to disturb the count below.
    settle();
    runtime.setTimeScale(c.timeScale);
    // Twice in a row: the second course counts the same, so the timer was reset at the end.
    for (int course = 0; course < 2; ++course) {
        // The ramp works on the live speed field, so writing it just before UpdateMode fixes the
        // starting point of the course.
        movement->speed = c.from;
        movement->UpdateMode(c.mode);
        EXPECT_EQ(movement->mode, c.mode);
        for (size_t i = 0; i < c.easing.size(); ++i) {
            frames(1);
            // The table is rounded to two decimals, hence the tolerance of 0.006 here and the
            // exact comparison for the target, which is assigned and not eased.
            EXPECT_NEAR(movement->speed, c.easing[i], 0.006f) << "course " << course << ", step " << i + 1;
            EXPECT_NE(movement->speed, c.target) << "course " << course << ", step " << i + 1;
        }
        frames(1);
        EXPECT_EQ(movement->speed, c.target) << "course " << course << ": set on step " << c.easing.size() + 1;
        EXPECT_EQ(scene().liveRoutineCount(), 0u) << "the ramp ended with its target";
        // Extra steps after the end show that nothing keeps writing to the speed.
        frames(3);
        EXPECT_EQ(movement->speed, c.target);
    }
}

// Each step closes a share of the remaining gap, and that share grows with the timer. For
// PlayFrom0 it rises by 0.03 a step: 0 + 3 x 0.03 = 0.09, then 0.09 + 2.91 x 0.06 = 0.26, then
// 0.26 + 2.74 x 0.09 = 0.51. At time scale 3 the first shares are 0.09 and 0.18, giving 0.27 and
// 0.76. The mid ramp's share grows more slowly, by about 0.018 a step, so it needs 13 steps where
// the other two need 9.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeedRamps,
    ::testing::Values(
        RampCase{"PlayFrom0", 1.0f, 0.0f, Mode::playMode, {0.09f, 0.26f, 0.51f, 0.81f, 1.14f, 1.47f, 1.79f, 2.08f}, 3.0f},
        RampCase{
            "VoxelFrom3", 1.0f, 3.0f, Mode::voxelMode, {2.94f, 2.82f, 2.66f, 2.46f, 2.24f, 2.02f, 1.80f, 1.61f}, 1.0f},
        RampCase{"MidFrom1",
                 1.0f,
                 1.0f,
                 Mode::midMode,
                 {1.16f, 1.48f, 1.94f, 2.52f, 3.19f, 3.93f, 4.69f, 5.46f, 6.19f, 6.88f, 7.50f, 8.04f},
                 10.0f},
        // The speed-up: the physics step is 0.06 s, so the timers grow three times as fast.
        RampCase{"PlayAtTimeScale3", 3.0f, 0.0f, Mode::playMode, {0.27f, 0.76f, 1.37f}, 3.0f},
        RampCase{"VoxelAtTimeScale3", 3.0f, 3.0f, Mode::voxelMode, {2.82f, 2.49f, 2.09f}, 1.0f},
        RampCase{"MidAtTimeScale3", 3.0f, 1.0f, Mode::midMode, {1.49f, 2.41f, 3.64f, 5.01f}, 10.0f}),
    [](const ::testing::TestParamInfo<RampCase>& info) { return std::string(info.param.name); });

TEST_F(RunnerFixture, FirstFrameFindsTheFinalObjectAndStartsThePlayRampBeforeTheTap) {
    movement->speed = 7.0f;  // the level's value only lasts until the ramp replaces it
    frames(1);
    EXPECT_EQ(movement->mode, Mode::playMode);
    // An assertion that stops the test, because the next line reads the front of the event list
    // and needs an entry there.
    ASSERT_EQ(eventCount("mode"), 1);
    EXPECT_EQ(GameEvents::events().front().data["mode"], "playMode");
    frames(7);
    EXPECT_NE(movement->speed, 3.0f) << "eight easing steps";
    frames(1);
    EXPECT_EQ(movement->speed, 3.0f) << "set on the 9th physics step";
    EXPECT_EQ(rig->position(), engine::Vec3(0.0f)) << "the level still waits for the tap";
    EXPECT_TRUE(engine::Log::lines().empty());
}

TEST_F(RunnerFixture, RampsStandStillWhileThePhysicsStepIsZero) {
    settle();
    movement->speed = 0.0f;
    movement->UpdateMode(Mode::playMode);
    // Three steps before the pause, then five and one after it, add up to the usual nine; the
    // twenty paused frames must add none.
    frames(3);
    const float before = movement->speed;
    runtime.setTimeScale(0.0f);
    frames(20);
    EXPECT_EQ(movement->speed, before);
    runtime.setTimeScale(1.0f);
    frames(5);
    EXPECT_NE(movement->speed, 3.0f);
    frames(1);
    EXPECT_EQ(movement->speed, 3.0f) << "the paused ramp finishes its remaining steps after resume";
}

// Two ramps side by side: every step applies both, and the one that ends last sets the speed.
struct PairCase {
    // The name of each case states which ramp outlasts the other; endStep and end must agree with
    // it.
    const char* name;
    Mode first;
    int gap;  // physics steps between the two calls
    Mode second;
    int endStep;  // counted from the first call: the step on which the last ramp sets its target
    float end;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class RampPairs : public RunnerFixture, public ::testing::WithParamInterface<PairCase> {};

// The end step is the larger of the first ramp's own length and gap plus the second's length.
// Voxel takes 9 steps and mid 13, so mid followed by voxel after 2 steps ends at max(13, 2 + 9) =
// 13 with speed 10, but after 6 steps at max(13, 6 + 9) = 15 with speed 1.
TEST_P(RampPairs, TheRampThatEndsLastDecides) {
    const PairCase& c = GetParam();
    settle();
    movement->UpdateMode(c.first);
    frames(c.gap);
    movement->UpdateMode(c.second);
    // The mode follows the latest call at once, even where the earlier ramp will decide the final
    // speed.
    EXPECT_EQ(movement->mode, c.second);
    // The gap has already been run, so it is taken off, and one more step is held back to look at
    // the speed just before the end.
    frames(c.endStep - c.gap - 1);
    EXPECT_NE(movement->speed, c.end) << "still easing one step before the end";
    frames(1);
    EXPECT_EQ(movement->speed, c.end);
    EXPECT_EQ(scene().liveRoutineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, RampPairs,
                         ::testing::Values(
                             // The voxel ramp sets 1 on step 9; the mid ramp eases on from there and sets 10 on its 13th.
                             PairCase{"VoxelThenMid", Mode::voxelMode, 4, Mode::midMode, 17, 10.0f},
                             PairCase{"MidThenAShortVoxelRampEndingFirst", Mode::midMode, 2, Mode::voxelMode, 13, 10.0f},
                             PairCase{"MidThenAVoxelRampEndingLast", Mode::midMode, 6, Mode::voxelMode, 15, 1.0f}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST_F(RunnerFixture, TheSameModeTwiceRunsTwoCopiesOnOneTimer) {
    settle();
    movement->speed = 0.0f;
    movement->UpdateMode(Mode::playMode);
    movement->UpdateMode(Mode::playMode);
    EXPECT_EQ(scene().liveRoutineCount(), 2u);
    // The shared timer grows twice per step, so the first copy to find it past the limit ends early...
    int steps = 0;
    // The bound of 50 turns a ramp that never ends into a failed expectation below instead of a
    // hang.
    while (scene().liveRoutineCount() == 2u && steps < 50) {
        frames(1);
        ++steps;
    }
    // Two ticks a step make eight after four steps; the ninth, which ends a play ramp, is the
    // first copy's tick in step 5. The second copy then takes tick one of the new course in that
    // same step.
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(movement->speed, 3.0f);
    // ...and the other one, in the same step, goes on from the reset timer for a further full course
    // of nine ticks: eight more steps.
    int more = 0;
    while (scene().liveRoutineCount() == 1u && more < 50) {
        frames(1);
        ++more;
    }
    EXPECT_EQ(more, 8);
    EXPECT_EQ(movement->speed, 3.0f);
}

class BadModes : public RunnerFixture, public ::testing::WithParamInterface<int32_t> {};

// An unknown mode value is still written to the field, but logs one line and leaves the speed
// alone. Twenty frames are longer than the longest ramp of 13 steps, so a ramp started by mistake
// would show in the speed.
TEST_P(BadModes, AreStoredAndLoggedAndStartNoRamp) {
    settle();
    movement->speed = 5.0f;
    movement->UpdateMode(static_cast<Mode>(GetParam()));
    EXPECT_EQ(static_cast<int32_t>(movement->mode), GetParam());
    ASSERT_EQ(engine::Log::lines().size(), 1u);
    EXPECT_EQ(engine::Log::lines().front(), "hata!");
    EXPECT_EQ(scene().liveRoutineCount(), 0u);
    frames(20);
    EXPECT_EQ(movement->speed, 5.0f);
}

// Values just above midMode, which is 2, below zero, and far out of range.
INSTANTIATE_TEST_SUITE_P(Table, BadModes, ::testing::Values(3, -1, 1000));

// ---- forward run, steering and the camera target

TEST_F(RunnerFixture, RunsForwardOnlyWhilePlaying) {
    settle();
    frames(10);
    EXPECT_EQ(rig->position().z, 0.0f);
    play();
    frames(50, 1.0 / 60.0);
    // At the settled speed of 3 the rig covers 3 x 50 / 60 = 2.5 units. The run follows rendered
    // frame time, so the distance holds although these frames are shorter than a physics step.
    EXPECT_NEAR(rig->position().z, 3.0f * 50.0f / 60.0f, 1e-4f);
    manager->UpdateGameState(State::Stop);
    const float z = rig->position().z;
    frames(10);
    EXPECT_EQ(rig->position().z, z);
}

// One pointer action applied before a frame. None leaves the input untouched and its x is not
// read.
struct PointerStep {
    enum Kind { Down, Move, Up, None } kind;
    float x;
};

struct DragCase {
    const char* name;
    float swerveRange;
    float swerveSpeed;
    int32_t screenWidth;
    float startX;
    std::vector<PointerStep> steps;  // one frame each
    float endX;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Dragging : public RunnerFixture, public ::testing::WithParamInterface<DragCase> {};

// The expected gain is 2 x swerveRange x swerveSpeed / screenWidth units per pixel, and x is
// clamped to plus or minus swerveRange while a drag is on. ClampedAbove: 270 px x 4 / 540 = 2, so
// 1 + 2 = 3 is cut to 2.
TEST_P(Dragging, MovesByTheGainAndClampsToTheBand) {
    const DragCase& c = GetParam();
    settle();
    play();
    // These overwrite the fixture's values after settling, and the rig is placed last, so the case
    // starts from exactly startX.
    movement->swerveRange = c.swerveRange;
    movement->swerveSpeed = c.swerveSpeed;
    runtime.screenWidth = c.screenWidth;
    rig->setPosition({c.startX, 0.0f, 0.0f});
    for (const PointerStep& s : c.steps) {
        switch (s.kind) {
            case PointerStep::Down: runtime.input().pointerDown(s.x); break;
            case PointerStep::Move: runtime.input().pointerMove(s.x); break;
            case PointerStep::Up: runtime.input().pointerUp(s.x); break;
            case PointerStep::None: break;
        }
        // One frame per action lets the runner see each press, move and release separately;
        // several actions before one frame would merge their effect.
        frames(1, 1.0 / 60.0);
    }
    EXPECT_NEAR(rig->position().x, c.endX, 1e-5f);
}

using P = PointerStep;
// In ReleaseEndsTheDrag the move of 135 px gives 135 x 4 / 540 = 1. If the old position survived
// the release, the press at 400 would add 265 px, about 1.96 units, and the clamp would leave x at
// 2 instead of 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Dragging,
    ::testing::Values(
        DragCase{"FirstFrameOfADragMovesNothing", 2.0f, 1.0f, 540, 0.5f, {{P::Down, 100.0f}}, 0.5f},
        DragCase{"FirstFrameOfADragClampsToTheBand", 2.0f, 1.0f, 540, 3.0f, {{P::Down, 100.0f}}, 2.0f},
        DragCase{"WithoutADragNothingIsClamped", 2.0f, 1.0f, 540, 3.0f, {{P::None, 0.0f}, {P::None, 0.0f}}, 3.0f},
        // A drag across the whole screen moves 2 x swerveRange x swerveSpeed.
        DragCase{"WholeScreenWidth", 2.0f, 0.5f, 540, -1.0f, {{P::Down, 0.0f}, {P::Move, 540.0f}}, 1.0f},
        DragCase{"WholeWidthInSixFrames",
                 2.0f,
                 0.5f,
                 540,
                 -1.0f,
                 {{P::Down, 0.0f},
                  {P::Move, 90.0f},
                  {P::Move, 180.0f},
                  {P::Move, 270.0f},
                  {P::Move, 360.0f},
                  {P::Move, 450.0f},
                  {P::Move, 540.0f}},
                 1.0f},
        DragCase{"AWiderScreenHalvesTheGain", 2.0f, 0.5f, 1080, -1.0f, {{P::Down, 0.0f}, {P::Move, 540.0f}}, 0.0f},
        DragCase{"ClampedAbove", 2.0f, 1.0f, 540, 1.0f, {{P::Down, 0.0f}, {P::Move, 270.0f}}, 2.0f},
        DragCase{"ClampedBelow", 2.0f, 1.0f, 540, -1.0f, {{P::Down, 270.0f}, {P::Move, 0.0f}}, -2.0f},
        // After a release the next press starts a new drag from its own position.
        DragCase{"ReleaseEndsTheDrag",
                 2.0f,
                 1.0f,
                 540,
                 0.0f,
                 {{P::Down, 0.0f}, {P::Move, 135.0f}, {P::Up, 135.0f}, {P::Down, 400.0f}},
                 1.0f}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(RunnerFixture, AReleaseDuringAPauseLeavesTheOldDragPosition) {
    settle();
    play();
    runtime.input().pointerDown(100.0f);
    frames(1);
    manager->UpdateGameState(State::Stop);
    runtime.input().pointerUp(100.0f);
    // The frames run while the state is Stop, so the release comes and goes without steering
    // looking at it, and 100 px stays as the last drag position.
    frames(3);
    manager->UpdateGameState(State::Playing);
    runtime.input().pointerDown(235.0f);
    frames(1);
    // The new press continues from 100 px: 135 px at 540 / (2 x 2 x 1) px per unit.
    EXPECT_NEAR(rig->position().x, 1.0f, 1e-5f);
}

struct CamTargetCase {
    const char* name;
    double dt;
    float fx;  // fraction of the x gap closed in that frame
    float fz;
};

void PrintTo(const CamTargetCase& c, std::ostream* os) { *os << c.name; }

class CameraTarget : public RunnerFixture, public ::testing::WithParamInterface<CamTargetCase> {};

TEST_P(CameraTarget, EasesAfterTheRigAtHeightZero) {
    const CamTargetCase& c = GetParam();
    settle();
    play();
    rig->setPosition({1.5f, 0.7f, 0.0f});
    camTarget->setPosition({-0.5f, 4.0f, -3.0f});
    frames(1, c.dt);
    // Read after the frame on purpose: the target eases toward where the rig is after its own
    // move, and the check on r.z confirms that it did move.
    const engine::Vec3 r = rig->position();
    const engine::Vec3 t = camTarget->position();
    EXPECT_GT(r.z, 0.0f);
    EXPECT_NEAR(t.x, -0.5f + (r.x + 0.5f) * c.fx, 1e-5f);
    EXPECT_EQ(t.y, 0.0f);
    EXPECT_NEAR(t.z, -3.0f + (r.z + 3.0f) * c.fz, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraTarget,
                         ::testing::Values(CamTargetCase{"At60Fps", 1.0 / 60.0, 9.0f / 60.0f, 5.0f / 60.0f},
                                           // dt x 9 past 1: x lands on the rig; z still eases.
                                           CamTargetCase{"XJumpsAtANinthOfASecond", 0.15, 1.0f, 0.75f},
                                           CamTargetCase{"BothJumpAtAFifthOfASecond", 0.25, 1.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<CamTargetCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- final section and finish

class FinishTest : public RunnerFixture {
protected:
    // The base fixture has already created the final object, so its collider can be added here. It
    // is a trigger, which the rig can pass through.
    FinishTest() {
        finalBox = finalObject->addComponent<engine::BoxCollider>();
        finalBox->setIsTrigger(true);
    }
    // A whole final-wall cube at a place of the track.
    engine::BoxCollider* cube(engine::Vec3 at) {
        // The tag is what makes a contact count as a finish. The returned collider can be passed
        // to OnTriggerEnter directly, without the rig needing a collider.
        engine::GameObject* o = scene().createObject("Cube");
        o->setTag("finalCube");
        o->setPosition(at);
        return o->addComponent<engine::BoxCollider>();
    }
    // Counts lines that contain the text anywhere, unlike the fixture's logCount, which wants the
    // whole line to match.
    static int logContaining(const std::string& text) {
        int n = 0;
        for (const auto& line : engine::Log::lines())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    engine::BoxCollider* finalBox = nullptr;
};

struct HighScoreCase {
    const char* name;
    // When false the key is left out of the store and storedValue is ignored; a missing score and
    // a stored 0 are different cases.
    bool stored;
    float storedValue;
    float rigZ;  // the final object stands at z 100 with scale 2: depth = (rigZ - 100) / 2
    float expectStored;
    bool expectSaved;
};

void PrintTo(const HighScoreCase& c, std::ostream* os) { *os << c.name; }

class HighScores : public FinishTest, public ::testing::WithParamInterface<HighScoreCase> {};

// A finish saves its depth if no score exists or the depth is strictly greater. With the rig at
// 112 the depth is (112 - 100) / 2 = 6, which beats 5; at 110 it is 5 and nothing is written. At
// 99 it is -0.5, which loses to a stored 0 but would be saved if the key were absent.
TEST_P(HighScores, SavedOnlyWhenAbsentOrBeaten) {
    const HighScoreCase& c = GetParam();
    finalObject->setPosition({0.0f, 0.0f, 100.0f});
    finalObject->setLocalScale(engine::Vec3(2.0f));
    if (c.stored) {
        ASSERT_TRUE(store.setFloat("highscore", c.storedValue));
    }
    settle();
    rig->setPosition({0.3f, 0.0f, c.rigZ});
    movement->OnTriggerEnter(*cube({0.0f, 0.0f, c.rigZ}));
    ASSERT_TRUE(store.hasKey("highscore"));
    EXPECT_EQ(store.getFloat("highscore"), c.expectStored);
    ASSERT_EQ(eventCount("finish"), 1);
    // The finish event is expected to be the latest one, so back() picks it.
    EXPECT_EQ(GameEvents::events().back().data["saved"], c.expectSaved);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HighScores,
    ::testing::Values(HighScoreCase{"FirstFinishSavesANegativeDepth", false, 0.0f, 93.0f, -3.5f, true},
                      HighScoreCase{"AnEqualDepthSavesNothing", true, 5.0f, 110.0f, 5.0f, false},
                      HighScoreCase{"AGreaterDepthReplacesIt", true, 5.0f, 112.0f, 6.0f, true},
                      HighScoreCase{"ASmallerDepthSavesNothing", true, 5.0f, 104.0f, 5.0f, false},
                      HighScoreCase{"AStoredZeroIsStillAScore", true, 0.0f, 99.0f, 0.0f, false}),
    [](const ::testing::TestParamInfo<HighScoreCase>& info) { return std::string(info.param.name); });

TEST_F(FinishTest, TwoCubesTouchedInOneStepGiveOneFinish) {
    // Contacts come from the physics step in this test, so the rig needs a collider of its own.
    rig->addComponent<engine::BoxCollider>()->setIsTrigger(true);
    finalObject->setPosition({0.0f, 0.0f, -50.0f});  // behind: the run starts inside the final section
    // Side by side, so that the rig's box reaches both in the same physics step.
    cube({-0.4f, 0.0f, 3.0f});
    cube({0.4f, 0.0f, 3.0f});
    settle();
    play();
    int frame = 0;
    while (manager->state == State::Playing && frame < 200) {
        frames(1);
        ++frame;
    }
    ASSERT_EQ(manager->state, State::Stop);
    const float z = rig->position().z;
    // The rig advances 3 x 0.02 = 0.06 a frame, so the tolerance of 0.07 allows for about one
    // frame of overlap.
    EXPECT_NEAR(z, 2.0f, 0.07f) << "stopped where the boxes began to touch";
    // The final object stands at z -50 with scale 1, so the depth is (z + 50) / 1, measured from
    // the rig and not from the cube.
    EXPECT_EQ(store.getFloat("highscore"), z + 50.0f) << "the depth of the contact";
    // Sixty frames of 0.02 s make 1.2 s, enough to pass the one-second wait before Win and to
    // reveal a second finish, if there were one.
    frames(60);
    EXPECT_EQ(manager->state, State::Win);
    EXPECT_EQ(rig->position().z, z);
    EXPECT_EQ(eventCount("finish"), 1);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::Success), 1u);
    EXPECT_EQ(logContaining("no InGameUI"), 1) << "one Win, one level-complete sequence";
}

struct WinDelayCase {
    const char* name;
    float timeScale;
    double realSeconds;
};

void PrintTo(const WinDelayCase& c, std::ostream* os) { *os << c.name; }

class WinDelay : public FinishTest, public ::testing::WithParamInterface<WinDelayCase> {};

// The wait runs on scaled time, so its real length is 1 / timeScale: 2 s at 0.5 and a third of a
// second at 3. The tolerance is one frame, since the state can change at frame ends only.
TEST_P(WinDelay, WinComesOneScaledSecondAfterTheFinish) {
    const WinDelayCase& c = GetParam();
    settle();
    play();
    runtime.setTimeScale(c.timeScale);
    movement->OnTriggerEnter(*cube({0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(manager->state, State::Stop);
    const double start = runtime.time().realtime;
    // Caps the loop at 1000 frames, far more than the 120 or so of the slowest case, so a missing
    // Win fails instead of hanging.
    int guard = 0;
    while (manager->state == State::Stop && guard++ < 1000) frames(1, 1.0 / 60.0);
    EXPECT_EQ(manager->state, State::Win);
    EXPECT_NEAR(runtime.time().realtime - start, c.realSeconds, 1.0 / 60.0 + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, WinDelay,
                         ::testing::Values(WinDelayCase{"AtTheNormalPace", 1.0f, 1.0},
                                           WinDelayCase{"InScaledTime", 0.5f, 2.0},
                                           WinDelayCase{"AtTheSpeedUp", 3.0f, 1.0 / 3.0}),
                         [](const ::testing::TestParamInfo<WinDelayCase>& info) {
                             return std::string(info.param.name);
                         });

// Once a finish has been counted, a later cube must not stop the run, log or vibrate again, even
// with the state back at Playing. The wait begun by the first cube goes on regardless, and 70
// frames at 60 per second, about 1.17 s, carry it to Win.
TEST_F(FinishTest, FurtherCubesAfterAResumeChangeNothing) {
    settle();
    play();
    movement->OnTriggerEnter(*cube({0.0f, 0.0f, 1.0f}));
    manager->UpdateGameState(State::Playing);  // a pause and a resume before Win
    movement->OnTriggerEnter(*cube({0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(manager->state, State::Playing);
    EXPECT_EQ(eventCount("finish"), 1);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::Success), 1u);
    frames(70, 1.0 / 60.0);
    EXPECT_EQ(manager->state, State::Win);
}

TEST_F(FinishTest, TheFinalTriggerSlowsTheRunnerOnceAndSwitchesItselfOff) {
    rig->addComponent<engine::BoxCollider>()->setIsTrigger(true);
    finalObject->setPosition({0.0f, 0.0f, 3.0f});
    settle();
    play();
    int frame = 0;
    // Settling matters here: with no ramp alive, the 2 written by the trigger stays exact and the
    // loop can compare for equality.
    while (movement->speed != 2.0f && frame < 100) {
        frames(1);
        ++frame;
    }
    ASSERT_EQ(movement->speed, 2.0f);
    // Contact at the step after the boxes met; the rig runs on at 2 in that frame.
    EXPECT_NEAR(rig->position().z, 2.06f, 0.05f);
    EXPECT_FALSE(finalBox->enabled());
    EXPECT_EQ(movement->mode, Mode::playMode) << "no ramp, no mode change";
    EXPECT_EQ(eventCount("final"), 1);
    EXPECT_EQ(manager->state, State::Playing);
    // Switched off, the trigger reports nothing more while the rig runs through it.
    frames(30);
    EXPECT_EQ(eventCount("final"), 1);
    EXPECT_EQ(movement->speed, 2.0f);
}

// The trigger writes the speed but does not end a running ramp. After 3 of the voxel ramp's 9
// steps the speed becomes 2; step 4 closes 0.12 of the gap to 1, giving about 1.88, and the last 5
// steps reach 1 exactly.
TEST_F(FinishTest, ARampRunningAtTheFinalTriggerEasesOnFromTwoToItsTarget) {
    settle();
    movement->speed = 10.0f;
    movement->UpdateMode(Mode::voxelMode);
    frames(3);
    movement->OnTriggerEnter(*finalBox);
    EXPECT_EQ(movement->speed, 2.0f);
    frames(1);
    EXPECT_LT(movement->speed, 2.0f) << "eases on from 2 toward 1";
    frames(5);
    EXPECT_EQ(movement->speed, 1.0f);
}

TEST_F(FinishTest, OtherTagsDoNothing) {
    settle();
    play();
    engine::GameObject* gate = scene().createObject("Gate");
    gate->setTag("door");
    movement->OnTriggerEnter(*gate->addComponent<engine::BoxCollider>());
    EXPECT_EQ(manager->state, State::Playing);
    EXPECT_EQ(movement->speed, 3.0f);
    // Neither the change to Playing nor the contact adds an event.
    EXPECT_EQ(GameEvents::events().size(), 1u) << "only the first frame's mode";
}

}  // namespace
