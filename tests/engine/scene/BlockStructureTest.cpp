// Block structures written as a palette and layers of characters expand into named, coloured blocks
// on a grid.
#include "tests/engine/scene/TestTypes.h"

namespace scenetest {
namespace {

using engine::GameObject;
using engine::Vec3;

// A fragment without outer braces, to be joined into the larger JSON texts below. The three keys
// are the names a palette may refer to; green and blue stay empty because the tests compare only
// names and identity.
const std::string kMaterials = R"("assets": {"material": {"red": {"colour": [1, 0, 0, 1]}, "green": {}, "blue": {}}})";
// The scale and position here match nothing the tests expect, so a block that kept them would be
// noticed: the structure has to replace both. The tag, layer, hits and child must come through
// unchanged.
const std::string kBlock =
    R"("block": {"tag": "hookable", "layer": 8, "scale": [9, 9, 9], "position": [5, 5, 5],
                 "components": [{"type": "Block", "hits": 3}], "children": [{"name": "Shine"}]})";

using BlockStructures = SceneFixture;

TEST_F(BlockStructures, ExpandIntoNamedColouredBlocksOnTheGrid) {
    // A dot or a space leaves its cell empty, so these nine cells give six blocks. In "rg." the r
    // is column 0 of 3, one step left of the centre: x = -0.75. Its row is one above the last of
    // the layer: y = 1.5.
    auto r = load("{" + kMaterials + R"(, "templates": {)" + kBlock + R"(},
      "objects": [{"name": "Wall", "position": [0, 0, 30], "children": [{"name": "Base"}],
                   "blocks": {"template": "block", "size": [0.5, 1, 2], "spacing": 1.5,
                              "palette": {"r": "red", "g": "green", "b": "blue"},
                              "layers": [["rg.", "bbb"], ["  r"]]}}]})");
    ASSERT_TRUE(r.ok()) << r.error();
    GameObject* wall = r.get().findByPath("Wall");
    ASSERT_NE(wall, nullptr);
    // Listed children first, then the blocks: layer by layer, row by row, left to right.
    struct Expect {
        // Serves three checks, since a block's object name, its colour value and its material name
        // all come from the same palette value.
        const char* name;
        Vec3 local;
    } expected[] = {
        {"Base", {0, 0, 0}},
        // Step = size x spacing = (0.75, 1.5, 3). Columns centre on x; the last row of a layer sits at
        // y = 0; layer k lies at z = k x 3.
        {"red", {-0.75f, 1.5f, 0}},
        {"green", {0, 1.5f, 0}},
        {"blue", {-0.75f, 0, 0}},
        {"blue", {0, 0, 0}},
        {"blue", {0.75f, 0, 0}},
        {"red", {0.75f, 0, 3}},
    };
    // One listed child plus six blocks. It must stop the test on a mismatch, because the loop
    // indexes the children by this table.
    ASSERT_EQ(wall->childCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        GameObject* b = wall->child(i);
        EXPECT_EQ(b->name(), expected[i].name) << i;
        EXPECT_EQ(b->localPosition(), expected[i].local) << i;
        // Base is an ordinary child, not made from the template, so the block checks do not apply
        // to it.
        if (i == 0) continue;
        EXPECT_EQ(b->localScale(), Vec3(0.5f, 1, 2)) << "a block's scale is the structure's size";
        EXPECT_EQ(b->tag(), "hookable");
        EXPECT_EQ(b->layer(), 8);
        ASSERT_NE(b->findChild("Shine"), nullptr);
        auto* blk = b->getComponent<Block>();
        ASSERT_NE(blk, nullptr);
        EXPECT_EQ(blk->hits, 3) << "fields come from the template";
        EXPECT_EQ(blk->colour, expected[i].name) << "the colour function got the palette value";
        ASSERT_NE(blk->material, nullptr);
        EXPECT_EQ(blk->material->name, expected[i].name);
    }
    // The wall stands at z = 30 and the second layer lies 3 further on, which makes 33 in world
    // space.
    EXPECT_EQ(wall->child(6)->position(), Vec3(0.75f, 0, 33)) << "blocks sit in the structure's frame";
    // Children 1 and 6 are both named red. Comparing pointers instead of names shows that blocks
    // of one colour do not get separate copies of the material.
    auto red = r.get().findByPath("Wall/red")->getComponent<Block>()->material;
    EXPECT_EQ(red, wall->child(6)->getComponent<Block>()->material) << "one shared material per colour";
}

