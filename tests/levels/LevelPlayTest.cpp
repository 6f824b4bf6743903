// The shipped levels played headless with --autoplay, as a player of the program would run them: the
// report, and the saved progress left in a data folder of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/Autoplay.h"
#include "app/HeadlessDriver.h"
#include "app/Level.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameEvents.h"
#include "game/state/GameManager.h"
#include "game/ui/InGameUI.h"
#include "tests/support/TempDir.h"
#include "LevelRun.h"

namespace {

using nlohmann::json;

class LevelPlay : public ::testing::Test {
protected:
    LevelPlay() { engine::Log::setSink({}); }

    // Plays `level` (a build index) headless with the bot, for at most `seconds`, and returns the report.
    json play(const std::string& level, double seconds) { return leveltest::playReport(level, seconds, data.path()); }
    // Saved progress as a later launch finds it.
    void withStore(const std::function<void(engine::PreferenceStore&)>& f) {
        engine::PreferenceStore store;
        ASSERT_TRUE(store.open(data.path()).ok);
        f(store);
    }
    static std::vector<json> events(const json& report, const std::string& kind) {
        return leveltest::reportEvents(report, kind);
    }

    testsupport::TempDir data;
};

TEST_F(LevelPlay, SecondLevelPlaysToWinThroughGatesStagesAndTheWall) {
    // The interface opens the saved level: this run is to play the second one.
    withStore([](engine::PreferenceStore& s) { s.setInt("lastPlayedLevel", 1); });
    const json r = play("1", 240.0);
    ASSERT_EQ(r["singletons"]["GameManager"]["state"], "Win");
    for (const json& line : r["log"]) EXPECT_EQ(line, "publisher SDK: initialized") << "no error in play";

    // Gates of all three kinds, positive, zero and negative, with the stats after each.
    std::set<std::string> modes;
    bool raised = false, kept = false, lowered = false;
    for (const json& e : events(r, "gate")) {
        if (e["data"]["what"] != "passed") continue;
        modes.insert(e["data"]["mode"].get<std::string>());
        const int n = e["data"]["number"];
        raised |= n > 0;
        kept |= n == 0;
        lowered |= n < 0;
        EXPECT_TRUE(e["data"].contains("targetLenght") && e["data"].contains("attackSpeed") &&
                    e["data"].contains("attackPower") && e["data"].contains("stage"));
    }
    EXPECT_EQ(modes, (std::set<std::string>{"range", "rate", "power", "bonus"})) << "a bonus door of the boiler too";
    EXPECT_TRUE(raised && kept && lowered);
    // Of the pair of gates side by side one only was taken.
    int pairTaken = 0;
    for (const json& e : events(r, "gate"))
        if (e["data"]["what"] == "passed" &&
            (e["data"]["gate"] == "Gates/RateGate1" || e["data"]["gate"] == "Gates/RangeGateDown1"))
            ++pairTaken;
    EXPECT_EQ(pairTaken, 1);

    // Stage changes up, up again and back down.
    std::set<std::pair<int, int>> stages;
    for (const json& e : events(r, "stage")) stages.emplace(e["data"]["from"], e["data"]["to"]);
    EXPECT_TRUE(stages.count({0, 1}) && stages.count({1, 2}) && stages.count({2, 1}));
    EXPECT_FALSE(stages.count({1, 0}) || stages.count({2, 0})) << "stage 0 is never chosen again";

    // Cubes hit and burst; the prize is the base prize plus the money of the burst cubes.
    int burstMoney = 0;
    int hits = 0;
    for (const json& e : events(r, "cube")) {
        if (e["data"]["what"] == "hit") ++hits;
        if (e["data"]["what"] == "burst") burstMoney += e["data"]["money"].get<int>();
    }
    EXPECT_GE(hits, 2);
    EXPECT_GT(burstMoney, 0);
    EXPECT_EQ(r["singletons"]["InGameUI"]["levelEndPrizeMoney"], 100 + burstMoney);

    // The finish: best depth saved, the hand's pose, Win one second after it.
    const auto finish = events(r, "finish");
    ASSERT_EQ(finish.size(), 1u);
    const float depth = finish[0]["data"]["depth"];
    EXPECT_GT(depth, 0.0f) << "past the start of the final section";
    EXPECT_EQ(r["preferences"]["highscore"].get<float>(), depth);
    EXPECT_EQ(events(r, "finishPose").size(), 1u);
    const auto win = events(r, "win");
    ASSERT_EQ(win.size(), 1u);
    const double winAt = win[0]["time"];
    EXPECT_NEAR(winAt - finish[0]["time"].get<double>(), 1.0, 1e-3) << "Win one second after the finish";
    EXPECT_NEAR(r["simulatedSeconds"].get<double>() - winAt, 3.0, 0.02) << "the run ends 3 s after Win";

    EXPECT_EQ(r["preferences"]["money"], 100 + burstMoney) << "the prize is saved before the run ends";

    withStore([&](engine::PreferenceStore& s) {
        ASSERT_TRUE(s.hasKey("highscore"));
        EXPECT_EQ(s.getFloat("highscore"), depth);
        EXPECT_EQ(s.getInt("money"), 100 + burstMoney);
    });
}

TEST_F(LevelPlay, PlayedAgainAnEqualDepthIsNoNewBest) {
    withStore([](engine::PreferenceStore& s) { s.setInt("lastPlayedLevel", 1); });
    const json first = play("1", 240.0);
    const float depth = events(first, "finish").at(0)["data"]["depth"];
    // The same seed plays the same run: the same depth, which is no new best.
    const json second = play("1", 240.0);
    const auto finish = events(second, "finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["data"]["depth"].get<float>(), depth);
    EXPECT_EQ(finish[0]["data"]["saved"], false);
    withStore([&](engine::PreferenceStore& s) { EXPECT_EQ(s.getFloat("highscore"), depth); });
}

// The level-complete sequence counts the prize up and saves it (0.2 s + 0.7 s + the count-up); here the
// bot plays on through the app's pieces and the store is checked directly.
TEST_F(LevelPlay, SecondLevelSavesItsPrizeAfterTheWin) {
    app::registerComponentTypes();
    engine::PreferenceStore store;
    ASSERT_TRUE(store.open(data.path()).ok);
    store.setInt("lastPlayedLevel", 1);
    engine::PreferenceStore::setCurrent(&store);
    engine::Haptics haptics;
    engine::Haptics::setCurrent(&haptics);
    GameEvents::clear();
    {
        engine::Runtime runtime;
        app::Options o;
        o.level = "1";
        app::LevelLoad level = app::loadLevel(o, runtime);
        ASSERT_NE(level.scene, nullptr) << level.error;
        runtime.setScene(std::move(level.scene));
        app::HeadlessDriver driver(runtime, 60.0);
        app::Autoplay bot(60.0);
        driver.setBeforeFrame([&](engine::Runtime& rt, int64_t f, app::FrameCalls& c) { bot.beforeFrame(rt, f, c); });
        int64_t winFrame = -1;
        driver.run(60 * 240, [&] {
            const GameManager* gm = GameManager::GetInstance();
            if (winFrame < 0 && gm && gm->state == GameManager::State::Win) winFrame = driver.framesRun();
            return winFrame >= 0 && driver.framesRun() - winFrame >= 3 * 60;
        });
        ASSERT_GE(winFrame, 0) << "the level is won";
        int burstMoney = 0;
        for (const auto& e : GameEvents::events())
            if (e.kind == "cube" && e.data["what"] == "burst") burstMoney += e.data["money"].get<int>();
        ASSERT_NE(InGameUI::GetInstance(), nullptr);
        EXPECT_EQ(InGameUI::GetInstance()->levelEndPrizeMoney, 100 + burstMoney);
        EXPECT_EQ(store.getInt("money"), 100 + burstMoney);
        EXPECT_TRUE(store.hasKey("highscore"));
    }
    engine::Haptics::setCurrent(nullptr);
    engine::PreferenceStore::setCurrent(nullptr);
    withStore([&](engine::PreferenceStore& s) { EXPECT_GT(s.getInt("money"), 100) << "kept for the next launch"; });
}

TEST_F(LevelPlay, FirstLevelGrabsFromSeveralStructuresOntoTheBeltInThirtySeconds) {
    const json r = play("0", 30.0);
    EXPECT_NEAR(r["simulatedSeconds"].get<double>(), 30.0, 0.02);
    std::set<std::string> structures;
    int grabbed = 0;
    for (const json& e : events(r, "throw"))
        if (e["data"]["tag"] == "hookable") {
            const std::string target = e["data"]["target"];
            structures.insert(target.substr(0, target.find('/')));
        }
    for (const json& e : events(r, "grab")) grabbed += e["data"]["blocks"].get<int>();
    EXPECT_GE(structures.size(), 3u);
    EXPECT_GE(grabbed, 20);
    EXPECT_GE(static_cast<int>(events(r, "belt").size()), grabbed - 10) << "the last haul may still be under way";
}


TEST_F(LevelPlay, ThirdLevelPlaysToWinWithTwoHooksFromTheStart) {
    withStore([](engine::PreferenceStore& s) { s.setInt("lastPlayedLevel", 2); });
    const json r = play("2", 240.0);
    ASSERT_EQ(r["scene"]["name"], "level3");
    ASSERT_EQ(r["singletons"]["GameManager"]["state"], "Win");
    EXPECT_EQ(r["singletons"]["GameManager"]["TwoHookMode"], true);
    for (const json& line : r["log"]) EXPECT_EQ(line, "publisher SDK: initialized") << "no error in play";

    // Both hooks throw, the right one first, and both grab blocks that go onto the belt.
    std::map<std::string, int> throws, grabs;
    for (const json& e : events(r, "throw")) ++throws[e["data"]["hook"].get<std::string>()];
    for (const json& e : events(r, "grab"))
        grabs[e["data"]["hook"].get<std::string>()] += e["data"]["blocks"].get<int>();
    EXPECT_GE(throws["R"], 10);
    EXPECT_GE(throws["L"], 10);
    EXPECT_EQ(events(r, "throw").at(0)["data"]["hook"], "R");
    EXPECT_GT(grabs["R"], 0);
    EXPECT_GT(grabs["L"], 0);
    EXPECT_GE(static_cast<int>(events(r, "belt").size()), grabs["R"] + grabs["L"] - 20);

    // Gates change the one set of stats; stages switch; the finish leaves the hands as they are.
    EXPECT_FALSE(events(r, "gate").empty());
    EXPECT_FALSE(events(r, "stage").empty());
    EXPECT_EQ(events(r, "finish").size(), 1u);
    EXPECT_TRUE(events(r, "finishPose").empty()) << "no finish pose with two hooks";
}

}  // namespace
