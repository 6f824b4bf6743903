// Level data that the thrower cannot play with is rejected before the level starts, with a message
// that names the object, the component, the field and what is wrong. Each case breaks one thing in a
// copy of the first level.
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "HookFixture.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/LevelJson.h"

namespace hooktest {
namespace {

using nlohmann::json;

// Feeds damaged level data to the scene loader and checks the error it returns. Each test builds
// its own JSON tree, a row of kBad edits it in place, and the tree is dumped to text and loaded as
// if it were the level file. The small accessors return references into that tree, so what a row
// assigns or erases through them reaches the loader. A last test loads the undamaged level the
// same way, which shows that a rejection comes from the row's edit and not from the setup.
json firstLevel() { return testsupport::inlinedLevel(HOOKRUN_ASSET_DIR, "levels/level1.json"); }

json& object(json& level, const std::string& name) { return testsupport::rootObject(level, name); }

json& component(json& o, const std::string& type) { return testsupport::componentOf(o, type); }

json& thrower(json& level) { return testsupport::templateObject(level, "Rig/Runner/Thrower"); }

struct BadLevel {
    // Also becomes the test's name once its spaces are replaced, so it must be unique among the
    // rows and hold only letters, digits and spaces.
    const char* what;
    std::function<void(json&)> breakIt;
    const char* message;  // a part of the one message
};

// A row should break a single rule, because the test looks for its message in the one error that
// the load returns.
const BadLevel kBad[] = {
    {"no conveyor", [](json& l) { testsupport::eraseRootObject(l, "MachineParent"); },
     R"(object "Rig/Runner/Thrower", component Player, field "backMachine": no object is tagged "machine" (the conveyor); tag one, or set backMachine)"},
    {"unknown layer in a mask", [](json& l) { component(thrower(l), "Player")["hookableLayer"] = {"Hookabel"}; },
     R"(component Player, field "hookableLayer": expected a layer name of the scene or a layer number 0 to 31, found "Hookabel")"},
    {"holder without bones",
     [](json& l) {
         // The reference names an object that does exist, so the load gets as far as checking it
         // for SoftBones.
         component(thrower(l), "Player")["hookEnd"] = {{"ref", "Rig/CamTarget"}};
     },
     R"(component Player, field "hookEnd": the holder needs SoftBones)"},
    {"copy template without popHookable",
     [](json& l) {
         component(thrower(l), "Player")["selectVoxelTemplate"] = {{"template", "sparkle"}};
     },
     R"(field "selectVoxelTemplate": the selected copy needs popHookable, MeshRenderer and BoxCollider)"},
    // Without its unused child 2 the stage's hook head is child 2, not 3.
    {"stage without a hook head", [](json& l) { thrower(l)["children"][0]["children"][1]["children"].erase(2); },
     R"(stage 'Rig/Runner/Thrower/HookParent/Stage1' needs children 0 arm, 1 rope segments, 2 (any), 3 hook head with its tip)"},
    {"unknown block colour", [](json& l) { object(l, "StructureA")["blocks"]["palette"]["r"] = "rouge"; },
     R"(object "StructureA", component hookableObj, field "blocks.palette.r": expected a block colour (black, brown, cyan, ... purple1), found "rouge")"},
    {"no dump", [](json& l) { object(l, "Dump").erase("tag"); }, R"("dump")"},
    {"pickup without a second thrower",
     [](json& l) {
         // The trigger gets a parent here, which keeps this row clear of the parent rule tested by
         // the last row. The doubled braces around it make "children" an array holding one object.
         l["objects"].push_back({{"name", "Pickup"}, {"children", {{{"name", "Trigger"}, {"tag", "doubleHook"}}}}});
         component(thrower(l), "Player")["twoHookPlayer"] = nullptr;
     },
     R"(object "Rig/Runner/Thrower", component Player, field "twoHookPlayer": the level has a double-hook pickup ('Pickup/Trigger'); twoHookPlayer must name the object with the TwoHookPlayer)"},
    {"pickup trigger without its pickup",
     [](json& l) {
         // Pushed straight into the level's object list, the trigger is a root and has no parent.
         l["objects"].push_back({{"name", "Trigger"}, {"tag", "doubleHook"}});
     },
     R"(object "Trigger": an object tagged "doubleHook" needs a parent (the pickup that its pass removes))"},
};

class LevelDataTest : public ::testing::TestWithParam<BadLevel> {};

TEST_P(LevelDataTest, IsRejectedWithItsCause) {
    // The suite does not derive from HookFixture, whose constructor otherwise registers the
    // component types.
    registerAll();
    engine::Log::setSink({});
    json level = firstLevel();
    GetParam().breakIt(level);
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    engine::SceneLoadResult r = engine::loadSceneText(level.dump(), "levels/level1.json", o);
    // Must stop the test on a level that loads, since the checks below read the error.
    ASSERT_FALSE(r.ok());
    // The label passed to loadSceneText comes back as the prefix of the error.
    EXPECT_THAT(r.error(), ::testing::StartsWith("levels/level1.json: "));
    EXPECT_THAT(r.error(), ::testing::HasSubstr(GetParam().message));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "no dump" turns
// into no_dump.
INSTANTIATE_TEST_SUITE_P(FirstLevelBroken, LevelDataTest, ::testing::ValuesIn(kBad), [](const auto& info) {
    std::string n = info.param.what;
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
});

// A plain TEST, so it runs once under LevelDataTest, while the rows run under
// FirstLevelBroken/LevelDataTest; a test filter has to cover both names.
TEST(LevelDataTest, TheShippedLevelPasses) {
    registerAll();
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    engine::SceneLoadResult r = engine::loadSceneText(firstLevel().dump(), "levels/level1.json", o);
    EXPECT_TRUE(r.ok()) << r.error();
}

}  // namespace
}  // namespace hooktest
