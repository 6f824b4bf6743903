// Walking through gates: the stat changes with their floors and single-precision steps, the gate's
// removal, pairs of gates, effects, haptics, the stage and bar recomputed after every change.
#include <cmath>

#include "GateFixture.h"
#include "game/track/BoilerDoor.h"

namespace hooktest {
namespace {

using Mode = Door::DoorMode;

// Runs each row of kGateCases through one gate. The stats are written straight to the player's
// fields and read back from them, so a start value is in place before the gate acts.
class GateTest : public GateFixture, public ::testing::WithParamInterface<StatCase> {
protected:
    float stat(Mode m) const {
        switch (m) {
            case Mode::range: return player->targetLenght;
            case Mode::rate: return player->attackSpeed;
            case Mode::power: return static_cast<float>(player->attackPower);
        }
        // Reached only by a mode outside the three cases. NAN compares unequal to everything, so
        // such a row would fail its check instead of passing by chance.
        return NAN;
    }
    void setStat(Mode m, float v) {
        switch (m) {
            case Mode::range: player->targetLenght = v; break;
            case Mode::rate: player->attackSpeed = v; break;
            // The cast drops any fraction, so a power row needs a whole start value.
            case Mode::power: player->attackPower = static_cast<int32_t>(v); break;
        }
    }
};

TEST_P(GateTest, ChangesTheStatByUnitStepsDownToItsFloor) {
    const StatCase& c = GetParam();
    setStat(c.mode, c.start);
    engine::GameObject* g = gate(c.mode, c.number);
    frames(1);
    walkThrough(g);
    // A tolerance of 0 asks for the exact float, which catches a change applied in one
    // multiplication instead of unit by unit.
    if (c.tolerance == 0.0f) EXPECT_EQ(stat(c.mode), c.expected);
    else EXPECT_NEAR(stat(c.mode), c.expected, c.tolerance);
    EXPECT_FALSE(g->activeSelf()) << "the gate goes with the walk-through";
    // A gate of 0 is not negative and so counts as green.
    const bool red = c.number < 0;
    EXPECT_EQ(clones("Red", thrower), red ? 1 : 0);
    EXPECT_EQ(clones("Green", thrower), red ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Stats, GateTest, ::testing::ValuesIn(kGateCases),
                         [](const ::testing::TestParamInfo<StatCase>& i) { return std::string(i.param.name); });

class GateWalkTest : public GateFixture {};

TEST_F(GateWalkTest, ZeroGateStillRedrawsTheBarAndRecomputesTheStage) {
    player->targetLenght = 15.0f;  // strength 26: above Hook2, but no stat write has looked yet
    ASSERT_EQ(stage(), 0);
    // Only the difference is checked, so pops triggered before the gate do not matter.
    const int pops = barPop->triggerCount("pop");
    walkThrough(gate(Mode::power, 0));
    EXPECT_EQ(player->attackPower, 10);
    EXPECT_EQ(stage(), 1) << "the stage is recomputed after a gate of 0";
    EXPECT_EQ(barPop->triggerCount("pop"), pops + 1);
    // Strength is 15 + 10 + 1 = 26, so the bar stands at (26 - 20) / (30 - 20) = 0.6 of the way
    // from Hook2 to Hook3.
    EXPECT_FLOAT_EQ(slider->value(), (26.0f - kHook2) / (kHook3 - kHook2));
    EXPECT_EQ(clones("Green", thrower), 1);
}

TEST_F(GateWalkTest, EveryGateRecordsTheStatsAfterItAndPlaysMediumImpact) {
    haptics.clearRequests();
    GameEvents::clear();
    walkThrough(gate(Mode::rate, 2));
    walkThrough(gate(Mode::range, -3));
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 2u);
    std::vector<nlohmann::json> passed;
    // Other events may share the "gate" kind, so only those marked "passed" are collected, in the
    // order of the walk-throughs.
    for (const auto& e : GameEvents::events())
        if (e.kind == "gate" && e.data["what"] == "passed") passed.push_back(e.data);
    ASSERT_EQ(passed.size(), 2u);
    EXPECT_EQ(passed[0]["mode"], "rate");
    EXPECT_EQ(passed[0]["number"], 2);
    EXPECT_DOUBLE_EQ(passed[0]["attackSpeed"].get<double>(), 1.5);
    EXPECT_EQ(passed[1]["mode"], "range");
    EXPECT_EQ(passed[1]["number"], -3);
    // Three float steps of 0.1 down from 5 do not land exactly on 4.7, hence the tolerance; the
    // rate's 1.5 has an exact float value and needs none.
    EXPECT_NEAR(passed[1]["targetLenght"].get<double>(), 4.7, 1e-6);
    EXPECT_EQ(passed[1]["attackPower"], 10);
    EXPECT_EQ(passed[1]["stage"], 0);
}

TEST_F(GateWalkTest, TheNumberAtTheWalkThroughCountsHitsIncluded) {
    engine::GameObject* g = gate(Mode::power, -3);
    door(g)->doorPlus = 2;
    frames(1);
    // Each hit adds doorPlus: -3 + 2 + 2 = 1. The power therefore goes from 10 to 11, and the
    // effect is green although the gate was made negative.
    door(g)->PopDoor();
    door(g)->PopDoor();
    walkThrough(g);
    EXPECT_EQ(player->attackPower, 11);
    EXPECT_EQ(clones("Green", thrower), 1);
}

TEST_F(GateWalkTest, AGateIsAppliedOnceAndThenGone) {
    engine::GameObject* g = gate(Mode::power, 2);
    walkThrough(g);
    ASSERT_EQ(player->attackPower, 12);
    // The removed gate still stands across the thrower: nothing more is applied.
    frames(5);
    EXPECT_EQ(player->attackPower, 12);
}

TEST_F(GateWalkTest, OtherModeRemovesTheGateWithoutChangeOrEffect) {
    // 3 is none of the modes a gate handles. The gate is still used up and the haptic still plays,
    // but the stat, effect and bar steps are skipped.
    engine::GameObject* g = gate(static_cast<Mode>(3), 5);
    haptics.clearRequests();
    const int pops = barPop->triggerCount("pop");
    walkThrough(g);
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(player->targetLenght, 5.0f);
    EXPECT_EQ(player->attackSpeed, 1.0f);
    EXPECT_EQ(player->attackPower, 10);
    EXPECT_EQ(clones("Green", thrower) + clones("Red", thrower), 0);
    EXPECT_EQ(barPop->triggerCount("pop"), pops) << "no update operation ran";
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 1u);
}

TEST_F(GateWalkTest, PairedGatesTouchedInOneStepApplyOnlyTheFirst) {
    // With width 1 the colliders span -1.1 to -0.1 and 0.1 to 1.1, and the thrower's box spans
    // -0.5 to 0.5, so one step touches both.
    engine::GameObject* left = gate(Mode::power, 5, -0.6f, 1.0f);
    engine::GameObject* right = gate(Mode::range, -10, 0.6f, 1.0f);
    // The link points to the partner's collider object, not to its gate, and is set on both sides
    // because either gate may be taken first.
    door(left)->doubleDoor = colliderOf(right);
    door(right)->doubleDoor = colliderOf(left);
    frames(1);
    // Both colliders reach into the thrower's box in the same physics step.
    left->setPosition({-0.6f, 0.0f, 0.0f});
    right->setPosition({0.6f, 0.0f, 0.0f});
    frames(1);
    // The order in which the two contacts arrive is left open. The test finds out which gate went
    // and then checks that its partner's collider is off.
    const bool leftTaken = !left->activeSelf();
    const bool rightTaken = !right->activeSelf();
    EXPECT_NE(leftTaken, rightTaken) << "exactly one gate of the pair applies";
    if (leftTaken) {
        EXPECT_EQ(player->attackPower, 15);
        EXPECT_EQ(player->targetLenght, 5.0f);
        EXPECT_FALSE(colliderOf(right)->getComponent<engine::BoxCollider>()->enabled());
    } else {
        EXPECT_EQ(player->attackPower, 10);
        EXPECT_FALSE(colliderOf(left)->getComponent<engine::BoxCollider>()->enabled());
    }
}

TEST_F(GateWalkTest, TheOtherGateOfAPairCanNoLongerBeWalkedThrough) {
    engine::GameObject* left = gate(Mode::power, 5, -1.5f);
    engine::GameObject* right = gate(Mode::power, 7, 1.5f);
    // Only the left gate needs the link, since it is the one taken first.
    door(left)->doubleDoor = colliderOf(right);
    // At -1.5 the thrower's box spans -2 to -1, inside the left gate (-2.5 to -0.5) and clear of
    // the right one (0.5 to 2.5).
    thrower->setPosition({-1.5f, 0.0f, 0.0f});
    frames(1);
    walkThrough(left);
    ASSERT_EQ(player->attackPower, 15);
    thrower->setPosition({1.5f, 0.0f, 0.0f});
    walkThrough(right);
    // 22 here would mean that the right gate had been applied as well.
    EXPECT_EQ(player->attackPower, 15);
    EXPECT_TRUE(right->activeSelf()) << "the other gate stays on the track, closed";
}

// The boiler gate with its three bonus doors (grandchildren, tagged "boilerDoor"), far ahead.
class BonusDoorTest : public GateFixture {
protected:
    // Built while switched off, so that the doors and their numbers are all set before the gate
    // becomes active. The doors are 1 wide and 1.5 apart; the thrower's box, also 1 wide, meets
    // just one of them when centred on it.
    BonusDoorTest() {
        engine::GameObject* g = scene().createObject("Boiler");
        g->SetActive(false);
        g->setPosition({0.0f, 0.0f, 50.0f});
        boiler = g->addComponent<BoilerDoor>();
        engine::GameObject* doors = scene().createObject("Doors", g);
        const float xs[3] = {-1.5f, 0.0f, 1.5f};
        for (int i = 0; i < 3; ++i) {
            engine::GameObject* d = scene().createObject("Door" + std::to_string(i), doors);
            d->setTag("boilerDoor");
            d->setLocalPosition({xs[i], 1.0f, 0.0f});
            auto* box = d->addComponent<engine::BoxCollider>();
            box->setSize({1.0f, 2.0f, 0.2f});
            box->setIsTrigger(true);
            door[i] = d;
        }
        boiler->leftDoor = door[0];
        boiler->midDoor = door[1];
        boiler->rightDoor = door[2];
        boiler->leftDoorNumber = 3;
        boiler->midleDoorNumber = 5;
        boiler->rightDoorNumber = 8;
        g->SetActive(true);
        frames(1);
    }
    // Brings the gate onto the thrower with `x` of it in front of the thrower, and runs a step.
    void walkThroughAt(float x) {
        // The gate moves the opposite way: x = -1.5 puts it at 1.5, which brings the left door to
        // 0 in front of the thrower.
        boiler->gameObject().setPosition({-x, 0.0f, 0.0f});
        frames(1);
    }
    BoilerDoor* boiler = nullptr;
    engine::GameObject* door[3] = {};
};

TEST_F(BonusDoorTest, AnOpenDoorAddsItsNumberToThePower) {
    haptics.clearRequests();
    walkThroughAt(0.0f);  // the middle door
    EXPECT_EQ(player->attackPower, 15);
    EXPECT_FALSE(door[1]->activeSelf());
    EXPECT_FALSE(door[0]->getComponent<engine::BoxCollider>()->enabled()) << "the other doors close";
    EXPECT_FALSE(door[2]->getComponent<engine::BoxCollider>()->enabled());
    EXPECT_EQ(clones("Green", thrower), 1);
    EXPECT_EQ(haptics.playedCount(engine::HapticType::MediumImpact), 1u);
    const GameEvents::Event* e = lastEvent("gate");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->data["mode"], "bonus");
    EXPECT_EQ(e->data["number"], 5);
    EXPECT_EQ(e->data["attackPower"], 15);
}

