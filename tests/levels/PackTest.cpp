// The shipped pack, level by level, as a new player meets it: each level played headless by the bot
// from a fresh data folder reaches Win, saves its prize and a best depth, and lays every grabbed block
// on the belt (or throws it to the back point); the pickup level switches to two hooks and throws
// both after it; throw-back levels burst blocks into debris that fly off under physics; every level's
// sound registry starts a background track and clicks on the haptic toggle. Each level is a case of
// its own, so CTest runs them side by side.
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "LevelRun.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Widgets.h"
#include "game/hook/Player.h"
#include "game/sound/AudioManager.h"
#include "game/sound/AudioNames.h"
#include "game/track/finalCreate.h"
#include "game/twohook/TwoHookPlayer.h"
#include "game/ui/InGameUI.h"

namespace leveltest {
namespace {

using nlohmann::json;

struct Shipped {
    int index;
    std::string file;
};

std::vector<Shipped> shipped() {
    std::vector<Shipped> out;
    const auto files = shippedLevelFiles();
    for (size_t i = 0; i < files.size(); ++i) out.push_back({static_cast<int>(i), files[i]});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Shipped>& info) {
    return std::filesystem::path(info.param.file).stem().string();
}

// What a level holds, read from its loaded scene.
struct Pieces {
    bool pickup = false;  // a double-hook pickup on the track
    bool twoFromStart = false;
    bool throwBack = false;  // the active thrower throws blocks back
    std::string name;
};

Pieces piecesOf(const engine::Scene& s) {
    Pieces p;
    p.name = s.name();
    p.pickup = !s.findAllWithTag("doubleHook").empty();
    const GameManager* gm = s.findObjectOfType<GameManager>();
    p.twoFromStart = gm && gm->TwoHookMode;
    if (const Player* single = s.findObjectOfType<Player>()) p.throwBack = single->backMachine;
    if (const TwoHookPlayer* two = s.findObjectOfType<TwoHookPlayer>()) p.throwBack = p.throwBack || two->backMachine;
    return p;
}

Pieces piecesOf(int index) {
    LevelRun run;
    return run.open(index) ? piecesOf(run.runtime.scene()) : Pieces{};
}

class ShippedLevel : public ::testing::TestWithParam<Shipped> {
protected:
    ShippedLevel() { engine::Log::setSink({}); }

    // The program's own run: hookrun --headless --autoplay --level N --data-dir <fresh> --seconds 300.
    json play() { return playReport(std::to_string(GetParam().index), 300.0, data.path()); }
    static std::vector<json> events(const json& report, const std::string& kind) { return reportEvents(report, kind); }

