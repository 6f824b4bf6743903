// The same-colour grab: which blocks a fill takes, the pops, and the components on blocks and copies.
#include <set>

#include "HookFixture.h"

namespace hooktest {
namespace {

using engine::Vec3;
using C = hookableObj::Color;

// A cell becomes a world position in GrabTest: (1, 0, 1) stands at (0.5, 0, 3.5), as the
// structure's origin is at z = 3.
struct Cell {
    int x, y, z;  // grid cells of 0.5 units
    C color;
};

struct GrabCase {
    const char* name;
    int32_t power;
    // The order matters: taken refers to the blocks by their index here.
    std::vector<Cell> blocks;  // the first one is hooked
    std::set<size_t> taken;
    int32_t connectNumber;  // ConntectNumber after the fill (it counts past the power)
};

std::vector<Cell> row(int n, C color = C::red) {
    std::vector<Cell> out;
    for (int z = 0; z < n; ++z) out.push_back({0, 0, z, color});
    return out;
}
std::set<size_t> firstN(size_t n) {
    std::set<size_t> s;
    for (size_t i = 0; i < n; ++i) s.insert(i);
    return s;
}

// The count ends one above the number of taken blocks in each row. The hooked block is taken even
// at power 1, which makes the count 2. A block spreads further only while the count is below the
// power: a row at power 10 stops after 9 blocks, with the count at 10. The limit is not checked
// again between the rays of one block, so the plus at power 3 ends with 5 blocks and a count of 6.
const GrabCase kGrabCases[] = {
    {"row_of_12_power_10_takes_9", 10, row(12), firstN(9), 10},
    {"row_power_2_takes_the_hooked_block", 2, row(5), {0}, 2},
    {"row_power_1_takes_the_hooked_block", 1, row(5), {0}, 2},
    // Forward reaches the limit; the centre's right, left and back rays still take one each.
    {"plus_power_3_takes_5",
     3,
     {{0, 0, 0, C::red}, {0, 0, 1, C::red}, {1, 0, 0, C::red}, {-1, 0, 0, C::red}, {0, 0, -1, C::red}},
     firstN(5),
     6},
    {"plus_power_2_takes_the_centre",
     2,
     {{0, 0, 0, C::red}, {0, 0, 1, C::red}, {1, 0, 0, C::red}, {-1, 0, 0, C::red}, {0, 0, -1, C::red}},
     {0},
     2},
    {"a_colour_border_stops_the_row",
     10,
     {{0, 0, 0, C::red}, {0, 0, 1, C::red}, {0, 0, 2, C::blue}, {0, 0, 3, C::red}},
     {0, 1},
     3},
    {"touching_other_colours_are_never_taken",
     10,
     {{0, 0, 0, C::red}, {1, 0, 0, C::blue}, {0, 1, 0, C::blue}, {0, 0, 1, C::blue}, {2, 0, 0, C::red}},
     {0},
     2},
    // The sphere step: only from a copy none of whose rays took a block.
    {"above_through_the_sphere", 10, {{0, 0, 0, C::red}, {0, 1, 0, C::red}}, {0, 1}, 3},
    {"above_reached_from_the_forward_copy", 10, {{0, 0, 0, C::red}, {0, 0, 1, C::red}, {0, 1, 0, C::red}}, {0, 1, 2}, 4},
    {"above_out_of_reach_once_rays_carry_on",
     10,
     {{0, 0, 0, C::red}, {0, 0, 1, C::red}, {0, 0, 2, C::red}, {0, 1, 0, C::red}},
     {0, 1, 2},
     4},
    {"diagonal_through_the_sphere", 10, {{0, 0, 0, C::red}, {1, 0, 1, C::red}}, {0, 1}, 3},
    {"column_one_block_per_sphere_pass",
     10,
     {{0, 0, 0, C::red}, {0, 1, 0, C::red}, {0, 2, 0, C::red}, {0, 3, 0, C::red}},
     firstN(4),
     5},
    {"column_stops_at_the_power",
     3,
     {{0, 0, 0, C::red}, {0, 1, 0, C::red}, {0, 2, 0, C::red}, {0, 3, 0, C::red}},
     {0, 1},
     3},
    {"a_gap_of_one_cell_is_not_crossed", 10, {{0, 0, 0, C::red}, {0, 0, 2, C::red}}, {0}, 2},
    {"a_block_below_is_found_too", 10, {{0, 1, 0, C::red}, {0, 0, 0, C::red}}, {0, 1}, 3},
};

class GrabTest : public HookFixture, public ::testing::WithParamInterface<GrabCase> {};

// hookStop() runs the whole fill before it returns, so the blocks, the list of copies and the
// event are checked without a frame in between. A taken block is recognised by layer 0; the others
// keep kBlockLayer.
TEST_P(GrabTest, TakesExactlyTheConnectedSameColouredBlocksUpToThePower) {
    const GrabCase& c = GetParam();
    player->attackPower = c.power;
    engine::GameObject* s = structure({0.0f, 0.0f, 3.0f});
    std::vector<engine::GameObject*> blocks;
    for (const Cell& cell : c.blocks)
        blocks.push_back(
            block(s, cell.color,
                  Vec3(0.0f, 0.0f, 3.0f) + kBlock * Vec3(static_cast<float>(cell.x), static_cast<float>(cell.y),
                                                         static_cast<float>(cell.z))));
    player->hookStop(*blocks[0]);

    // Checked in both directions, so a block taken by mistake fails the test just like one that
    // was missed.
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i]->layer() == 0, c.taken.count(i) == 1) << "block " << i;
    EXPECT_EQ(player->hook.selectHookableList.size(), c.taken.size());
    EXPECT_EQ(player->hook.ConntectNumber, c.connectNumber);
    ASSERT_EQ(eventCount("grab"), 1);
    EXPECT_EQ(lastEvent("grab")->data["blocks"], c.taken.size());