TEST_F(BlockStructures, DefaultsAndStructuresInsideTemplates) {
    // Size 1 and spacing 1 by default; a template that holds a structure expands it once, and each
    // instance copies the blocks.
    auto r = load("{" + kMaterials + R"(, "templates": {)" + kBlock + R"(,
        "tower": {"blocks": {"template": "block", "palette": {"g": "green"}, "layers": [["g", "g", "g"]]}}},
      "objects": [{"instance": "tower", "overrides": {"name": "T1"}},
                  {"instance": "tower", "overrides": {"name": "T2", "position": [4, 0, 0]}}]})");
    ASSERT_TRUE(r.ok()) << r.error();
    for (const char* name : {"T1", "T2"}) {
        GameObject* t = r.get().findByPath(name);
        ASSERT_NE(t, nullptr);
        // Three for each tower. A structure expanded again for every instance, on top of the
        // copied blocks, would give more.
        ASSERT_EQ(t->childCount(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(t->child(i)->name(), "green");
            // A single column centres on x = 0. Its three rows go from the top down, so their
            // heights are 2, 1 and 0.
            EXPECT_EQ(t->child(i)->localPosition(), Vec3(0, 2.0f - static_cast<float>(i), 0));
            EXPECT_EQ(t->child(i)->getComponent<Block>()->colour, "green");
        }
    }
    // The last row sits at the tower's own origin, so its world position is the position override
    // of T2.
    EXPECT_EQ(r.get().findByPath("T2")->child(2)->position(), Vec3(4, 0, 0));
}

TEST_F(BlockStructures, ABadColourNamesThePaletteEntry) {
    auto r = load("{" + kMaterials + R"(, "templates": {)" + kBlock + R"(},
      "objects": [{"name": "Wall", "blocks": {"template": "block", "palette": {"r": "red", "p": "purple"},
                                              "layers": [["rrp"]]}}]})");
    ASSERT_FALSE(r.ok());
    // The path ends in the palette character, not in a layer or row, so the message leads to the
    // entry to correct. It names the component too, because the value is refused as a block
    // colour.
    EXPECT_EQ(r.error(),
              "levels/test.json: object \"Wall\", component Block, field \"blocks.palette.p\": expected a "
              "block colour (red, green, blue), found \"purple\"");
}

TEST_F(BlockStructures, BadStructuresAreRejected) {
    // Stops right after the "blocks" key, so each case supplies only that key's value. The loop
    // closes the object, the array and the document with "}]}".
    const std::string head = "{" + kMaterials + R"(, "templates": {)" + kBlock +
                             R"(}, "objects": [{"name": "Wall", "blocks": )";
    // Each row holds one mistake, so one message is expected. A dot cannot be a palette key
    // because it marks an empty cell, and an unknown key is an error, not something to skip.
    const struct {
        const char* blocks;
        const char* message;
    } cases[] = {
        {R"({"palette": {"r": "red"}, "layers": []})",
         R"(object "Wall", field "blocks.template": expected a template name, found nothing)"},
        {R"({"template": "brick", "palette": {"r": "red"}, "layers": [["r"]]})",
         R"(object "Wall", field "blocks.template": expected a template name (block), found "brick")"},
        {R"({"template": "block", "palette": {"rr": "red"}, "layers": []})",
         R"(object "Wall", field "blocks.palette.rr": expected a single printable ASCII character other than ".", found "rr")"},
        {R"({"template": "block", "palette": {"r": "red"}, "layers": ["r"]})",
         R"(object "Wall", field "blocks.layers[0]": expected an array of row strings, found "r")"},
        {R"({"template": "block", "palette": {"r": "red"}, "layers": [["r"]], "spacing": "wide"})",
         R"(object "Wall", field "blocks.spacing": expected number, found "wide")"},
        {R"({"template": "block", "palette": {"r": "red"}, "layers": [["r"]], "colour": "red"})",
         R"(object "Wall", field "blocks.colour": expected one of template, size, spacing, palette, layers, found an unknown key)"},
    };
    for (const auto& c : cases) {
        auto r = load(head + c.blocks + "}]}");
        // Ends the whole test if a bad structure loads, since only a failed result has an error to
        // read.
        ASSERT_FALSE(r.ok()) << c.blocks;
        // The file prefix is the same for every case, so it is added here and left out of the
        // table.
        EXPECT_EQ(r.error(), std::string("levels/test.json: ") + c.message) << c.blocks;
    }
}

}  // namespace
}  // namespace scenetest
