#pragma once
// The hook fixture with what gates, hook stages and the finish pose add: the thrower's own trigger
// collider and "pop" animator, the effect templates (green, red, smoke), and an interface that holds
// the stage thresholds and the hook-tier bar. The interface component is switched off before its first
// frame: only its thresholds and setPercent take part here, not its level start.
//
// Gates are built in code: an object with Door and a child collider tagged "door", made far ahead and
// moved onto the thrower when the test walks through it (the contact comes with the next physics step).
#include <string>

#include "HookFixture.h"
#include "game/track/Door.h"
#include "game/ui/InGameUI.h"

namespace hooktest {

// One gate walked through: the stat it changes, from `start`, by `number`.
struct StatCase {
    const char* name;
    Door::DoorMode mode;
    float start;  // range or rate; power as a whole number
    int32_t number;
    float expected;
    float tolerance;  // 0: exactly this single-precision value
};
inline const StatCase kGateCases[] = {
    // 40 steps leave 1.0000026, still above the floor: a 41st whole step, then nothing.
    {"RangeFiveMinusFifty", Door::DoorMode::range, 5.0f, -50, 0.9000026f, 1e-7f},
    {"RangeJustAboveTheFloor", Door::DoorMode::range, 1.05f, -3, 0.95f, 1e-6f},
    // Three additions of 0.1, not one of 0.3 (which would give 5.3000002).
    {"RangeFivePlusThree", Door::DoorMode::range, 5.0f, 3, 5.2999997f, 0.0f},
    {"RateOneMinusFive", Door::DoorMode::rate, 1.0f, -5, 0.5f, 0.0f},
    {"RateOnePlusTwo", Door::DoorMode::rate, 1.0f, 2, 1.5f, 0.0f},
    {"PowerThreeMinusTen", Door::DoorMode::power, 3.0f, -10, 1.0f, 0.0f},
    {"PowerTenPlusFive", Door::DoorMode::power, 10.0f, 5, 15.0f, 0.0f},
    {"ZeroKeepsTheStat", Door::DoorMode::range, 5.0f, 0, 5.0f, 0.0f},
};

// A gate named `name` at (x, 0, 50): an object with Door and a child trigger collider tagged "door"
// on the probed layer.
inline engine::GameObject* makeGate(engine::Scene& s, const std::string& name, Door::DoorMode mode, int32_t number,
                                    float x = 0.0f, float width = 2.0f) {
    engine::GameObject* g = s.createObject(name);
    g->SetActive(false);
    g->setPosition({x, 0.0f, 50.0f});
    auto* d = g->addComponent<Door>();
    d->doorMode = mode;
    d->doorMultiple = number;
    engine::GameObject* c = s.createObject("Collider", g);
    c->setTag("door");
    c->setLayer(kBlockLayer);
    c->setLocalPosition({0.0f, 1.0f, 0.0f});
    auto* box = c->addComponent<engine::BoxCollider>();
    box->setSize({width, 2.0f, 0.2f});
    box->setIsTrigger(true);
    g->SetActive(true);
    return g;
}

class GateFixture : public HookFixture {
protected:
    static constexpr float kHook2 = 20.0f;
    static constexpr float kHook3 = 30.0f;
    static constexpr float kHook4 = 40.0f;

    GateFixture() {
        engine::Scene& s = scene();
        for (const char* name : {"Green", "Red", "Smoke"})
            s.addTemplate(name, std::make_unique<engine::GameObject>(name));
        player->doorParticleGreen = s.findTemplate("Green");
        player->doorParticleRed = s.findTemplate("Red");
        player->smokeExplosion = s.findTemplate("Smoke");
        throwerPop = thrower->addComponent<engine::Animator>();
        auto* box = thrower->addComponent<engine::BoxCollider>();
        box->setSize({1.0f, 2.0f, 1.0f});
        box->setIsTrigger(true);

        engine::GameObject* uiObject = s.createObject("UI");
        ui = uiObject->addComponent<InGameUI>();
        ui->setEnabled(false);
        ui->Hook2 = kHook2;
        ui->Hook3 = kHook3;
        ui->Hook4 = kHook4;
        ui->hook1Sprite = "hook1";
        ui->hook2Sprite = "hook2";
        ui->hook2Dark = "hook2Dark";
        ui->hook3Sprite = "hook3";
        ui->hook3Dark = "hook3Dark";
        engine::GameObject* bar = s.createObject("Bar", uiObject);
        slider = bar->addComponent<engine::ui::Slider>();
        barPop = bar->addComponent<engine::Animator>();
        ui->slider = slider;
        frames(1);
    }

    // A gate far ahead of the thrower; walkThrough() brings it onto it.
    engine::GameObject* gate(Door::DoorMode mode, int32_t number, float x = 0.0f, float width = 2.0f) {
        return makeGate(scene(), "Gate" + std::to_string(++gates_), mode, number, x, width);
    }
    static Door* door(engine::GameObject* g) { return g->getComponent<Door>(); }
    static engine::GameObject* colliderOf(engine::GameObject* g) { return g->child(0); }

    // Puts the gate's collider across the thrower (at its x) and runs one physics step.
    void walkThrough(engine::GameObject* g) {
        const engine::Vec3 at = g->position();
        g->setPosition({at.x, 0.0f, thrower->position().z});
        frames(1);
    }

    float strength() const {
        return (player->targetLenght + static_cast<float>(player->attackPower)) + player->attackSpeed;
    }
    // Root objects made from a template ("<name>(Clone)") that are still in the scene.
    int clones(const std::string& name, engine::GameObject* under = nullptr) {
        int n = 0;
        const std::string clone = name + "(Clone)";
        if (under) {
            for (const auto& c : under->children()) n += c->name() == clone;
            return n;
        }
        for (const auto& r : scene().roots()) n += r->name() == clone;
        return n;
    }
    int32_t stage() const {
        for (size_t k = 0; k < 3; ++k)
            if (thrower->child(0)->child(k)->activeSelf()) return static_cast<int32_t>(k);
        return -1;
    }

    InGameUI* ui = nullptr;
    engine::ui::Slider* slider = nullptr;
    engine::Animator* barPop = nullptr;
    engine::Animator* throwerPop = nullptr;

private:
    int gates_ = 0;
};

}  // namespace hooktest
