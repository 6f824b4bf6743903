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
protected:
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

}  // namespace
