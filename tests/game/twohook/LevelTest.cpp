// The level that starts with two hooks, as shipped: it is scene 2 of the list, its two-hook thrower
// passes the level check and plays both hooks onto the belt; level data that the thrower cannot play
// with is rejected before the level starts, naming the object, the component and the field.
#include <fstream>
#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "tests/support/GameServices.h"
#include "TwoHookFixture.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/SceneList.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/LevelJson.h"

namespace twohooktest {
namespace {

using nlohmann::json;

// Serves twice: as the file that is read, and as the name handed to the loader, which every
// expected error must start with.
constexpr const char* kLevel = "levels/level3.json";

// Returns the level by value, so a test can edit its own json without changing what the next test
// reads.
json thirdLevel() { return testsupport::inlinedLevel(HOOKRUN_ASSET_DIR, kLevel); }

// The result points into the passed json: an edit through it changes that level, and it must not
// outlive it. Paths are given below "Rig/".
json& rig(json& level, const std::string& path) { return testsupport::templateObject(level, "Rig/" + path); }

json& twoHooks(json& level) { return testsupport::componentOf(rig(level, "Runner/TwoHooks"), "TwoHookPlayer"); }

// Goes through text on purpose: the edited json is dumped and parsed again, so a broken level
// takes the same way in as an intact one.
engine::SceneLoadResult load(const json& level) {
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    // Matches the list position of kLevel and the saved level 2 that ThirdLevel stores. With
    // another index the interface's first frame would see a different saved level and ask for a
    // scene change.
    o.buildIndex = 2;
    return engine::loadSceneText(level.dump(), kLevel, o);
}

// One way to spoil the level data, with the complaint it must cause. The entries are independent,
// since each test applies its edit to a fresh level.
struct BadLevel {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* message;  // a part of the one message
};

const BadLevel kBad[] = {
    {"one holder for both hooks",
     [](json& l) {
         twoHooks(l)["hookEndL"] = {{"ref", "Rig/HookEndR"}};
     },
     R"(object "Rig/Runner/TwoHooks", component TwoHookPlayer, field "hookEndL": each hook needs its own holder; hookEndL is hookEndR)"},
    {"holder without bones",
     [](json& l) {
         twoHooks(l)["hookEndR"] = {{"ref", "Rig/CamTarget"}};
     },
     R"(component TwoHookPlayer, field "hookEndR": the holder needs SoftBones)"},
    {"a head outside the holder",
     [](json& l) {
         twoHooks(l)["ropeHookL"] = {{"ref", "Rig/Runner/TwoHooks/StartPointHookL"}};
     },
     R"(component TwoHookPlayer, field "ropeHookL": the left head must rest under activeHook)"},
    {"an arm model without its left arm",
     [](json& l) { rig(l, "Runner/TwoHooks/ArmModels/Model2")["children"].erase(4); },
     R"(arm model 'Rig/Runner/TwoHooks/ArmModels/Model2' needs an Animator on child 0 (right arm) and child 4 (left arm))"},
    {"a head with two looks",
     [](json& l) {
         json& head = rig(l, "Runner/TwoHooks/ActiveHook/HeadR");
         // Erasing index 1 twice removes the old children 1 and 2, because the first erase moves
         // child 2 down to index 1. Erasing 1 and then 2 would take the old child 3 instead.
         head["children"].erase(1);
         head["children"].erase(1);
     },
     R"(head 'Rig/Runner/TwoHooks/ActiveHook/HeadR' must hold one look per stage (children 0, 1, 2))"},
    {"throw-back without a back point",
     [](json& l) {
         // Both edits are needed: the back point is only demanded of a level that throws back, so
         // clearing it alone would not lead to this message.
         twoHooks(l)["backMachine"] = true;
         twoHooks(l)["backPoint"] = nullptr;
     },
     R"(field "backPoint": a throw-back level needs the point the blocks fly to)"},
    {"no conveyor",
     [](json& l) {
         testsupport::eraseRootObject(l, "MachineParent");
         // The single thrower, inactive in this level, would be reported first: it throws back.
         testsupport::componentOf(rig(l, "Runner/Thrower"), "Player")["backMachine"] = true;
     },
     R"(object "Rig/Runner/TwoHooks", component TwoHookPlayer, field "backMachine": no object is tagged "machine" (the conveyor); tag one, or set backMachine)"},
    {"an unknown layer", [](json& l) { twoHooks(l)["hookableLayer"] = {"Hookabel"}; },
     R"(component TwoHookPlayer, field "hookableLayer": expected a layer name of the scene or a layer number 0 to 31, found "Hookabel")"},
};

class ThirdLevelBroken : public ::testing::TestWithParam<BadLevel> {};

TEST_P(ThirdLevelBroken, IsRejectedWithItsCause) {
    hooktest::registerAll();
    engine::Log::setSink({});
    json level = thirdLevel();
    GetParam().breakIt(level);
    // Loading must fail by itself here: no scene is handed to a runtime and no frame runs.
    engine::SceneLoadResult r = load(level);
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error(), ::testing::StartsWith(std::string(kLevel) + ": "));
    // A substring match, because the entries hold only a part of the text and some leave out the
    // object's path.
    EXPECT_THAT(r.error(), ::testing::HasSubstr(GetParam().message));
}

// Test names may hold only letters, digits and underscores, so blanks and hyphens are replaced:
// "throw-back without a back point" becomes "throw_back_without_a_back_point". The descriptions
// must stay unique after this change.
INSTANTIATE_TEST_SUITE_P(LevelData, ThirdLevelBroken, ::testing::ValuesIn(kBad), [](const auto& info) {
    std::string n = info.param.what;
    for (char& c : n)
        if (c == ' ' || c == '-') c = '_';
    return n;
});

class ThirdLevel : public ::testing::Test, protected testsupport::GameServices {
protected:
    ThirdLevel() {
        hooktest::registerAll();
        store.setInt("lastPlayedLevel", 2);  // the interface opens the saved level
    }

