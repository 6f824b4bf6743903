// Final walls and gates from a scene file: a whole wall loads and builds itself; level data that the
// wall or the gates cannot work with is rejected at load with the file, object and field.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/RenderAssets.h"
#include "engine/scene/SceneLoader.h"
#include "game/track/finalCube.h"
#include "tests/game/track/TrackFixture.h"

namespace {

using nlohmann::json;

// Both the test of a whole wall and the reject cases start from this one file, so a reordered
// scene file has to be matched by the indices in the helpers below.
const std::string kFile = std::string(HOOKRUN_TEST_DIR) + "/scenes/final_wall.json";

// Parses the file anew on each call, so a case can edit the result freely without touching the
// next one. A missing or malformed file makes json::parse throw, which fails the test that asked
// for it.
json wallScene() {
    std::ifstream in(kFile);
    return json::parse(in);
}

class LevelDataTest : public tracktest::TrackFixture {
protected:
    // This static function hides the base one of the same name, so gtest calls only this one;
    // without the explicit base call no component type would be registered for the loader.
    static void SetUpTestSuite() {
        TrackFixture::SetUpTestSuite();
        engine::registerRenderAssetKinds();
    }
};

TEST_F(LevelDataTest, AWallFromTheSceneFileBuildsItsThirtyCubes) {
    engine::SceneLoadResult loaded = engine::loadSceneFile(kFile);
    ASSERT_TRUE(loaded) << loaded.error();
    runtime.setScene(loaded.take());
    // The wall makes its cubes while frames run, not while the file loads, so the children can be
    // counted only after this.
    frames(2, 0.02);
    engine::GameObject* wall = scene().findByPath("Final/Wall");
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->childCount(), 30u);
    // Index 29 is the last of 30 cubes. With ten rows that is three cubes a row, so it falls in
    // row index 29 / 3 = 9, which takes the tenth material, "row9".
    const finalCube* last = wall->child(29)->getComponent<finalCube>();
    EXPECT_EQ(last->health, 100);
    EXPECT_EQ(last->cubeMaterial->name, "row9");
    EXPECT_EQ(wall->child(29)->localPosition(), engine::Vec3(-1.5f, 0.015f, 39.0f));
}

// One way to spoil valid level data. The name becomes part of the gtest name, so it may hold only
// letters, digits and underscores.
struct RejectCase {
    const char* name;
    std::function<void(json&)> change;
    std::string message;  // after "final_wall.json: "
};
std::ostream& operator<<(std::ostream& o, const RejectCase& c) { return o << c.name; }

// Goes by position: third root object, its second child, first component. It returns a reference
// so that an edit lands in the caller's json.
json& wallComponent(json& s) { return s["objects"][2]["children"][1]["components"][0]; }
json& cubeComponent(json& s) { return s["templates"]["cube"]["components"][1]; }

class LevelDataRejectTest : public LevelDataTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(LevelDataRejectTest, NamesTheFileTheObjectAndTheField) {
    json s = wallScene();
    GetParam().change(s);
    // The text is loaded under a short name instead of the full path, so the expected message is
    // the same on every machine.
    engine::SceneLoadResult loaded = engine::loadSceneText(s.dump(), "final_wall.json");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "final_wall.json: " + GetParam().message);
}

// Each lambda breaks exactly one thing in otherwise valid data, so the message can only come from
// that edit. Erasing index 9 of ten health entries leaves nine, one short of the rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelDataRejectTest,
    ::testing::Values(
        RejectCase{"NineHealthRows", [](json& s) { wallComponent(s)["healthList"].erase(9); },
                   "object \"Final/Wall\", component finalCreate, field \"healthList\": needs at least 10 entries (one "
                   "per row), has 9"},
        RejectCase{"NineMaterials", [](json& s) { wallComponent(s)["materials"].erase(0); },
                   "object \"Final/Wall\", component finalCreate, field \"materials\": needs at least 10 entries (one "
                   "per row), has 9"},
        RejectCase{"LabelWithoutPop", [](json& s) { s["templates"]["cube"]["children"][1]["components"].erase(1); },
                   "template object \"Cube\", component finalCube, field \"text\": the number label's object needs an "
                   "Animator (trigger \"pop\")"},
        RejectCase{"PieceWithoutBody",
                   [](json& s) { s["templates"]["cube"]["children"][2]["children"][0]["components"].erase(1); },
                   "template object \"Cube\", component finalCube, field \"cubeParent\": piece 'P0' needs a Rigidbody "
                   "and a BoxCollider"},
        RejectCase{"CoinWithoutBody", [](json& s) { s["templates"]["coin"]["components"].erase(1); },
                   "template object \"Cube\", component finalCube, field \"moneyTemplate\": the coin template needs a "
                   "Rigidbody"},
        RejectCase{"NoMarker", [](json& s) { wallComponent(s).erase("highScore"); },
                   "object \"Final/Wall\", component finalCreate, field \"highScore\": the best-depth marker is not set"},
        RejectCase{
            "DoorColliderWithoutGate",
            [](json& s) {
                // The additional pair of braces around the child makes "children" an array of one
                // object; Lane itself gets no components, so the tagged child has no Door above
                // it.
                s["objects"].push_back({{"name", "Lane"}, {"children", {{{"name", "Collider"}, {"tag", "door"}}}}});
            },
            "object \"Lane/Collider\": an object tagged \"door\" needs a Door on its parent (the gate it "
            "belongs to)"},
        RejectCase{"CubeFieldsMissing",
                   [](json& s) {
                       // Replaces the whole component, so several fields are gone at once, yet the
                       // expected error names just one, "text".
                       cubeComponent(s) = json::object({{"type", "finalCube"}});
                   },
                   "template object \"Cube\", component finalCube, field \"text\": the number label is not set"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
