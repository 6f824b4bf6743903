// The game's 32-bit sums at the ends of their range: a gate number raised past INT_MAX, a wall cube's
// health cut below INT_MIN, a prize and the saved money pushed past INT_MAX, a power gate: each wraps
// around like the device's integers (INT_MAX + 1 is INT_MIN) instead of overflowing, which the asan
// preset (UBSan, no recovery) would abort on.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/WrapInt.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/TextLabel.h"
#include "game/hook/ThrowerRules.h"
#include "game/state/SaveLoadManager.h"
#include "game/track/Door.h"
#include "game/track/finalCube.h"
#include "game/ui/InGameUI.h"
#include "tests/game/track/TrackFixture.h"

namespace {

// The two ends of the range; the expected values below are written relative to them, so kMin + 23
// reads as 23 past the wrap.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Gives each sum the scene objects it needs and keeps saved values in memory, so no test touches a
// real save file.
class SumsTest : public tracktest::TrackFixture {
protected:
    SumsTest() {
        store.openInMemory([](const std::string&) {});
        // Comes before the wake() below so that components starting up already find the in-memory
        // store as the current one.
        engine::PreferenceStore::setCurrent(&store);
        ui = scene().createObject("Canvas")->addComponent<InGameUI>();
        scene().createObject("Runner")->setTag("Player");
        scene().createObject("FinalDump")->setTag("finalDump");
        wake();
    }
    // The store is a member and dies with this fixture, so the global pointer is cleared first;
    // otherwise it would dangle into the next test.
    ~SumsTest() override { engine::PreferenceStore::setCurrent(nullptr); }

    // The gate's number after one hook hit.
    int32_t gateHit(int32_t number, int32_t step) {
        Door* d = scene().createObject("Gate")->addComponent<Door>();
        d->doorMultiple = number;
        d->doorPlus = step;
        // PopDoor() runs only after the gate has had its first-frame calls, and the start values
        // are set before them.
        wake();
        d->PopDoor();
        return d->doorMultiple;
    }
    // A cube's health after one hit of `power`, or, when the hit bursts it, the prize after it.
    finalCube* cube(int32_t health, int32_t money) {
        engine::GameObject* o = scene().createObject("Cube");
        o->setTag("finalCube");
        o->addComponent<engine::BoxCollider>();
        // The label gets an Animator because level validation demands one on the object that a
        // cube's text points to.
        engine::GameObject* label = scene().createObject("Label", o);
        label->addComponent<engine::Animator>();
        auto* c = o->addComponent<finalCube>();
        c->text = label->addComponent<engine::TextLabel>();
        c->health = health;
        c->money = money;
        wake();
        return c;
    }
    int32_t healthAfterHit(int32_t health, int32_t power) {
        finalCube* c = cube(health, 0);
        c->PopText(power);
        return c->health;
    }
    int32_t prizeAfterBurst(int32_t prize, int32_t money) {
        ui->levelEndPrizeMoney = prize;
        // Health 1 against power 1 bursts the cube in one hit, and the burst adds the cube's money
        // to the prize. A fresh cube is made for each call.
        cube(1, money)->PopText(1);
        return ui->levelEndPrizeMoney;
    }
    int32_t moneyAfter(int32_t saved, int32_t add, bool spend) {
        // Writes the start value straight to the store, then goes through the game's own add or
        // spend and reads the result back the same way the game does.
        store.setInt("money", saved);
        if (spend) SaveLoadManager::UseMoney(add);
        else SaveLoadManager::AddMoney(add);
        return SaveLoadManager::GetMoney();
    }
    static int32_t powerGate(int32_t power, int32_t number) {
        // The steps change their first argument in place; here that is the by-value parameter, so
        // the caller's number is untouched.
        thrower::powerSteps(power, number, 1);
        return power;
    }

    engine::PreferenceStore store;
    InGameUI* ui = nullptr;
};

TEST_F(SumsTest, EveryGameSumWrapsAtTheEndsOfThe32BitRange) {
    // The sum is a function, so it runs only when its turn comes in the loop, and an abort points
    // at the case in progress, not at the building of the table.
    struct Case {
        const char* what;
        std::function<int32_t()> sum;
        int32_t expected;
    };
    // Worked by hand: kMax + kMax is 2^32 - 2, which wraps to -2; kMin - 10 comes round to kMax -
    // 9; kMax + 24 uses one step to reach kMin and 23 more, giving kMin + 23. The last case is the
    // exception: a power cut at the bottom stays put and does not wrap.
    const std::vector<Case> cases = {
        {"wrapAdd past the top", [] { return engine::wrapAdd(kMax, 1); }, kMin},
        {"wrapAdd past the bottom", [] { return engine::wrapAdd(kMin, -1); }, kMax},
        {"wrapAdd of the two ends", [] { return engine::wrapAdd(kMax, kMin); }, -1},
        {"wrapSub past the bottom", [] { return engine::wrapSub(kMin, 1); }, kMax},
        {"wrapSub of the bottom from zero", [] { return engine::wrapSub(0, kMin); }, kMin},
        {"wrapSub past the top", [] { return engine::wrapSub(kMax, -1); }, kMin},
        {"gate number past the top", [&] { return gateHit(kMax, 1); }, kMin},
        {"gate number past the bottom", [&] { return gateHit(kMin, -2); }, kMax - 1},
        {"gate number at the top by a step of the top", [&] { return gateHit(kMax, kMax); }, -2},
        {"cube health below the bottom", [&] { return healthAfterHit(kMin, 10); }, kMax - 9},
        {"cube health minus a negative power", [&] { return healthAfterHit(kMax, -1); }, kMin},
        {"prize past the top", [&] { return prizeAfterBurst(kMax, 24); }, kMin + 23},
        {"prize past the bottom", [&] { return prizeAfterBurst(kMin, -1); }, kMax},
        {"saved money past the top", [&] { return moneyAfter(kMax, 1, false); }, kMin},
        {"saved money spent past the bottom", [&] { return moneyAfter(kMin, 1, true); }, kMax},
        {"power gate past the top", [] { return powerGate(kMax, 1); }, kMin},
        {"power gate of the top on the top", [] { return powerGate(kMax, kMax); }, -2},
        {"power cut at the bottom stays", [] { return powerGate(kMin, -5); }, kMin},
    };
    // The cases share one fixture, and objects pile up in its scene, so each helper sets its own
    // start values. EXPECT lets the remaining cases run after a mismatch.
    for (const Case& c : cases) EXPECT_EQ(c.sum(), c.expected) << c.what;
}

}  // namespace
