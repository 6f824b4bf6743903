// The hanging cluster and the haul: retract length, collider list, reel speed, hand-over, landing.
#include <set>

#include "HookFixture.h"

namespace hooktest {
namespace {

using engine::Vec3;

// Follows one grab through its phases on the miniature level of HookFixture. The hooked blocks
// become copies in the player's selectHookableList, the copies hang as a soft-body chain, the
// loaded retract runs, and then the copies go to the belt and land. Tests call grabRow, then
// untilHung, and count physics steps from there, which works because one frame is one step. The
// phases are read off shared state: enabled bones mean the group hangs, a disabled follow means
// the haul is on, and machineIndex counts the hand-overs.
class HaulTest : public HookFixture {
protected:
    // A row of `n` red blocks ahead of the thrower, hooked at its near end.
    std::vector<engine::GameObject*> grabRow(int n, int32_t power) {
        player->attackPower = power;
        engine::GameObject* s = structure({0.0f, 0.0f, 2.0f});
        auto blocks = layout(s, {0.0f, 0.0f, 2.0f}, std::vector<std::string>(static_cast<size_t>(n), "r"));
        // hookStop is called directly, so the grab happens at once and no throw has to fly first.
        player->hookStop(*blocks[0]);
        return blocks;
    }
    // Steps until the last pop has hung the group (the loaded retract has begun).
    void untilHung() {
        // The bound of 60 frames, 1.2 s, turns a group that never hangs into a failure instead of
        // an endless loop.
        for (int i = 0; i < 60 && !bones->enabled(); ++i) frames(1);
        ASSERT_TRUE(bones->enabled());
    }
    std::vector<engine::GameObject*> beltBlocks() const {
        std::vector<engine::GameObject*> out;
        for (const auto& c : machineParent->children())
            if (c->compareTag("voxel")) out.push_back(c.get());
        return out;
    }
};

TEST_F(HaulTest, ReelSpeedFollowsRangeCopiesAndRate) {
    struct {
        int blocks;
        int32_t power;
        float speed;
    } const cases[] = {{12, 10, 1005.0f / 63.0f}, {3, 1, 925.0f / 63.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        grabRow(c.blocks, c.power);
        EXPECT_FLOAT_EQ(player->voxelMachineSpeed(), c.speed);
        // No haul runs between the cases, so the copies of the first grab are emptied by hand
        // before the second one.
        player->hook.selectHookableList.clear();
    }
}

TEST_F(HaulTest, LoadedRetractTakes101MovingStepsAndEndsOnThe102nd) {
    play();
    grabRow(1, 1);
    untilHung();
    // The step that hung the group started the retract; its first moving step is the next one.
    ASSERT_EQ(inspect().voxelAttackBackTime(), 0.0f);
    player->hook.ConntectNumber = 7;  // a marker: the retract's end resets it
    // After 101 steps the timer has passed 1.0 but nothing is reset yet; the next step ends the
    // retract.
    frames(101);
    EXPECT_GT(inspect().voxelAttackBackTime(), 1.0f);
    EXPECT_TRUE(follow->enabled());
    EXPECT_EQ(player->hook.ConntectNumber, 7);
    frames(1);
    EXPECT_EQ(inspect().voxelAttackBackTime(), 0.0f);
    EXPECT_EQ(player->hook.ConntectNumber, 0);
    EXPECT_FALSE(follow->enabled()) << "the holder stops following the tip while it is reeled in";
    EXPECT_EQ(stages0.head->parent(), stages0.stage);
    EXPECT_EQ(stages0.head->position(), startPoint->position());
}

TEST_F(HaulTest, ColliderListIsRoadHookEntriesThenTheBlocksLeft) {
    auto blocks = grabRow(15, 4);  // takes 3, leaves 12
    ASSERT_EQ(player->hook.selectHookableList.size(), 3u);
    untilHung();
    const auto& list = bones->colliders();
    // These 15 are the 3 fixed entries plus the 12 blocks left, not the 15 blocks of the row.
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[0].get(), roadBox);
    EXPECT_EQ(list[1].get(), entry1);
    EXPECT_EQ(list[2].get(), entry2);
    engine::GameObject* s = inspect().activeHookableParent();
    ASSERT_EQ(s->childCount(), 12u);
    for (size_t j = 0; j < 12; ++j) {
        EXPECT_EQ(list[3 + j].get(), s->child(j)->getComponent<engine::Collider>()) << j;
        // The three taken blocks came from the hooked end and the rest kept their order, so child
        // 0 is blocks[3] and child 11 is blocks[14].
        EXPECT_EQ(s->child(j), blocks[3 + j]);
    }
    EXPECT_EQ(bones->root.get(), hookEnd->child(0));
}

TEST_F(HaulTest, AnEmptiedStructureLeavesTheThreeFixedSlots) {
    // Power 10 against a single block leaves the structure without children, so the list is 3 + 0
    // long.
    grabRow(1, 10);
    untilHung();
    EXPECT_EQ(bones->colliders().size(), 3u);
}

TEST_F(HaulTest, EveryCopyIsHandedOverOnceAndTheHaulClearsUp) {
    play();
    // Gives lineParent a child, so that the empty lineParent expected after the haul proves a
    // clean-up.
    scene().createObject("Trail", lineParent);
    grabRow(12, 10);
    ASSERT_EQ(player->hook.selectHookableList.size(), 9u);
    untilHung();
    frames(102);  // the loaded retract
    ASSERT_FALSE(follow->enabled());
    ASSERT_EQ(bones->chains().size(), 1u);
    EXPECT_EQ(bones->chains()[0].bones.size(), 9u) << "the chain holds exactly the copies";

    // The copies stay in the chain, below the hand-over line, after they were handed over.
    int handed = 0;
    int ticks = 0;
    int lastHandOverTick = 0;
    // The end of the haul switches follow back on; the cap of 200 ticks stops a haul that never
    // ends.
    while (!follow->enabled() && ticks < 200) {
        frames(1);
        ++ticks;
        if (player->hook.machineIndex > handed) lastHandOverTick = ticks;
        // machineIndex falls back to 0 when the haul ends, so its highest value is kept here.
        handed = std::max(handed, player->hook.machineIndex);
        // On the closing tick machineIndex is already reset, hence the literal 9.
        EXPECT_EQ(beltBlocks().size(), static_cast<size_t>(follow->enabled() ? 9 : player->hook.machineIndex));
        if (!follow->enabled()) {
            std::set<const engine::GameObject*> unique;
            for (const auto& r : inspect().machineList()) unique.insert(r.get());
            // A copy handed over twice would make the set smaller than the list.
            EXPECT_EQ(unique.size(), inspect().machineList().size());
            EXPECT_EQ(static_cast<int32_t>(unique.size()), player->hook.machineIndex);
        }
    }
    ASSERT_TRUE(follow->enabled()) << "the haul ended";
    EXPECT_EQ(handed, 9);
    EXPECT_EQ(ticks, lastHandOverTick + 1) << "the haul ends on the tick after the last hand-over";
    EXPECT_EQ(beltBlocks().size(), 9u);

    EXPECT_TRUE(player->hook.selectHookableList.empty());
    EXPECT_EQ(player->hook.machineIndex, 0);
    EXPECT_FALSE(bones->enabled());
    frames(1);
    EXPECT_EQ(hookEnd->childCount(), 0u) << "the copies are gone";
    EXPECT_EQ(lineParent->childCount(), 0u);

    // The belt blocks land one after another and the belt carries them.
    frames(50);
    EXPECT_EQ(eventCount("belt"), 9);
    EXPECT_EQ(belt->voxels().size(), 9u);
    for (engine::GameObject* b : beltBlocks()) {
        EXPECT_EQ(b->getComponent<hookableObj>(), nullptr);
        auto* box = b->getComponent<engine::BoxCollider>();
        EXPECT_TRUE(box->enabled());
        EXPECT_TRUE(box->isTrigger());
        EXPECT_EQ(b->rotation(), engine::identityRotation());
        // Only x and y are compared, since the moving belt changes z.
        EXPECT_FLOAT_EQ(b->position().x, 2.0f);
        EXPECT_FLOAT_EQ(b->position().y, 0.7125f);
    }
}

TEST_F(HaulTest, LandingPointIsDifAheadOfTheThrower) {
    // Outside Playing the belt stands still, so a block stays where it lands.
    struct {
        float handOverZ;
        // The three cases fit dif = 1 + 5 * handOverZ: 0.2 gives 2.0, 0 gives 1.0 and -0.3 gives
        // -0.5.
        float dif;
    } const cases[] = {{0.2f, 2.0f}, {0.0f, 1.0f}, {-0.3f, -0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handOverZ);
        // Drops the landing of the previous case, so the counts of 0 and 1 below concern this
        // block alone.
        GameEvents::clear();
        player->goMachine(engine::makeMaterial("red"), {0.0f, 1.0f, c.handOverZ}, engine::eulerToQuat({0, 30, 0}));
        frames(36);
        EXPECT_EQ(eventCount("belt"), 0) << "still in flight";
        frames(1);
        ASSERT_EQ(eventCount("belt"), 1);
        EXPECT_FLOAT_EQ(lastEvent("belt")->data["dif"].get<float>(), c.dif);
        // Blocks of earlier cases stay on the belt; the newest is at the back.
        engine::GameObject* b = belt->voxels().back().get();
        // The thrower stands at z = 0, so the landing z equals dif itself.
        EXPECT_EQ(b->position(), Vec3(2.0f, 0.7125f, c.dif));
        EXPECT_EQ(b->getComponent<engine::MeshRenderer>()->sharedMaterial()->name, "red");
    }
}

}  // namespace
}  // namespace hooktest