    testsupport::TempDir data;
};

TEST_P(ShippedLevel, AutoplayFromAFreshDataFolderWinsAndSavesPrizeAndBestDepth) {
    const Pieces pieces = piecesOf(GetParam().index);
    const json r = play();
    EXPECT_EQ(r["scene"]["name"], pieces.name) << "the level asked for is the one played";
    ASSERT_EQ(r["singletons"]["GameManager"]["state"], "Win");
    for (const json& line : r["log"]) EXPECT_EQ(line, "publisher SDK: initialized") << "no error in play";

    const int prize = r["singletons"]["InGameUI"]["levelEndPrizeMoney"];
    EXPECT_GT(prize, 0);
    EXPECT_EQ(r["preferences"]["money"], prize) << "a fresh player's money is this level's prize";
    ASSERT_TRUE(r["preferences"].contains("highscore"));
    const auto finish = events(r, "finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_GT(finish[0]["data"]["depth"].get<float>(), 0.0f) << "past the start of the final section";
    EXPECT_EQ(r["preferences"]["highscore"].get<float>(), finish[0]["data"]["depth"].get<float>());

    // Every block grabbed is laid on the belt, or thrown to the back point and burst there.
    int grabbed = 0;
    for (const json& e : events(r, "grab")) grabbed += e["data"]["blocks"].get<int>();
    const int onBelt = static_cast<int>(events(r, "belt").size());
    const auto bursts = events(r, "backBurst");
    EXPECT_GT(grabbed, 0);
    EXPECT_EQ(onBelt + static_cast<int>(bursts.size()), grabbed);
    if (pieces.throwBack) {
        EXPECT_EQ(onBelt, 0) << "a throw-back level has no belt";
        for (const json& b : bursts) EXPECT_EQ(b["data"]["debris"], 5);
    } else {
        EXPECT_TRUE(bursts.empty());
    }

    // Throws: the single hook's carry no hook name, the two hooks' "R" and "L".
    const auto pickup = events(r, "doubleHook");
    std::map<std::string, int> before, after;
    const double switchedAt = pickup.empty() ? 1e9 : pickup[0]["time"].get<double>();
    for (const json& e : events(r, "throw")) {
        const std::string hook = e["data"].value("hook", "single");
        ++(e["time"].get<double>() < switchedAt ? before : after)[hook];
    }
    if (pieces.pickup) {
        ASSERT_EQ(pickup.size(), 1u) << "the pickup is taken once";
        EXPECT_GT(before["single"], 0);
        EXPECT_EQ(before.size(), 1u) << "one hook up to the pickup";
        EXPECT_GT(after["R"], 0);
        EXPECT_GT(after["L"], 0);
        EXPECT_EQ(after.count("single"), 0u) << "the single hook is gone after it";
        EXPECT_EQ(r["singletons"]["GameManager"]["TwoHookMode"], true);
    } else if (pieces.twoFromStart) {
        EXPECT_GT(before["R"], 0);
        EXPECT_GT(before["L"], 0);
        EXPECT_EQ(before.count("single"), 0u);
    } else {
        EXPECT_EQ(before.size(), 1u);
        EXPECT_GT(before["single"], 0);
    }
}

TEST_P(ShippedLevel, SoundRegistryStartsATrackAndClicksOnTheHapticToggle) {
    LevelRun run;
    ASSERT_TRUE(run.open(GetParam().index));
    run.autoplay = false;
    run.runUntil([] { return false; }, 0.1);
    const std::vector<std::string> atStart = run.played();
    ASSERT_EQ(atStart.size(), 1u) << ::testing::PrintToString(atStart);
    EXPECT_THAT(atStart[0], ::testing::AnyOf("Audio: backgroundMusic1", "Audio: backgroundMusic2"));

    // As a player: the pause button, then the haptic toggle on the pause panel.
    engine::Scene& s = run.runtime.scene();
    const auto press = [&](const std::string& path) {
        engine::GameObject* o = s.findByPath(path);
        ASSERT_NE(o, nullptr) << path;
        EXPECT_TRUE(o->getComponent<engine::ui::Button>()->click()) << path;
    };
    press("UI/PauseButton");
    press("UI/PausePanel/Settings/HapticToggle");
    const std::vector<std::string> all = run.played();
    ASSERT_EQ(all.size(), 2u) << ::testing::PrintToString(all);
    EXPECT_EQ(all[1], "Audio: buttonClick");
    EXPECT_EQ(run.store.getInt("hapticState"), 0) << "the toggle switched haptics off";
}

INSTANTIATE_TEST_SUITE_P(Pack, ShippedLevel, ::testing::ValuesIn(shipped()), caseName);

// Throw-back levels: the blocks that reach the back point burst into five debris each, which fly off
// under physics: moving, away from the point where they were made.
class ThrowBackLevel : public ::testing::TestWithParam<Shipped> {};

TEST_P(ThrowBackLevel, BurstsIntoDebrisThatFlyAwayFromTheBackPoint) {
    LevelRun run;
    ASSERT_TRUE(run.open(GetParam().index));
    ASSERT_TRUE(run.runUntil([] { return !LevelRun::events("backBurst").empty(); }, 120.0)) << "no burst";
    engine::Scene& s = run.runtime.scene();
    const engine::GameObject* backPoint = s.findByPath("Rig/Runner/BackPoint");
    ASSERT_NE(backPoint, nullptr);
    const engine::Vec3 at = backPoint->position();  // where this frame's debris were made
    std::map<engine::GameObject*, engine::Vec3> start;
    s.visitActive([&](engine::GameObject& o) {
        if (o.layer() == 13) start[&o] = o.position();
        return true;
    });
    ASSERT_GE(start.size(), 5u) << "five debris per burst";
    for (const auto& [o, p] : start) EXPECT_LT(glm::length(p - at), 0.5f) << o->path() << " starts at the back point";
    run.runUntil([] { return false; }, 0.2);
    int movedAway = 0;
    for (const auto& [o, p] : start) {
        bool alive = false;
        s.visitActive([&](engine::GameObject& x) { return !(alive = &x == o); });
        if (alive && glm::length(o->position() - p) > 0.05f &&
            glm::length(o->position() - at) > glm::length(p - at) + 0.05f)
            ++movedAway;
    }
    EXPECT_GE(movedAway, 5) << "of " << start.size() << " debris";
}

std::vector<Shipped> throwBackLevels() {
    std::vector<Shipped> out;
    for (const Shipped& l : shipped())
        if (piecesOf(l.index).throwBack) out.push_back(l);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Pack, ThrowBackLevel, ::testing::ValuesIn(throwBackLevels()), caseName);

// The pack as a whole holds every piece of the game, and every level agrees on its size.
TEST(Pack, HoldsEveryPieceAndAgreesOnItsSize) {
    const auto files = shippedLevelFiles();
    ASSERT_GE(files.size(), 10u);
    int pickups = 0, twoFromStart = 0, singleBack = 0, twoBack = 0, masked = 0;
    std::set<std::string> names;
    for (size_t i = 0; i < files.size(); ++i) {
        LevelRun run;
        ASSERT_TRUE(run.open(static_cast<int>(i)));
        engine::Scene& s = run.runtime.scene();
        names.insert(s.name());
        const InGameUI* ui = s.findObjectOfType<InGameUI>();
        ASSERT_NE(ui, nullptr) << files[i];
        EXPECT_EQ(ui->levelCountOfGame, static_cast<int>(files.size()) - 1) << files[i];
        const finalCreate* wall = s.findObjectOfType<finalCreate>();
        ASSERT_NE(wall, nullptr) << files[i] << ": every level ends at a final wall";
        EXPECT_EQ(wall->healthList.size(), 10u) << files[i];
        const AudioManager* audio = s.findObjectOfType<AudioManager>();
        ASSERT_NE(audio, nullptr) << files[i];
        std::set<std::string> sounds;
        for (const Sound& r : audio->sounds) {
            EXPECT_NE(r.clip, nullptr) << files[i] << ": " << r.name;
            sounds.insert(r.name);
        }
        for (const char* n : {"buttonClick", "backgroundMusic1", "backgroundMusic2", AudioNames::backgroundMusic,
                              AudioNames::growUp, AudioNames::levelComplete, AudioNames::pickup, AudioNames::wrongDoor})
            EXPECT_TRUE(sounds.count(n)) << files[i] << " has no sound " << n;
        const Pieces p = piecesOf(s);
        pickups += p.pickup;
        twoFromStart += p.twoFromStart;
        singleBack += p.throwBack && !p.twoFromStart;
        twoBack += p.throwBack && p.twoFromStart;
        bool mask = false;
        s.visitActive([&](engine::GameObject& o) {
            for (const auto& c : o.components())
                if (c->type() && c->type()->name() == "MaskObject") mask = true;
            return true;
        });
        masked += mask;
    }
    EXPECT_EQ(names.size(), files.size()) << "every level is its own";
    EXPECT_GE(pickups, 1);
    EXPECT_GE(twoFromStart, 1);
    EXPECT_GE(singleBack, 1);
    EXPECT_GE(twoBack, 1);
    EXPECT_GE(masked, 1);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// A new player plays the pack in order: each level won by the bot, its prize saved, then NEXT on the
// level-complete panel; after the last level NEXT leads back to the first.
TEST(Pack, PlayedInOrderThroughNextVisitsEveryLevelOnceAndWrapsToTheFirst) {
    const auto files = shippedLevelFiles();
    ASSERT_GE(files.size(), 10u);
    LevelRun run;
    ASSERT_TRUE(run.open(0));
    std::vector<std::string> visited;
    int money = 0;
    for (size_t k = 0; k <= files.size(); ++k) {
        const engine::Scene* scene = &run.runtime.scene();
        visited.push_back(scene->name());
        if (k == files.size()) break;  // back at the first level
        ASSERT_TRUE(run.runUntil([&] { return run.won(); }, 300.0)) << scene->name() << " is not won";
        const int prize = InGameUI::GetInstance()->levelEndPrizeMoney;
        EXPECT_GT(prize, 0) << scene->name();
        ASSERT_TRUE(run.runUntil([&] { return run.store.getInt("money") != money; }, 5.0))
            << scene->name() << ": the prize is not saved";
        EXPECT_EQ(run.store.getInt("money"), money + prize) << scene->name();
        money = run.store.getInt("money");
        engine::GameObject* next = run.runtime.scene().findByPath("UI/LevelCompletePanel/NextButton");
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(run.runUntil([&] { return next->activeInHierarchy(); }, 5.0)) << "the panel shows NEXT";
        EXPECT_TRUE(next->getComponent<engine::ui::Button>()->click());
        ASSERT_TRUE(run.runUntil([&] { return &run.runtime.scene() != scene; }, 5.0)) << "NEXT loads a level";
    }
    std::vector<std::string> expected;
    for (const std::string& f : files) expected.push_back(std::filesystem::path(f).stem().string());
    expected.push_back(expected.front());
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(run.store.getInt("lastPlayedLevel"), 0);
    EXPECT_EQ(run.store.getInt("fakeLevel"), static_cast<int>(files.size()) + 1) << "the shown number keeps growing";
    for (const std::string& line : engine::Log::lines())
        if (line != "publisher SDK: initialized") ADD_FAILURE() << line;
}

}  // namespace
}  // namespace leveltest
