/*
 * Tests the game's state machine without the objects it controls. Passing a new state stores it,
 * and the old state decides whether a throw loop is started as well. As nothing is there to be
 * started, each attempt shows up as a log line, and the tests count those lines. The first frame
 * overwrites the state with WaitToTap, so tests of transitions run one frame before they begin.
 * The last part checks how the state appears in the component registry and that creating the SDK
 * component initializes the publisher SDK.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/PublisherSdk.h"
#include "game/GameRegistry.h"
#include "game/state/GameManager.h"
#include "game/state/SDKInit.h"

namespace {

using State = GameManager::State;

// These scenes hold no thrower and no interface, so every attempt of the state machine to start a
// throw loop or the level-complete sequence leaves one line in the log naming whom it tried to reach.
// That makes the attempts countable whatever the throwers do once they are complete.
constexpr const char* kSingleThrower = "no Player";
// Does not contain the text "no Player", so counting one kind of thrower does not pick up the
// other's lines.
constexpr const char* kTwoHookThrower = "no TwoHookPlayer";
constexpr const char* kInterface = "no InGameUI";
constexpr const char* kBadState = "GameState  hata!";

class GameManagerTest : public ::testing::Test {
protected:
    GameManagerTest() {
        engine::Log::setSink({});
        // The log is shared by the whole process. Without clearing it, lines of an earlier test
        // would be counted here.
        engine::Log::clear();
        runtime.setScene(std::make_unique<engine::Scene>("level"));
        manager = runtime.scene().createObject("GameManager")->addComponent<GameManager>();
    }

    // Counts lines that contain the text, not occurrences, so one attempt counts as one.
    static int count(const std::string& text) {
        int n = 0;
        for (const auto& line : engine::Log::lines())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime.frame(1.0 / 60.0);
    }

    engine::Runtime runtime;
    // Owned by the scene, so it dangles once the runtime gets another one; a test that changes
    // scenes must not use it afterwards.
    GameManager* manager = nullptr;
};

TEST_F(GameManagerTest, CreationSetsTheInstanceAndTheFirstFrameOnlyStoresWaitToTap) {
    EXPECT_EQ(GameManager::GetInstance(), manager);
    // A value that differs from WaitToTap, so the check proves that the first frame really wrote
    // the state.
    manager->state = State::Win;  // as a level might hold it
    frames(1);
    EXPECT_EQ(manager->state, State::WaitToTap);
    EXPECT_TRUE(engine::Log::lines().empty()) << "the first frame must start nothing";
}

TEST_F(GameManagerTest, TheInstanceGoesWithItsScene) {
    runtime.setScene(std::make_unique<engine::Scene>("next"));
    EXPECT_EQ(GameManager::GetInstance(), nullptr);
}

// One row of the table: the states to pass and how many attempts of each kind they must cause in
// total.
struct TransitionCase {
    const char* name;
    std::vector<State> states;  // passed to UpdateGameState in this order, after the first frame
    int singleStarts;
    int levelCompletes;
};

// Makes the test framework print the row's name in a failure message instead of its raw bytes.
void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

class GameManagerTransitions : public GameManagerTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(GameManagerTransitions, StartsOnlyWhatTheOldStateAllows) {
    const TransitionCase& c = GetParam();
    frames(1);
    for (State s : c.states) {
        manager->UpdateGameState(s);
        EXPECT_EQ(manager->state, s) << "the new state is stored in every case";
        // Gives anything the call set going a frame to run, so that a late attempt is counted too.
        frames(1);
    }
    EXPECT_EQ(count(kSingleThrower), c.singleStarts);
    // TwoHookMode is left at its default in these rows, so the two-hook thrower must not be
    // reached.
    EXPECT_EQ(count(kTwoHookThrower), 0);
    EXPECT_EQ(count(kInterface), c.levelCompletes);
    EXPECT_EQ(count(kBadState), 0);
}

// In ResumeAfterFinish the first Playing makes the one start and Win the one level-complete
// attempt; the last Playing comes from Stop and starts nothing, which gives 1 and 1. PlayingAgain
// goes from Playing to Playing, which is not exempt, and gives 2. The row names become test names,
// so they must be plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, GameManagerTransitions,
    ::testing::Values(
        TransitionCase{"TapToStart", {State::Playing}, 1, 0},
        // The loop that ran before the pause carries on by itself: no second one.
        TransitionCase{"PauseAndResume", {State::Playing, State::Stop, State::Playing}, 1, 0},
        TransitionCase{"PauseTwice", {State::Playing, State::Stop, State::Playing, State::Stop, State::Playing}, 1, 0},
        // Only a return from Stop is exempt; any other old state starts another loop.
        TransitionCase{"PlayingAgain", {State::Playing, State::Playing}, 2, 0},
        TransitionCase{"FromDead", {State::Dead, State::Playing}, 1, 0},
        TransitionCase{"FinishThenWin", {State::Playing, State::Stop, State::Win}, 1, 1},
        TransitionCase{"ResumeAfterFinish", {State::Playing, State::Stop, State::Win, State::Stop, State::Playing}, 1, 1},
        TransitionCase{"WaitToTapAndDeadStartNothing", {State::WaitToTap, State::Dead, State::Stop}, 0, 0}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, TwoHookModePicksTheTwoHookThrower) {
    frames(1);
    manager->TwoHookMode = true;
    manager->UpdateGameState(State::Playing);
    EXPECT_EQ(count(kTwoHookThrower), 1);
    EXPECT_EQ(count(kSingleThrower), 0);

    manager->UpdateGameState(State::Stop);
    manager->UpdateGameState(State::Playing);
    EXPECT_EQ(count(kTwoHookThrower), 1) << "a resume starts no second pair of loops";
}

TEST_F(GameManagerTest, OutOfRangeStatesAreLoggedAndStored) {
    frames(1);
    // The values just outside the known states on both sides, one further away, and both ends of
    // the integer range.
    const int32_t values[] = {5, -1, 100, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    int logged = 0;
    for (int32_t v : values) {
        manager->UpdateGameState(static_cast<State>(v));
        ++logged;
        // Every bad value adds its own line, also when the state before it was bad.
        EXPECT_EQ(count(kBadState), logged) << v;
        EXPECT_EQ(static_cast<int32_t>(manager->state), v);
        EXPECT_NE(manager->state, State::Playing);
    }
    EXPECT_EQ(count(kSingleThrower) + count(kTwoHookThrower) + count(kInterface), 0);
    // The exact text, two blanks included.
    EXPECT_EQ(engine::Log::lines().front(), "GameState  hata!");
}

TEST_F(GameManagerTest, AfterABadStatePlayingStartsTheLoop) {
    frames(1);
    // Only an old state of Stop holds back a new loop. The stored 5 is not Stop, so Playing starts
    // one.
    manager->UpdateGameState(static_cast<State>(5));
    manager->UpdateGameState(State::Playing);
    EXPECT_EQ(count(kSingleThrower), 1);
}

TEST(GameManagerRegistry, LevelsNameTheStateAndTheSnapshotShowsIt) {
    registerGameComponents();
    const engine::ComponentType* type = engine::ComponentRegistry::global().find("GameManager");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isSingleton());
    ASSERT_NE(type->field("state"), nullptr);
    ASSERT_NE(type->field("TwoHookMode"), nullptr);
    // The field's type description lists the state names in quotes, which is how a level may write
    // them.
    EXPECT_NE(type->field("state")->typeName.find("\"Stop\""), std::string::npos);

    // Stands alone without a scene; a snapshot only reads the fields. A known state is written as
    // its name, and one without a name as its number.
    GameManager gm;
    gm.state = State::Win;
    gm.TwoHookMode = true;
    EXPECT_EQ(type->snapshot(gm), (nlohmann::json{{"TwoHookMode", true}, {"state", "Win"}}));
    gm.state = static_cast<State>(-1);
    EXPECT_EQ(type->snapshot(gm)["state"], -1) << "a logged bad value shows as its number";
}

TEST(SDKInitTest, SetsUpThePublisherSdkOnCreation) {
    engine::Log::setSink({});
    std::vector<std::string> sdkLog;
    engine::PublisherSdk sdk([&](const std::string& line) { sdkLog.push_back(line); });
    engine::PublisherSdk::setCurrent(&sdk);
    {
        // The inner block destroys the runtime and its components while the SDK object still
        // exists and is current.
        engine::Runtime runtime;
        runtime.setScene(std::make_unique<engine::Scene>("level"));
        runtime.scene().createObject("SDK")->addComponent<SDKInit>();
        EXPECT_EQ(sdk.initializeCalls(), 1) << "before any first frame";
        runtime.frame(1.0 / 60.0);
        EXPECT_EQ(sdk.initializeCalls(), 1);
        // The next level scene asks again; the SDK sets up only once.
        runtime.setScene(std::make_unique<engine::Scene>("next"));
        runtime.scene().createObject("SDK")->addComponent<SDKInit>();
        // The counter counts requests, so the second scene raises it to 2. The single log line
        // checked below shows that the setup itself ran once.
        EXPECT_EQ(sdk.initializeCalls(), 2);
    }
    EXPECT_TRUE(sdk.isInitialized());
    EXPECT_EQ(sdkLog.size(), 1u);
    // The SDK object is local to this test; leaving it current would give later tests a dangling
    // pointer.
    engine::PublisherSdk::setCurrent(nullptr);
}

}  // namespace
