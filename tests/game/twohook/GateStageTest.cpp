// Gates, bonus doors and hook stages of the two-hook thrower: one stat for both hooks, the pickup
// ignored, the shop's setters, and stage switches that swap the arms and both heads' looks and bring
// both heads home.
#include "TwoHookFixture.h"
#include "game/track/BoilerDoor.h"
#include "game/track/Door.h"

namespace twohooktest {
namespace {

using engine::Vec3;

class GateStageTest : public TwoHookFixture {
protected:
    // A track piece far ahead: `parent` with a child trigger tagged `tag`; walkThrough brings it onto
    // the thrower, and the contact comes with the next physics step.
    engine::GameObject* piece(const std::string& tag, engine::GameObject* parent = nullptr) {
        if (!parent) {
            parent = scene().createObject("Piece");
            parent->setPosition({0.0f, 0.0f, 50.0f});
        }
        engine::GameObject* c = scene().createObject("Collider", parent);
        c->setTag(tag);
        c->setLayer(kBlockLayer);
        auto* box = c->addComponent<engine::BoxCollider>();
        box->setSize({2.0f, 2.0f, 0.2f});
        box->setIsTrigger(true);
        return c;
    }
    void walkThrough(engine::GameObject* o) {
        o->setPosition({0.0f, 0.0f, two->position().z});
        frames(1);
    }
    int clones(const std::string& name, engine::GameObject* under) {
        int n = 0;
        for (const auto& c : under->children()) n += c->name() == name + "(Clone)";
        return n;
    }
    int smokes() {
        int n = 0;
        for (const auto& r : scene().roots()) n += r->name() == "Smoke(Clone)";
        return n;
    }
    // Which arm models and which looks of each head are shown.
    std::vector<bool> shownModels() {
        std::vector<bool> out;
        for (const Arms& a : arms) out.push_back(a.model->activeSelf());
        return out;
    }
    std::vector<bool> shownLooks(const HeadParts& h) {
        std::vector<bool> out;
        for (engine::GameObject* look : h.looks) out.push_back(look->activeSelf());
        return out;
    }
    void expectStage(int32_t k) {
        std::vector<bool> want(3, false);
        want[static_cast<size_t>(k)] = true;
        EXPECT_EQ(inspect2().activeHookInt(), k);
        EXPECT_EQ(shownModels(), want);
        EXPECT_EQ(shownLooks(right), want);
        EXPECT_EQ(shownLooks(left), want);
        EXPECT_EQ(player2->right.arm.get(), arms[k].right);
        EXPECT_EQ(player2->left.arm.get(), arms[k].left);
        EXPECT_EQ(right.head->parent(), holder);
        EXPECT_EQ(left.head->parent(), holder);
        EXPECT_EQ(right.head->localPosition(), kHomeR);
        EXPECT_EQ(left.head->localPosition(), kHomeL);
    }
};

TEST_F(GateStageTest, AGateChangesTheOneStatOfBothHooksOnce) {
    engine::GameObject* g = scene().createObject("Gate");
    g->setPosition({0.0f, 0.0f, 50.0f});
    Door* d = g->addComponent<Door>();
    d->doorMode = Door::DoorMode::range;
    d->doorMultiple = 3;
    piece("door", g);
    walkThrough(g);
    EXPECT_FALSE(g->activeSelf()) << "the gate is removed";
    EXPECT_FLOAT_EQ(player2->targetLenght, 5.2999997f);
    EXPECT_EQ(clones("Green", two), 1);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 1u);
    EXPECT_FLOAT_EQ(slider->value(), (5.2999997f + 10.0f + 1.0f - 12.0f) / (kHook2 - 12.0f)) << "the bar redrawn";
}

TEST_F(GateStageTest, ABonusDoorAddsItsNumberToThePower) {
    engine::GameObject* gate = scene().createObject("Boiler");
    gate->setPosition({0.0f, 0.0f, 50.0f});
    auto* boiler = gate->addComponent<BoilerDoor>();
    engine::GameObject* doors = scene().createObject("Doors", gate);
    boiler->midDoor = piece("boilerDoor", doors);
    boiler->midleDoorNumber = 5;
    walkThrough(gate);
    EXPECT_EQ(player2->attackPower, 15);
    EXPECT_FALSE(boiler->midDoor->activeSelf());
    EXPECT_EQ(clones("Green", two), 1);
}

TEST_F(GateStageTest, TheDoubleHookPickupIsLeftWhereItIs) {
    engine::GameObject* pickup = scene().createObject("Pickup");
    pickup->setPosition({0.0f, 0.0f, 50.0f});
    piece("doubleHook", pickup);
    GameEvents::clear();
    walkThrough(pickup);
    EXPECT_TRUE(pickup->activeSelf());
    EXPECT_EQ(clones("Green", two) + clones("Red", two), 0) << "no effect on the thrower";
    EXPECT_TRUE(GameEvents::events().empty());
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 0u);
}