    // Every copy stands where its block stood, carries its name, and comes after its parent copy.
    std::set<const engine::GameObject*> seen;
    // Walking the list in order while collecting what was seen proves that a parent copy precedes
    // its children. The first copy is the exception: its parent is the structure, which is not in
    // the list.
    for (const auto& ref : player->hook.selectHookableList) {
        engine::GameObject* copy = ref.get();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->name(), hookableObj::colorName(c.blocks[0].color));
        if (copy != inspect().selectFirstObject()) {
            EXPECT_TRUE(seen.count(copy->parent())) << copy->path();
        }
        seen.insert(copy);
    }
    EXPECT_EQ(inspect().selectFirstObject()->parent(), s);

    frames(1);  // the taken blocks are gone at the end of the frame, the others stay
    // Pointers to taken blocks must not be read after the frame that removes them, so the loop
    // skips them.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!c.taken.count(i)) {
            EXPECT_EQ(blocks[i]->layer(), kBlockLayer);
        }
}

INSTANTIATE_TEST_SUITE_P(Shapes, GrabTest, ::testing::ValuesIn(kGrabCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PopTest : public HookFixture {};

TEST_F(PopTest, MediumImpactOnCopies0And8And16Of17) {
    // High enough for the limit to play no part in a row of 17.
    player->attackPower = 100;
    engine::GameObject* s = structure({0.0f, 0.0f, 3.0f});
    auto blocks = layout(s, {0.0f, 0.0f, 3.0f}, std::vector<std::string>(17, "r"));
    player->hookStop(*blocks[0]);
    ASSERT_EQ(player->hook.selectHookableList.size(), 17u);
    // The first entry is read before any frame runs, because copy 0 pops inside hookStop(). After
    // that one more copy pops with each step.
    std::vector<uint64_t> counts{haptics.playedCount(engine::HapticType::MediumImpact)};
    for (int step = 1; step <= 17; ++step) {
        frames(1);
        counts.push_back(haptics.playedCount(engine::HapticType::MediumImpact));
    }
    for (int step = 0; step <= 17; ++step) {
        // Every eighth copy plays the haptic, starting with copy 0: the total is 1 up to step 7, 2
        // from step 8 and 3 from step 16. Step 17 has no copy left to pop and adds nothing.
        const uint64_t want = step < 8 ? 1u : (step < 16 ? 2u : 3u);
        EXPECT_EQ(counts[static_cast<size_t>(step)], want) << "after step " << step;
    }
    EXPECT_EQ(inspect().dump()->childCount(), 17u) << "one sparkle per popped copy";
}

TEST_F(PopTest, ACopyIsPinnedUntilItsPopEndsAndTheLastPopHangsTheGroup) {
    // The smallest power that takes both blocks: the count is 2 after the hooked one and reaches 3
    // with the second.
    player->attackPower = 3;
    engine::GameObject* s = structure({0.0f, 0.0f, 3.0f});
    auto blocks = layout(s, {0.0f, 0.0f, 3.0f}, {"r", "r"});
    player->hookStop(*blocks[0]);
    ASSERT_EQ(player->hook.selectHookableList.size(), 2u);
    engine::GameObject* first = player->hook.selectHookableList[0].get();
    engine::GameObject* second = player->hook.selectHookableList[1].get();
    auto* firstPop = first->getComponent<popHookable>();
    auto* secondPop = second->getComponent<popHookable>();

    // The first copy popped at once: double size, glowing; the second waits, pinned at world scale 1.
    EXPECT_EQ(first->lossyScale(), Vec3(2.0f));
    EXPECT_TRUE(first->getComponent<engine::MeshRenderer>()->material()->isKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(firstPop->popAfter);
    EXPECT_TRUE(secondPop->popAfter);
    // The waiting copy still shows the plain shared material; the glow comes with its own pop.
    EXPECT_EQ(second->getComponent<engine::MeshRenderer>()->sharedMaterial()->name, "mat-red");
    // Pushes the waiting copy away on purpose. One frame later it must be back at its start point,
    // z = 3 + 0.5, the place of the block it was copied from.
    second->setPosition({5.0f, 5.0f, 5.0f});
    frames(1);
    EXPECT_EQ(secondPop->startPoint, Vec3(0.0f, 0.0f, 3.5f));
    expectNear(second->position(), secondPop->startPoint);

    // With the frame above this makes six frames of 0.02 s, or 0.12 s, just past the glow's end.
    frames(5);  // 0.1 s after its pop the first copy's glow is off
    EXPECT_FALSE(first->getComponent<engine::MeshRenderer>()->material()->isKeywordEnabled("_EMISSION"));

    // Run until the last pop has ended: then the group hangs under the hook end.
    for (int i = 0; i < 20 && secondPop->endPop; ++i) frames(1);
    ASSERT_FALSE(secondPop->endPop);
    EXPECT_EQ(second->lossyScale(), Vec3(1.0f));
    EXPECT_EQ(secondPop->popTime, 0.0f);
    // The end of the last pop does several things together: the group moves under the hook end,
    // the bones are switched on and the copies' colliders stop being triggers.
    EXPECT_EQ(first->parent(), hookEnd);
    EXPECT_TRUE(bones->enabled());
    EXPECT_FALSE(first->getComponent<engine::BoxCollider>()->isTrigger());
    EXPECT_FALSE(second->getComponent<engine::BoxCollider>()->isTrigger());
}

// With one block the first pop is also the last, so the same ending has to follow without any
// waiting copy.
TEST_F(PopTest, ALoneBlockIsAGroupOfOneThatStillEndsTheGrab) {
    engine::GameObject* s = structure({0.0f, 0.0f, 3.0f});
    auto blocks = layout(s, {0.0f, 0.0f, 3.0f}, {"r"});
    player->hookStop(*blocks[0]);
    ASSERT_EQ(player->hook.selectHookableList.size(), 1u);
    frames(10);
    EXPECT_EQ(inspect().selectFirstObject()->parent(), hookEnd);
    EXPECT_GT(inspect().voxelAttackBackTime(), 0.0f) << "the loaded retract is under way";
}

TEST(HookableObjTest, NamesItsObjectAfterItsColourAndPicksThatColoursMaterial) {
    // This test uses no fixture, so it registers the components and creates its runtime and scene
    // itself.
    registerAll();
    engine::Runtime runtime;
    engine::Scene& s = runtime.setScene(std::make_unique<engine::Scene>("blocks"));
    engine::GameObject* o = s.createObject("Block");
    // The object is off while the colour and materials are filled in. It takes its name from the
    // colour once it is switched on, so the colour must be set before that.
    o->SetActive(false);
    auto* h = o->addComponent<hookableObj>();
    h->color = C::darkgreen1;
    h->black = engine::makeMaterial("black");
    h->darkgreen1 = engine::makeMaterial("darkgreen1");
    h->purple1 = engine::makeMaterial("purple1");
    o->SetActive(true);
    EXPECT_EQ(o->name(), "darkgreen1");
    EXPECT_EQ(h->selectMaterial()->name, "darkgreen1");

    struct {
        int32_t value;
        const char* material;
    } const cases[] = {{0, "black"}, {22, "purple1"}, {23, "black"}, {-1, "black"}, {1000, "black"}};
    // The colours run from 0 to 22. 22 still finds its own material, while 23, -1 and 1000 lie
    // outside and fall back to black.
    for (const auto& c : cases) {
        h->color = static_cast<C>(c.value);
        EXPECT_EQ(h->selectMaterial()->name, c.material) << "colour " << c.value;
    }
    EXPECT_EQ(hookableObj::colorName(C::womenpink), "womenpink");
    // A value without a name is given as its number in text, not as an empty string.
    EXPECT_EQ(hookableObj::colorName(static_cast<C>(23)), "23");
    EXPECT_EQ(engine::EnumNames<C>::names().size(), 23u);
}

}  // namespace
}  // namespace hooktest
