// The state machine with a real thrower: a pause and a resume keep one throw loop going, and the
// wait that was running at the pause completes its remaining time.
#include <vector>

#include "tests/game/hook/HookFixture.h"

namespace {

using State = GameManager::State;

struct PauseCase {
    const char* name;
    int before;  // frames (one physics step each) from the tap to the pause
    int paused;  // frames at time scale 0
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class GameManagerLoopTest : public hooktest::HookFixture, public ::testing::WithParamInterface<PauseCase> {
public:
    static std::vector<uint64_t> throwFrames() {
        std::vector<uint64_t> out;
        for (const auto& e : GameEvents::events())
            if (e.kind == "throw") out.push_back(e.frame);
        return out;
    }
};

TEST_P(GameManagerLoopTest, APauseKeepsOneLoopAndItsWait) {
    const PauseCase& c = GetParam();
    const uint64_t tap = runtime.time().frameCount;
    manager->UpdateGameState(State::Playing);
    frames(c.before);
    if (c.paused > 0) {
        manager->UpdateGameState(State::Stop);
        runtime.setTimeScale(0.0f);
        frames(c.paused);
        runtime.setTimeScale(1.0f);
        manager->UpdateGameState(State::Playing);
    }
    frames(900 - c.before);
    const std::vector<uint64_t> throws = throwFrames();
    ASSERT_GE(throws.size(), 3u);
    // The first throw comes after 2 s (100 steps) of game time; the pause does not count.
    EXPECT_EQ(throws[0], tap + 100 + static_cast<uint64_t>(c.paused));
    // One loop: every throw after its own wait and flight, never two together.
    const uint64_t cycle = throws[1] - throws[0];
    EXPECT_GT(cycle, 100u);
    for (size_t i = 2; i < throws.size(); ++i) EXPECT_EQ(throws[i] - throws[i - 1], cycle) << i;
}

INSTANTIATE_TEST_SUITE_P(Pauses, GameManagerLoopTest,
                         ::testing::Values(PauseCase{"NoPause", 50, 0}, PauseCase{"PauseMidWait", 50, 200},
                                           PauseCase{"PauseRightAfterTheTap", 0, 37}),
                         [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

// The speed-up control pressed five times while paused leaves the state in Stop with time running at
// scale 3: the wait runs out during the pause, and that throw comes with the resume instead of ending
// the loop for the rest of the level.
class SpeedUpWhilePausedTest : public hooktest::HookFixture {};

TEST_F(SpeedUpWhilePausedTest, AThrowDueDuringTheFastPauseComesWithTheResumeAndTheLoopGoesOn) {
    manager->UpdateGameState(State::Playing);
    frames(50);
    manager->UpdateGameState(State::Stop);
    runtime.setTimeScale(0.0f);
    frames(10);
    runtime.setTimeScale(3.0f);
    frames(60);  // 3.6 s of game time: the 2 s wait ran out while stopped
    EXPECT_EQ(GameManagerLoopTest::throwFrames().size(), 0u) << "no throw while paused";
    runtime.setTimeScale(1.0f);
    const uint64_t resume = runtime.time().frameCount;
    manager->UpdateGameState(State::Playing);
    frames(900);
    const std::vector<uint64_t> throws = GameManagerLoopTest::throwFrames();
    ASSERT_GE(throws.size(), 3u) << "the hook keeps throwing after the resume";
    EXPECT_LE(throws[0], resume + 1);
    const uint64_t cycle = throws[1] - throws[0];
    for (size_t i = 2; i < throws.size(); ++i) EXPECT_EQ(throws[i] - throws[i - 1], cycle) << i;
}

TEST_F(SpeedUpWhilePausedTest, AThrowDueAtTheFinalWallStillEndsTheLoopAtTheWin) {
    manager->UpdateGameState(State::Playing);
    frames(20);
    manager->UpdateGameState(State::Stop);  // the runner reached the final wall
    frames(150);                            // the wait runs out while stopped
    manager->state = State::Win;            // as the win stores it (its level-complete sequence needs an interface)
    frames(600);
    EXPECT_EQ(GameManagerLoopTest::throwFrames().size(), 0u);
    EXPECT_EQ(scene().liveRoutineCount(), 0u) << "the loop has ended";
}

}  // namespace
