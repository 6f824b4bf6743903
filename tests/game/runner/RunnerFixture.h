#pragma once
// A level in miniature for the runner and camera: the state machine, the object tagged "final", the
// runner rig with its camera target, a follow camera and its framing component, and a preference store
// and haptics service of the test's own. One frame of 0.02 s real time holds exactly one physics step
// at any time scale, so a test can count ticks per frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/GameServices.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/rig/VirtualCamera.h"
#include "game/GameEvents.h"
#include "game/runner/PlayerMovement.h"
#include "game/runner/camManager.h"
#include "game/state/GameManager.h"

namespace runnertest {

inline constexpr double kStepFrame = 0.02;  // real seconds: one physics step per frame at any time scale

class RunnerFixture : public ::testing::Test, protected testsupport::GameServices {
protected:
    RunnerFixture() {

        engine::Scene& s = runtime.setScene(std::make_unique<engine::Scene>("runner"));
        manager = s.createObject("GameManager")->addComponent<GameManager>();
        finalObject = s.createObject("Final");
        finalObject->setTag("final");
        camTarget = s.createObject("CamTarget");
        rig = s.createObject("Runner");
        movement = rig->addComponent<PlayerMovement>();
        movement->swerveRange = 2.0f;
        movement->swerveSpeed = 1.0f;
        movement->camTarget = camTarget;
    }

    engine::Scene& scene() { return runtime.scene(); }
    void frames(int n, double dt = kStepFrame) {
        for (int i = 0; i < n; ++i) runtime.frame(dt);
    }
    // Runs the first frame and lets its play ramp finish, so that a test starts from a settled runner.
    void settle() {
        frames(12);
        ASSERT_FLOAT_EQ(movement->speed, 3.0f);
    }
    void play() { manager->UpdateGameState(GameManager::State::Playing); }
    // The follow camera on the camera target and its framing component, with offsets of 0 at load.
    void addCamera() {
        engine::GameObject* o = scene().createObject("FollowCamera");
        vcam = o->addComponent<engine::VirtualCamera>();
        vcam->follow = camTarget;
        vcam->lookAt = camTarget;
        vcam->followOffset = engine::Vec3(0.0f);
        vcam->aimOffset = engine::Vec3(0.0f);
        cams = scene().createObject("CameraManager")->addComponent<camManager>();
        cams->Vcam = vcam;
    }

    static int logCount(const std::string& text) {
        int n = 0;
        for (const auto& line : engine::Log::lines())
            if (line == text) ++n;
        return n;
    }
    static int eventCount(const std::string& kind) {
        int n = 0;
        for (const auto& e : GameEvents::events())
            if (e.kind == kind) ++n;
        return n;
    }

    engine::Runtime runtime;
    GameManager* manager = nullptr;
    engine::GameObject* finalObject = nullptr;
    engine::GameObject* camTarget = nullptr;
    engine::GameObject* rig = nullptr;
    PlayerMovement* movement = nullptr;
    engine::VirtualCamera* vcam = nullptr;
    camManager* cams = nullptr;
};

}  // namespace runnertest
