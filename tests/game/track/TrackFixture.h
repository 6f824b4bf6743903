#pragma once
// A level scene built in code with the state machine in it, stepped one physics step (0.02 s) per frame.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Widgets.h"
#include "game/GameEvents.h"
#include "game/GameRegistry.h"
#include "game/state/GameManager.h"
#include "tests/engine/core/CoreFixture.h"

namespace tracktest {

class TrackFixture : public enginetest::CoreFixture {
protected:
    static void SetUpTestSuite() {
        engine::registerRenderComponents();
        engine::registerAnimComponents();
        engine::registerPhysicsComponents();
        engine::ui::registerUiComponents();
        registerGameComponents();
    }

    TrackFixture() {
        GameEvents::clear();
        manager = scene().createObject("GameManager")->addComponent<GameManager>();
        wake();
    }

    // A frame of no time: first-frame calls of what was just built, no physics step.
    void wake() { runtime.frame(0.0); }
    // One frame of 0.02 s: exactly one physics step at time scale 1.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) runtime.frame(0.02);
    }
    void play() { manager->state = GameManager::State::Playing; }

    GameManager* manager = nullptr;
};

}  // namespace tracktest
