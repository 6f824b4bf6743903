// The rules that the single and the two-hook thrower share, run against each: gates (unit steps,
// floors, the green or red effect), hook stages (strict thresholds, the tier bar), the empty
// flight's step counts, and the haul (reel speed, the loaded retract's step count).
#include <string>
#include <vector>

#include "TwoHookFixture.h"
#include "tests/game/hook/GateFixture.h"

namespace {

using engine::Vec3;
using Mode = Door::DoorMode;
using Side = TwoHookPlayer::Side;

// What the tables need from a thrower's fixture, one hook (the right one of two) standing for all.
template <class T>
class Rig;

template <>
class Rig<Player> : public hooktest::GateFixture {
protected:
    Player& t() { return *player; }
    engine::GameObject* walker() { return thrower; }
    int32_t activeStage() { return inspect().activeHookInt(); }
    void throwOnce() { inspect().AttackStart(); }
    float emptyFlightTime() { return inspect().nullAttackTime(); }
    float emptyBackTime() { return inspect().nullAttackBackTime(); }
    float loadedBackTime() { return inspect().voxelAttackBackTime(); }
    void grab(engine::GameObject& block) { player->hookStop(block); }
    float reelSpeed() { return player->voxelMachineSpeed(); }
    thrower::HookState& hookState() { return player->hook; }
    engine::SoftBones* hookBones() { return bones; }
    engine::ui::Slider* bar() { return slider; }
};

template <>
class Rig<TwoHookPlayer> : public twohooktest::TwoHookFixture {
protected:
    TwoHookPlayer& t() { return *player2; }
    engine::GameObject* walker() { return two; }
    int32_t activeStage() { return inspect2().activeHookInt(); }
    void throwOnce() { inspect2().AttackStart(Side::R); }
    float emptyFlightTime() { return inspect2().nullAttackTime(Side::R); }
    float emptyBackTime() { return inspect2().nullAttackBackTime(Side::R); }
    float loadedBackTime() { return inspect2().voxelAttackBackTime(Side::R); }
    void grab(engine::GameObject& block) { player2->hookStopR(block); }
    float reelSpeed() { return player2->voxelMachineSpeed(Side::R); }
    thrower::HookState& hookState() { return player2->right; }
    engine::SoftBones* hookBones() { return right.bones; }
    engine::ui::Slider* bar() { return slider; }
};

template <class T>
class BothThrowers : public Rig<T> {
protected:
    // A gate far ahead, walked through at the next physics step.
    void walkThrough(Mode m, int32_t number) {
        engine::GameObject* g = hooktest::makeGate(this->scene(), "Gate" + std::to_string(++gates_), m, number);
        this->frames(1);
        g->setPosition({0.0f, 0.0f, this->walker()->position().z});
        this->frames(1);
        EXPECT_FALSE(g->activeSelf()) << "the gate goes with the walk-through";
    }
    int effects(const std::string& name) {
        int n = 0;
        for (const auto& c : this->walker()->children()) n += c->name() == name + "(Clone)";
        return n;
    }
    float stat(Mode m) {
        switch (m) {
            case Mode::range: return this->t().targetLenght;
            case Mode::rate: return this->t().attackSpeed;
            case Mode::power: return static_cast<float>(this->t().attackPower);
        }
        return NAN;
    }
    void setStat(Mode m, float v) {
        switch (m) {
            case Mode::range: this->t().targetLenght = v; break;
            case Mode::rate: this->t().attackSpeed = v; break;
            case Mode::power: this->t().attackPower = static_cast<int32_t>(v); break;
        }
    }
    // A row of `n` red blocks ahead, grabbed at its near end with the given power.
    void grabRow(int n, int32_t power) {
        this->t().attackPower = power;
        const Vec3 at{0.0f, 0.0f, 2.0f};
        auto blocks = this->layout(this->structure(at), at, {std::string(static_cast<size_t>(n), 'r')});
        this->grab(*blocks[0]);
    }

private:
    int gates_ = 0;
};

using Throwers = ::testing::Types<Player, TwoHookPlayer>;
TYPED_TEST_SUITE(BothThrowers, Throwers);

TYPED_TEST(BothThrowers, GatesChangeTheStatByUnitStepsDownToItsFloor) {
    for (const hooktest::StatCase& c : hooktest::kGateCases) {
        SCOPED_TRACE(c.name);
        this->setStat(c.mode, c.start);
        const int red = this->effects("Red"), green = this->effects("Green");
        this->walkThrough(c.mode, c.number);
        if (c.tolerance == 0.0f) EXPECT_EQ(this->stat(c.mode), c.expected);
        else EXPECT_NEAR(this->stat(c.mode), c.expected, c.tolerance);
        const bool cut = c.number < 0;
        EXPECT_EQ(this->effects("Red") - red, cut ? 1 : 0);
        EXPECT_EQ(this->effects("Green") - green, cut ? 0 : 1);
        this->setStat(c.mode, c.start);
    }
}

TYPED_TEST(BothThrowers, StagesFollowTheStrengthStrictlyAboveEachThreshold) {
    // Rising strengths, from stage 0 (power 10 and rate 1 stay; the range setter sets the rest).
    struct {
        float strength;
        int32_t stage;
        float bar;
    } const cases[] = {{16.0f, 0, 0.5f},  // (16 - 12) / (20 - 12)
                       {20.0f, 0, 1.0f},  // strictly above is needed
                       {20.5f, 1, 0.05f},
                       {30.0f, 1, 1.0f},
                       {30.5f, 2, 0.05f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strength);
        this->t().IncrementalRange(c.strength - 11.0f);
        EXPECT_EQ(this->activeStage(), c.stage);
        EXPECT_FLOAT_EQ(this->bar()->value(), c.bar);
    }
}

TYPED_TEST(BothThrowers, AnEmptyThrowFliesOutIn72StepsAndBackIn72) {
    // Rate 1 and the factor 1 of a miss: each step adds 0.01 to the timer, which must pass 0.7.
    this->play();
    this->throwOnce();
    this->frames(71);
    EXPECT_GT(this->emptyFlightTime(), 0.7f);
    this->frames(1);
    EXPECT_EQ(this->emptyFlightTime(), 0.0f) << "the arrival resets the timer";
    this->frames(71);
    EXPECT_GT(this->emptyBackTime(), 0.7f);
    this->frames(1);
    EXPECT_EQ(this->emptyBackTime(), 0.0f);
}

TYPED_TEST(BothThrowers, ReelSpeedFollowsRangeCopiesAndRate) {
    struct {
        int blocks;
        int32_t power;
        float speed;  // ((range 5 + copies + rate 1) x 10 + 855) / 63
    } const cases[] = {{12, 10, 1005.0f / 63.0f}, {3, 1, 925.0f / 63.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        this->grabRow(c.blocks, c.power);
        EXPECT_FLOAT_EQ(this->reelSpeed(), c.speed);
        this->hookState().selectHookableList.clear();
    }
}

TYPED_TEST(BothThrowers, TheLoadedRetractTakes101MovingStepsAndEndsOnThe102nd) {
    this->play();
    this->grabRow(1, 1);
    for (int i = 0; i < 100 && !this->hookBones()->enabled(); ++i) this->frames(1);
    ASSERT_TRUE(this->hookBones()->enabled()) << "the last pop hangs the group";
    ASSERT_EQ(this->loadedBackTime(), 0.0f);
    this->frames(101);
    EXPECT_GT(this->loadedBackTime(), 1.0f);
    this->frames(1);
    EXPECT_EQ(this->loadedBackTime(), 0.0f);
    EXPECT_EQ(this->hookState().ConntectNumber, 0) << "the retract's end resets the fill's count";
}

}  // namespace
