// The two hooks' hangs and hauls: collider lists, haul speed by the hook's own grab, hand-over and
// the haul's end, the throw-back counter over both hooks with its debris, and a hand-back from a grab
// that no hook of this thrower made.
#include "TwoHookFixture.h"
#include "engine/physics/Rigidbody.h"

namespace twohooktest {
namespace {

using engine::Vec3;

class HaulTest : public TwoHookFixture {
protected:
    std::vector<engine::GameObject*> beltBlocks() const {
        std::vector<engine::GameObject*> out;
        for (const auto& c : machineParent->children())
            if (c->compareTag("voxel")) out.push_back(c.get());
        return out;
    }
    // Runs until both hooks' hauls are over (their lists emptied at the end of each).
    void untilHauled(int limit = 600) {
        for (int i = 0;
             i < limit && !(player2->right.selectHookableList.empty() && player2->left.selectHookableList.empty()); ++i)
            frames(1);
        ASSERT_TRUE(player2->right.selectHookableList.empty() && player2->left.selectHookableList.empty());
    }
    // Throw-back level: blocks fly to a back point behind the runner.
    engine::GameObject* throwBack(int32_t every) {
        engine::GameObject* back = scene().createObject("BackPoint");
        back->setPosition({0.0f, 1.0f, -3.0f});
        if (!scene().findTemplate("Dust")) scene().addTemplate("Dust", std::make_unique<engine::GameObject>("Dust"));
        player2->backMachine = true;
        player2->backPoint = back;
        player2->dustParticle = scene().findTemplate("Dust");
        player2->backLevelCount = every;
        return back;
    }
};

TEST_F(HaulTest, EachHaulsSpeedFollowsItsOwnGrab) {
    auto r = row({0.0f, 0.0f, 3.0f}, 12);
    auto l = row({0.0f, 0.0f, 6.0f}, 1, 'b');
    inspect2().hookStop(Side::R, *r[0]);
    inspect2().hookStop(Side::L, *l[0]);
    ASSERT_EQ(player2->right.selectHookableList.size(), 9u);
    ASSERT_EQ(player2->left.selectHookableList.size(), 1u);
    EXPECT_FLOAT_EQ(player2->voxelMachineSpeed(Side::R), 1005.0f / 63.0f);
    EXPECT_FLOAT_EQ(player2->voxelMachineSpeed(Side::L), 925.0f / 63.0f);
    player2->targetLenght = 6.0f;  // a gate changes both at once
    EXPECT_FLOAT_EQ(player2->voxelMachineSpeed(Side::R), 1015.0f / 63.0f);
    EXPECT_FLOAT_EQ(player2->voxelMachineSpeed(Side::L), 935.0f / 63.0f);
}

TEST_F(HaulTest, TheCollidersAreRoadHookEntriesThenTheBlocksLeftInTheStructure) {
    auto blocks = row({0.0f, 0.0f, 3.0f}, 15);
    player2->attackPower = 4;  // takes 3, leaves 12
    inspect2().hookStop(Side::L, *blocks[0]);
    untilHung(Side::L);
    const auto& list = left.bones->colliders();
    engine::GameObject* s = inspect2().activeHookableParent(Side::L);
    ASSERT_EQ(s->childCount(), 12u);
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[0].get(), roadBox);
    EXPECT_EQ(list[1].get(), entry1);
    EXPECT_EQ(list[2].get(), entry2);
    for (size_t j = 0; j < 12; ++j) EXPECT_EQ(list[3 + j].get(), s->child(j)->getComponent<engine::Collider>()) << j;
    EXPECT_EQ(left.bones->chains().at(0).root.get(), inspect2().selectFirstObject(Side::L));
    for (const auto& c : player2->left.selectHookableList)
        EXPECT_FALSE(c->getComponent<engine::BoxCollider>()->isTrigger()) << "the hanging copies collide";
    EXPECT_TRUE(right.bones->colliders().empty());
}

TEST_F(HaulTest, AStructureWithNoBlockLeftGivesTheThreeFixedColliders) {
    auto blocks = row({0.0f, 0.0f, 3.0f}, 1);
    inspect2().hookStop(Side::R, *blocks[0]);
    untilHung(Side::R);
    const auto& list = right.bones->colliders();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].get(), roadBox);
}

