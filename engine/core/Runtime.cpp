#include "engine/core/Runtime.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;
// Accumulated scaled time that counts as a whole physics step despite float rounding of the step.
constexpr double kStepSlack = 1e-5;
}  // namespace

Runtime::Runtime() : scene_(std::make_unique<Scene>("empty")), previous_(g_current) { g_current = this; }

Runtime::~Runtime() {
    scene_.reset();
    g_current = previous_;
}

Runtime& Runtime::current() { return *g_current; }
bool Runtime::exists() { return g_current != nullptr; }

Scene& Runtime::setScene(std::unique_ptr<Scene> s) {
    scene_.reset();
    scene_ = std::move(s);
    scene_->random().seed(seed);
    return *scene_;
}

void Runtime::setTimeScale(float scale) {
    time_.timeScale = scale;
    time_.fixedDeltaTime = scale * kBaseStep;
}

void Runtime::frame(double realDelta) {
    TimeState& t = time_;
    realDelta = std::clamp(realDelta, 0.0, kMaxDelta);
    // 1. time
    t.unscaledDeltaTime = static_cast<float>(realDelta);
    t.deltaTime = static_cast<float>(realDelta) * t.timeScale;
    t.time += t.deltaTime;
    t.realtime += realDelta;
    ++t.frameCount;
    Scene& s = *scene_;
    s.beginFrame();
    // 2. first-frame calls
    s.runPendingStarts();
    // 3. physics steps
    t.accumulator += t.deltaTime;
    while (t.fixedDeltaTime > 0.0f && t.accumulator + kStepSlack >= t.fixedDeltaTime) {
        t.accumulator -= t.fixedDeltaTime;
        ++t.physicsSteps;
        t.inFixedStep = true;
        s.fixedStep(t.fixedDeltaTime);
        t.inFixedStep = false;
    }
    // 4. input was written by the platform before this call.
    // 5. per-frame calls, routines, delayed calls
    s.update();
    // 6. after-update calls
    s.lateUpdate(t.deltaTime);
    // 7. render
    if (render) render(s);
    // 8. end of frame
    s.endOfFrame();
    // 9. deferred destruction, then a requested scene load
    s.flushDestroyed(t.time);
    input_.endFrame();
    if (pendingLoad_ >= 0) {
        const int32_t index = pendingLoad_;
        pendingLoad_ = -1;
        if (!factory_) {
            Log::error("scene " + std::to_string(index) + " was asked for, but no scene list is set");
            return;
        }
        auto next = factory_(index);
        if (!next) {
            Log::error("scene " + std::to_string(index) + " could not be loaded; the current scene goes on");
            return;
        }
        next->setBuildIndex(index);
        setScene(std::move(next));
    }
}

}  // namespace engine
