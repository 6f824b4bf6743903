#pragma once
// The frame loop and the process-wide engine state: time, input, screen, the current scene and
// scene loading by build index.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Scene.h"

namespace engine {

struct TimeState {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;  // physics step length; always timeScale x 0.02 after setTimeScale
    float deltaTime = 0.0f;        // scaled duration of the last frame (the step length inside a step)
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;         // scaled seconds since start
    double realtime = 0.0;     // real seconds since start
    double accumulator = 0.0;  // scaled time not yet consumed by physics steps
    int32_t targetFrameRate = -1;
    bool inFixedStep = false;
    uint64_t frameCount = 0;
    uint64_t physicsSteps = 0;
};

class Runtime {
public:
    // Largest real frame delta; longer frames are cut so that a stall does not explode the step count.
    static constexpr double kMaxDelta = 1.0 / 3.0;
    static constexpr float kBaseStep = 0.02f;

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime in use (the last one constructed and not yet destroyed).
    static Runtime& current();
    static bool exists();

    Scene& scene() { return *scene_; }
    bool hasScene() const { return scene_ != nullptr; }
    // Replaces the current scene now (start-up and tests); games load through requestLoad.
    Scene& setScene(std::unique_ptr<Scene> s);

    // Scene list: makes the scene of a build index. Returns null (and logs) when it cannot.
    using SceneFactory = std::function<std::unique_ptr<Scene>(int32_t buildIndex)>;
    void setSceneFactory(SceneFactory f, int32_t sceneCount) {
        factory_ = std::move(f);
        sceneCount_ = sceneCount;
    }
    int32_t sceneCount() const { return sceneCount_; }
    // Loads the scene of a build index at the end of this frame.
    void requestLoad(int32_t buildIndex) { pendingLoad_ = buildIndex; }

    // One frame with the given real duration in seconds.
    void frame(double realDelta);

    TimeState& time() { return time_; }
    // Sets the time scale and, in the same call, the physics step to scale x 0.02 s.
    void setTimeScale(float scale);
    InputState& input() { return input_; }
    uint64_t seed = 1;  // random seed of every scene this runtime starts
    int32_t screenWidth = 540;
    int32_t screenHeight = 960;
    // Called in the render phase of each frame (the window or the offscreen capture).
    std::function<void(Scene&)> render;
    // False in runs that draw no frame at all (headless, no capture): work whose only reader is the
    // picture may then be left out (a rope posing segments that nothing else looks at). What the
    // game decides never depends on it.
    bool framesDrawn = true;

private:
    std::unique_ptr<Scene> scene_;
    SceneFactory factory_;
    int32_t sceneCount_ = 0;
    int32_t pendingLoad_ = -1;
    TimeState time_;
    InputState input_;
    Runtime* previous_ = nullptr;
};

// Static access for game code to the running runtime: its clock, screen, input and random draws.
namespace Time {
inline float deltaTime() {
    auto& t = Runtime::current().time();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
inline float unscaledDeltaTime() { return Runtime::current().time().unscaledDeltaTime; }
inline float fixedDeltaTime() { return Runtime::current().time().fixedDeltaTime; }
inline float timeScale() { return Runtime::current().time().timeScale; }
inline void setTimeScale(float s) { Runtime::current().setTimeScale(s); }
// Sets only the step length (the game sets both in one call through setTimeScale, or this after it).
inline void setFixedDeltaTime(float fs) { Runtime::current().time().fixedDeltaTime = fs; }
inline void setTargetFrameRate(int32_t fps) { Runtime::current().time().targetFrameRate = fps; }
inline double time() { return Runtime::current().time().time; }
}  // namespace Time

namespace Screen {
inline int32_t width() { return Runtime::current().screenWidth; }
inline int32_t height() { return Runtime::current().screenHeight; }
}  // namespace Screen

namespace Input {
inline bool pointerHeld() { return Runtime::current().input().pointerHeld; }
inline bool pointerReleased() { return Runtime::current().input().pointerReleasedThisFrame; }
inline bool pointerPressed() { return Runtime::current().input().pointerPressedThisFrame; }
inline float pointerX() { return Runtime::current().input().pointerX; }
inline bool keyPressed(Key k) { return Runtime::current().input().keysPressedThisFrame.count(k) != 0; }
}  // namespace Input

// The current scene's random draws.
namespace Rand {
inline float range(float a, float b) { return Runtime::current().scene().random().range(a, b); }
inline int32_t range(int32_t a, int32_t b) { return Runtime::current().scene().random().range(a, b); }
}  // namespace Rand

}  // namespace engine
