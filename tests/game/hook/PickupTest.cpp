// The double-hook pickup: the single thrower hands the run over to the two-hook thrower and goes, with
// every routine it had running, the hook head in flight included.
#include "GateFixture.h"
#include "game/twohook/TwoHookPlayer.h"

namespace hooktest {
namespace {

using engine::Vec3;

// Puts the single thrower through the double-hook pickup while its hook head is out, and again
// with nobody to take over. The constructor hides a second thrower, registers it with the player
// and sets a tagged trigger box well out of reach. takePickup() then brings that box to the
// thrower. The first test checks both the handover and that the old flight is dead, the second
// that the run stays as it was.
class PickupTest : public GateFixture {
protected:
    PickupTest() {
        twoHooks = scene().createObject("TwoHooks");
        // Hidden from the start, so finding it active later proves that the pickup switched it on.
        twoHooks->SetActive(false);
        twoHookPop = twoHooks->addComponent<engine::Animator>();
        twoHookThrower = twoHooks->addComponent<TwoHookPlayer>();
        player->twoHookPlayer = twoHooks;

        pickup = scene().createObject("Pickup");
        pickup->setPosition({0.0f, 0.0f, 40.0f});
        engine::GameObject* trigger = scene().createObject("Trigger", pickup);
        trigger->setTag("doubleHook");
        trigger->setLocalPosition({0.0f, 1.0f, 0.0f});
        auto* box = trigger->addComponent<engine::BoxCollider>();
        box->setSize({2.0f, 2.0f, 0.5f});
        box->setIsTrigger(true);
        // Off the origin in x and z, so the position check cannot pass on a second thrower that
        // was never moved.
        thrower->setPosition({0.5f, 0.0f, 3.0f});
        frames(1);
    }
    void takePickup() {
        pickup->setPosition(thrower->position());
        frames(1);
    }

    engine::GameObject* twoHooks = nullptr;
    engine::Animator* twoHookPop = nullptr;
    TwoHookPlayer* twoHookThrower = nullptr;
    engine::GameObject* pickup = nullptr;
};

TEST_F(PickupTest, HandsTheRunToTheTwoHookThrowerInTheMiddleOfAFlight) {
    engine::GameObject* head = stages0.head;
    play();
    inspect().AttackStart();
    frames(10);
    ASSERT_EQ(head->parent(), nullptr) << "the head is in flight";
    // Drops requests made by the throw, so the single MediumImpact counted below belongs to the
    // pickup.
    haptics.clearRequests();
    takePickup();

    EXPECT_FALSE(thrower->activeSelf()) << "the single thrower goes for the rest of the level";
    EXPECT_FALSE(head->activeSelf()) << "and with it the head that flew at the scene root";
    EXPECT_FALSE(pickup->activeSelf());
    EXPECT_TRUE(twoHooks->activeSelf());
    EXPECT_EQ(twoHooks->position(), Vec3(0.5f, 0.0f, 3.0f)) << "where the single thrower stood";
    EXPECT_TRUE(manager->TwoHookMode);
    EXPECT_EQ(TwoHookPlayer::GetInstance(), twoHookThrower);
    EXPECT_EQ(twoHookPop->triggerCount("pop"), 1);
    EXPECT_EQ(clones("Smoke", lineParent), 1);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 1u);

    // The flight does not go on: no routine of the single thrower runs any more.
    const Vec3 at = head->position();
    const float timer = inspect().nullAttackTime();
    // Longer than a full-range flight out and back (72 + 72 frames), so a routine still running
    // would move the head or the timer.
    frames(200);
    EXPECT_EQ(head->position(), at);
    EXPECT_EQ(inspect().nullAttackTime(), timer);
    int throws = 0;
    for (const auto& e : GameEvents::events()) throws += e.kind == "throw";
    EXPECT_EQ(throws, 1);
}

TEST_F(PickupTest, WithoutATwoHookThrowerThePickupIsIgnored) {
    player->twoHookPlayer = nullptr;
    takePickup();
    EXPECT_TRUE(thrower->activeSelf()) << "the run keeps its only thrower";
    EXPECT_TRUE(pickup->activeSelf());
    EXPECT_FALSE(manager->TwoHookMode);
    // Must stop the test here, as back() on an empty list is undefined.
    ASSERT_FALSE(engine::Log::lines().empty());
    EXPECT_NE(engine::Log::lines().back().find("twoHookPlayer"), std::string::npos);
}

}  // namespace
}  // namespace hooktest