    engine::Runtime runtime;
};

TEST_F(ThirdLevel, IsSceneTwoOfTheListAndStartsWithTwoHooks) {
    engine::SceneListResult list = engine::SceneList::open(HOOKRUN_ASSET_DIR);
    ASSERT_TRUE(list.ok()) << list.error();
    // Asserted, not just expected, so that path(2) below is not asked of a shorter list.
    ASSERT_GE(list->count(), 3);
    EXPECT_EQ(list->path(2), kLevel);
    engine::SceneLoadResult r = load(thirdLevel());
    ASSERT_TRUE(r.ok()) << r.error();
    // take() hands the scene over to the runtime, so r is not used after this.
    engine::Scene& s = runtime.setScene(r.take());
    EXPECT_TRUE(GameManager::GetInstance()->TwoHookMode);
    EXPECT_EQ(s.findObjectOfType<Player>(), nullptr) << "no single thrower to switch from";
    ASSERT_NE(TwoHookPlayer::GetInstance(), nullptr) << "set when its object first became active";
}

TEST_F(ThirdLevel, FortySecondsOfPlayGrabWithBothHooksOntoTheBelt) {
    engine::SceneLoadResult r = load(thirdLevel());
    ASSERT_TRUE(r.ok()) << r.error();
    runtime.setScene(r.take());
    // One frame runs before play begins, so the first-frame work of the scene's components is done
    // when the state changes.
    runtime.frame(kStepFrame);
    GameManager::GetInstance()->UpdateGameState(GameManager::State::Playing);
    // 50 frames of 0.02 s make one second, so these 2000 frames are 40 seconds of play.
    for (int i = 0; i < 50 * 40; ++i) runtime.frame(kStepFrame);

    std::set<std::string> hooksThatGrabbed;
    std::set<std::string> structures;
    int grabbed = 0;
    for (const auto& e : GameEvents::events()) {
        if (e.kind == "grab") {
            hooksThatGrabbed.insert(e.data["hook"].get<std::string>());
            grabbed += e.data["blocks"].get<int>();
        }
        if (e.kind == "throw" && e.data["tag"] == "hookable") {
            const std::string target = e.data["target"];
            // Keeps the part of the path before the first slash, so "A/b/c" counts as "A" and
            // blocks of one structure count once. Without a slash the whole name is kept.
            structures.insert(target.substr(0, target.find('/')));
        }
    }
    EXPECT_EQ(hooksThatGrabbed, (std::set<std::string>{"R", "L"}));
    EXPECT_GE(structures.size(), 2u);
    EXPECT_GE(grabbed, 20);
    const machineAnim* belt = machineAnim::GetInstance();
    ASSERT_NE(belt, nullptr);
    int onBelt = 0;
    // The comparison adds 1 for a belt event and 0 for any other.
    for (const auto& e : GameEvents::events()) onBelt += e.kind == "belt";
    // With 45 blocks grabbed, for example, at least 25 belt events are needed.
    EXPECT_GE(onBelt, grabbed - 20) << "the last hauls of both hooks may still be under way";
    // The one permitted line is the SDK's start message; any other log line fails the test and is
    // printed.
    for (const auto& line : engine::Log::lines())
        if (line != "publisher SDK: initialized") ADD_FAILURE() << line;
}

}  // namespace
}  // namespace twohooktest