TEST_F(BonusDoorTest, ADoorThatIsNoneOfTheThreeAddsNothingButShowsGreen) {
    // The door object and its tag remain, so the contact still happens, but it matches none of the
    // three references and no number is added.
    boiler->midDoor = nullptr;
    walkThroughAt(0.0f);
    EXPECT_EQ(player->attackPower, 10);
    EXPECT_EQ(clones("Green", thrower), 1);
}

TEST_F(BonusDoorTest, ANegativeBonusLowersThePowerWithoutAFloor) {
    boiler->leftDoorNumber = -20;
    walkThroughAt(-1.5f);
    // 10 - 20 = -10. The floor of 1 that holds for an ordinary power gate does not apply to bonus
    // doors.
    EXPECT_EQ(player->attackPower, -10);
    EXPECT_EQ(clones("Green", thrower), 1) << "green whatever the sign";
}

TEST_F(GateWalkTest, OtherTagsChangeNothing) {
    engine::GameObject* o = scene().createObject("Block");
    o->setTag("hookable");
    o->setPosition({0.0f, 1.0f, 0.0f});
    o->addComponent<engine::BoxCollider>()->setIsTrigger(true);
    frames(2);
    // 5 + 10 + 1, the starting stats, after two steps with the block standing across the thrower.
    EXPECT_EQ(strength(), 16.0f);
    EXPECT_TRUE(o->activeSelf());
}

}  // namespace
}  // namespace hooktest
