// The two hooks' grabs: their selections never share a block, each hook searches its own side first,
// the power limits both alike, each pop hands its group back to its own hook, and a hook whose block
// the other hook took meanwhile comes back empty.
#include <set>

#include "TwoHookFixture.h"

namespace twohooktest {
namespace {

using engine::Vec3;

class GrabTest : public TwoHookFixture {
protected:
    Side other(Side s) { return s == Side::R ? Side::L : Side::R; }
    std::vector<const engine::GameObject*> copies(Side s) {
        std::vector<const engine::GameObject*> out;
        for (const auto& r : inspect2().list(s)) out.push_back(r.get());
        return out;
    }
    // Where the blocks of a hook's grab stood, in fill order (each copy is pinned there until it pops).
    std::vector<float> xs(Side s) {
        std::vector<float> out;
        for (const auto& r : inspect2().list(s)) out.push_back(r->getComponent<popHookable>()->startPoint.x);
        return out;
    }
};

class BothSides : public GrabTest, public ::testing::WithParamInterface<Side> {};

TEST_P(BothSides, ASecondGrabSkipsTheCopiesOfTheFirstHooksGrab) {
    const Side first = GetParam();
    // Copies on the probed layer: only the list tests keep the second grab off the first one's copies.
    scene().findTemplate("SelectedCopy")->setLayer(kBlockLayer);
    auto blocks = row({0.0f, 0.0f, 3.0f}, 10);
    player2->attackPower = 5;  // a chain of 4
    inspect2().hookStop(first, *blocks[0]);
    ASSERT_EQ(xs(first), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f}));

    player2->attackPower = 100;
    inspect2().hookStop(other(first), *blocks[4]);
    EXPECT_EQ(xs(other(first)), (std::vector<float>{2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f}));
    const std::vector<const engine::GameObject*> a = copies(first);
    const std::set<const engine::GameObject*> taken(a.begin(), a.end());
    for (const engine::GameObject* c : copies(other(first))) EXPECT_FALSE(taken.count(c)) << c->path();
    EXPECT_EQ(events("grab", sideName(first)).size(), 1u);
    EXPECT_EQ(events("grab", sideName(other(first)))[0]->data["blocks"], 6);
}

TEST_P(BothSides, AGrabSearchesItsOwnSideFirst) {
    const Side s = GetParam();
    auto blocks = row({0.0f, 0.0f, 3.0f}, 3);
    inspect2().hookStop(s, *blocks[1]);
    // The right hook probes right before left, the left hook left before right.
    const std::vector<float> want = s == Side::R ? std::vector<float>{0.5f, 1.0f, 0.0f}
                                                 : std::vector<float>{0.5f, 0.0f, 1.0f};
    EXPECT_EQ(xs(s), want);
    EXPECT_TRUE(inspect2().list(other(s)).empty());
    EXPECT_EQ(inspect2().selectFirstObject(s)->parent(), inspect2().activeHookableParent(s));
}

TEST_P(BothSides, PowerLimitsAChainToOneBlockLessAndNeverBelowTheHookedOne) {
    const Side s = GetParam();
    struct {
        int32_t power;
        size_t taken;
        int32_t connect;
    } const cases[] = {{10, 9u, 10}, {2, 1u, 2}, {1, 1u, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.power);
        auto blocks = row({0.0f, 0.0f, 3.0f + static_cast<float>(c.power)}, 20);
        player2->attackPower = c.power;
        inspect2().hookStop(s, *blocks[0]);
        EXPECT_EQ(inspect2().list(s).size(), c.taken);
        EXPECT_EQ(inspect2().connectNumber(s), c.connect);
    }
}

TEST_P(BothSides, TheLastPopHangsTheGroupUnderThatHooksOwnHolder) {
    const Side s = GetParam();
    auto blocks = row({0.0f, 0.0f, 3.0f}, 2);
    player2->attackPower = 3;
    inspect2().hookStop(s, *blocks[0]);
    ASSERT_EQ(inspect2().list(s).size(), 2u);
    untilHung(s);
    EXPECT_EQ(inspect2().selectFirstObject(s)->parent(), partsOf(s).hookEnd);
    EXPECT_FALSE(partsOf(other(s)).bones->enabled());
    EXPECT_EQ(partsOf(other(s)).hookEnd->childCount(), 0u);
    frames(1);
    EXPECT_GT(inspect2().voxelAttackBackTime(s), 0.0f) << "that hook's loaded back flight is under way";
    EXPECT_EQ(inspect2().voxelAttackBackTime(other(s)), 0.0f);
}

TEST_P(BothSides, AHookWhoseBlockTheOtherHookTookComesBackEmpty) {
    const Side s = GetParam();
    play();
    // A block close ahead, on both rays; the other hook's grab takes it while this hook flies.
    auto blocks = row({0.0f, 0.0f, 1.0f}, 1);
    inspect2().AttackStart(s);
    ASSERT_EQ(events("throw", sideName(s)).back()->data["tag"], "hookable");
    frames(5);  // of 14 steps out: the block is 1 unit away, factor 5
    inspect2().hookStop(other(s), *blocks[0]);
    for (int i = 0; i < 80 && armOf(s)->triggerCount("back") == 0; ++i) frames(1);
    ASSERT_EQ(armOf(s)->triggerCount("back"), 1);
    EXPECT_EQ(events("grab", sideName(s)).size(), 0u);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::SoftImpact), 1u);
    frames(1);
    EXPECT_GT(inspect2().nullAttackBackTime(s), 0.0f) << "the empty back flight";
    frames(71);
    EXPECT_EQ(partsOf(s).head->parent(), holder);
}

TEST_P(BothSides, ABlockTakenInTheFrameOfArrivalIsGoneAlready) {
    const Side s = GetParam();
    play();
    auto blocks = row({0.0f, 0.0f, 1.0f}, 1);
    inspect2().AttackStart(s);
    // Step to just before this hook's arrival, then let the other hook take the block: it is still in
    // the scene (destruction waits for the end of the frame) when this hook arrives in the next step.
    for (int i = 0; i < 80 && inspect2().voxelAttackTime(s) <= 0.7f; ++i) frames(1);
    inspect2().hookStop(other(s), *blocks[0]);
    ASSERT_NE(blocks[0]->parent(), nullptr);
    frames(1);
    EXPECT_EQ(armOf(s)->triggerCount("back"), 1);
    EXPECT_EQ(events("grab", sideName(s)).size(), 0u) << "no second copy of one block";
    EXPECT_EQ(inspect2().list(s).size(), 0u);
    EXPECT_EQ(inspect2().list(other(s)).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Hooks, BothSides, ::testing::Values(Side::R, Side::L),
                         [](const auto& info) { return std::string(sideName(info.param)); });

TEST_F(GrabTest, PopsRequestAMediumImpactOnEveryEighthCopyOfEitherHook) {
    auto r = row({0.0f, 0.0f, 3.0f}, 9);
    auto l = row({0.0f, 0.0f, 6.0f}, 9, 'b');
    player2->attackPower = 100;
    inspect2().hookStop(Side::R, *r[0]);
    inspect2().hookStop(Side::L, *l[0]);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 2u) << "copy 0 of each, at once";
    frames(8);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 4u) << "copy 8 of each";
    EXPECT_EQ(inspect2().dump()->childCount(), 18u) << "one sparkle per popped copy, both hooks under dump";
}

}  // namespace
}  // namespace twohooktest