TEST_F(HaulTest, AOneCopyHaulEndsTheStepAfterItsHandOverAndTheNextWaitBegins) {
    play();
    auto blocks = row({-0.6f, 0.0f, 3.0f}, 1);  // on the left ray
    inspect2().AttackStart(Side::L);
    ASSERT_EQ(events("throw", "L").back()->data["tag"], "hookable");
    untilHung(Side::L);
    EXPECT_TRUE(left.follow->enabled()) << "the holder follows the tip while the cluster hangs";
    for (int i = 0; i < 200 && player2->left.machineIndex == 0; ++i) frames(1);
    ASSERT_EQ(player2->left.machineIndex, 1);
    EXPECT_FALSE(left.follow->enabled()) << "the holder is reeled in on its own";
    EXPECT_FALSE(player2->left.selectHookableList.empty());
    const uint64_t handOver = runtime.time().frameCount;
    frames(1);
    EXPECT_EQ(player2->left.machineIndex, 0);
    EXPECT_TRUE(player2->left.selectHookableList.empty());
    EXPECT_FALSE(left.bones->enabled());
    EXPECT_TRUE(left.follow->enabled());
    EXPECT_EQ(left.hookEnd->childCount(), 0u) << "the tree of copies is gone";

    // The belt block lands 0.7 s later; the left hook throws again 2 s after the haul's end.
    frames(40);
    ASSERT_EQ(beltBlocks().size(), 1u);
    EXPECT_EQ(belt->voxels().size(), 1u);
    EXPECT_EQ(eventCount("belt"), 1);
    for (int i = 0; i < 120 && events("throw", "L").size() < 2; ++i) frames(1);
    ASSERT_EQ(events("throw", "L").size(), 2u);
    EXPECT_EQ(events("throw", "L").back()->frame - handOver, 101u);
    EXPECT_TRUE(events("throw", "R").empty());
}

TEST_F(HaulTest, ThrowBackBlocksOfBothHooksCountTowardOnePowerBonus) {
    struct {
        int32_t every;
        int right, left;
        int32_t bonus;
    } const cases[] = {{60, 30, 31, 1}, {60, 10, 10, 0}, {0, 2, 1, 3}};
    float z = 3.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.every);
        throwBack(c.every);
        auto r = row({0.0f, 0.0f, z}, c.right);
        auto l = row({0.0f, 0.0f, z + 1.0f}, c.left, 'b');
        z += 2.0f;
        player2->attackPower = 100;
        inspect2().hookStop(Side::R, *r[0]);
        inspect2().hookStop(Side::L, *l[0]);
        ASSERT_EQ(player2->right.selectHookableList.size(), static_cast<size_t>(c.right));
        ASSERT_EQ(player2->left.selectHookableList.size(), static_cast<size_t>(c.left));
        untilHauled();
        // The counter carries over from case to case: 0 after the first, 20 after the second.
        EXPECT_EQ(player2->attackPower, 100 + c.bonus);
        EXPECT_EQ(inspect2().backCounter(), c.bonus ? 0 : c.right + c.left);
    }
}

TEST_F(HaulTest, EveryThrownBackBlockLeavesFiveDebrisForTheRestOfTheLevel) {
    engine::GameObject* back = throwBack(60);
    auto blocks = row({0.0f, 0.0f, 3.0f}, 2);
    player2->attackPower = 3;
    inspect2().hookStop(Side::R, *blocks[0]);
    untilHauled();
    frames(60);
    EXPECT_TRUE(beltBlocks().empty());
    EXPECT_EQ(eventCount("backBurst"), 2);
    ASSERT_EQ(lineParent->childCount(), 10u);
    for (const auto& d : lineParent->children()) {
        EXPECT_EQ(d->layer(), 13);
        EXPECT_NE(d->getComponent<engine::Rigidbody>(), nullptr);
        EXPECT_FALSE(d->getComponent<engine::BoxCollider>()->isTrigger());
        EXPECT_GE(d->localScale().x, 0.3f);
        EXPECT_LE(d->localScale().x, 0.5f);
    }
    EXPECT_EQ(back->childCount(), 2u) << "one dust burst per block, on the back point";
    // The next haul leaves them where they are.
    auto more = row({0.0f, 0.0f, 5.0f}, 1);
    inspect2().hookStop(Side::L, *more[0]);
    untilHauled();
    frames(300);
    EXPECT_EQ(lineParent->childCount(), 15u);
}

TEST_F(HaulTest, AHandBackFromAGrabOfNoHookOfThisThrowerIsIgnored) {
    play();
    // As when the single thrower's last pop ends after the pickup: its copies hand back to the left hook.
    player2->endListL();
    frames(400);
    EXPECT_EQ(inspect2().voxelAttackBackTime(Side::L), 0.0f);
    EXPECT_TRUE(events("throw", "L").empty()) << "no throw loop was started by it";
    EXPECT_EQ(left.head->parent(), holder);

    // While the left hook's own grab is popping it is not hung early either: only its own last pop does.
    auto blocks = row({0.0f, 0.0f, 3.0f}, 3);
    inspect2().hookStop(Side::L, *blocks[0]);
    player2->endListL();
    EXPECT_TRUE(left.bones->enabled()) << "a hand-back while popping is taken as that grab's";
    player2->endListL();
    frames(400);
    EXPECT_EQ(events("throw", "L").size(), 1u) << "one haul, one next wait";
}

}  // namespace
}  // namespace twohooktest
