#pragma once
// Engine services that live with a scene (physics, rendering data, tweens) hook into the frame loop here.
namespace engine {

class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // The simulation point of a physics step: after the per-step calls, before the routines that wait
    // for the step. `fs` is the step length in scaled seconds.
    virtual void physicsStep(float /*fs*/) {}
    // After every frame's per-frame and after-update calls, before rendering.
    virtual void lateFrame(float /*dt*/) {}
};

}  // namespace engine