TEST_F(GateStageTest, TheShopsSettersWriteAbsoluteValuesAndCheckTheStage) {
    player2->IncrementealRate(2.5f);
    player2->IncrementalRange(7.0f);
    EXPECT_FLOAT_EQ(player2->attackSpeed, 2.5f);
    EXPECT_FLOAT_EQ(player2->targetLenght, 7.0f);
    EXPECT_EQ(inspect2().activeHookInt(), 0) << "strength 19.5, not above 20";
    player2->IncrementalPower(11);
    expectStage(1);
    EXPECT_EQ(smokes(), 1);
    EXPECT_EQ(throwerPop->triggerCount("pop"), 1);
}

TEST_F(GateStageTest, AJumpFromStageZeroToTwoAndAFallToOneShowOnlyThatStage) {
    player2->IncrementalPower(30);  // strength 36
    expectStage(2);
    EXPECT_EQ(smokes(), 1);
    hooktest::expectNear(scene().roots().back()->position(), holder->position() + Vec3(0.0f, 1.0f, 0.0f));
    player2->IncrementalPower(31);  // still stage 2: no smoke, no pop, the bar redrawn
    EXPECT_EQ(smokes(), 1);
    EXPECT_EQ(throwerPop->triggerCount("pop"), 1);
    EXPECT_FLOAT_EQ(slider->value(), (37.0f - kHook3) / (kHook4 - kHook3));
    player2->IncrementalPower(20);  // strength 26
    expectStage(1);
    player2->IncrementalPower(5);  // at or below Hook2: stage 1 stays, stage 0 never comes back
    EXPECT_EQ(inspect2().activeHookInt(), 1);
}

TEST_F(GateStageTest, AStageSwitchBringsAFlyingHeadHomeAndItsFlightGoesOnFromThere) {
    play();
    inspect2().AttackStart(Side::R);
    frames(30);
    ASSERT_EQ(right.head->parent(), nullptr);
    const Vec3 target = Vec3(1.0f, right.startPoint->position().y, right.startPoint->position().z + 5.0f);
    player2->IncrementalPower(20);
    expectStage(1);
    frames(1);
    EXPECT_LT(right.head->position().z, 2.0f) << "eased on from its home place";
    EXPECT_GT(right.head->position().z, kHomeR.z);
    frames(41);
    EXPECT_EQ(right.head->position(), target) << "and still arrives on its target";
    frames(72);
    EXPECT_EQ(right.head->parent(), holder);
    EXPECT_EQ(right.head->position(), right.startPoint->position());
}

// Under a scaled holder the heads keep their size through a stage switch, the one out on a throw
// included: the switch takes them back keeping their world pose, then sets their home place.
TEST_F(GateStageTest, AStageSwitchUnderAScaledHolderKeepsTheHeadsSize) {
    holder->setLocalScale(Vec3(2.0f));
    const Vec3 sizeR = right.head->lossyScale();
    const Vec3 sizeL = left.head->lossyScale();
    ASSERT_EQ(sizeR, Vec3(2.0f));
    play();
    inspect2().AttackStart(Side::R);
    frames(30);
    ASSERT_EQ(right.head->parent(), nullptr);
    EXPECT_EQ(right.head->lossyScale(), sizeR) << "the flying head keeps its size at the scene root";
    player2->IncrementalPower(20);
    expectStage(1);
    EXPECT_EQ(right.head->parent(), holder);
    hooktest::expectNear(right.head->lossyScale(), sizeR);
    hooktest::expectNear(left.head->lossyScale(), sizeL);
    EXPECT_EQ(right.head->localPosition(), kHomeR);
    EXPECT_EQ(left.head->localPosition(), kHomeL);
    frames(120);  // the flight ends and the head rests under the holder again
    EXPECT_EQ(right.head->parent(), holder);
    hooktest::expectNear(right.head->lossyScale(), sizeR);
}

TEST_F(GateStageTest, TheFinishPoseRunsOnlyWhenCalled) {
    ASSERT_TRUE(player2->type()->hasMethod("explosion"));
    const Vec3 hand = right.looks[0]->position();
    player2->explosion();
    frames(13);
    hooktest::expectNear(holder->localPosition(), {0.0f, 0.21f, -0.24f});
    hooktest::expectNear(right.looks[0]->position(), hand + Vec3(0.3f, -0.1f, -0.6f));
    EXPECT_EQ(right.looks[0]->parent(), nullptr);
}

}  // namespace
}  // namespace twohooktest
