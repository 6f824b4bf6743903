#include "app/HeadlessDriver.h"

#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace app {

void FrameCalls::lateFrame(float) {
    std::vector<Job> due;
    due.swap(jobs_);
    for (auto& job : due) job(scene_);
}

void callOnScene(engine::Scene& scene, const std::string& type, const std::string& method) {
    engine::Component* target = nullptr;
    scene.visitActive([&](engine::GameObject& o) {
        for (const auto& c : o.components()) {
            if (c->type() && c->type()->name() == type) {
                target = c.get();
                return false;
            }
        }
        return true;
    });
    if (!target) {
        engine::Log::error("input: no active " + type + " in scene \"" + scene.name() + "\" for the call " + type + "." +
                           method);
        return;
    }
    if (!target->callByName(method)) engine::Log::error("input: " + type + " has no operation " + method);
}

HeadlessDriver::HeadlessDriver(engine::Runtime& runtime, double fps)
    : runtime_(runtime), fps_(fps), delta_(1.0 / fps) {}

void HeadlessDriver::step() {
    engine::InputState& in = runtime_.input();
    FrameCalls& calls = runtime_.scene().system<FrameCalls>();
    std::vector<engine::Key> pressed;
    while (next_ < script_.actions.size() && frameOfTime(script_.actions[next_].t, fps_) <= frames_) {
        const InputAction& a = script_.actions[next_++];
        switch (a.kind) {
            case InputAction::Kind::Pointer: {
                const float x = a.x ? *a.x : in.pointerX;
                if (a.pointer == InputAction::Pointer::Down) in.pointerDown(x, a.y);
                else if (a.pointer == InputAction::Pointer::Move) in.pointerMove(x, a.y);
                else in.pointerUp(x, a.y);
                break;
            }
            case InputAction::Kind::Key:
                in.keyDown(a.key);
                pressed.push_back(a.key);
                break;
            case InputAction::Kind::Call: {
                const std::string type = a.type, method = a.method;
                calls.add([type, method](engine::Scene& s) { callOnScene(s, type, method); });
                break;
            }
        }
    }
    if (beforeFrame_) beforeFrame_(runtime_, frames_, calls);
    runtime_.frame(delta_);
    for (engine::Key k : pressed) in.keyUp(k);
    ++frames_;
}

void HeadlessDriver::run(int64_t frames, const std::function<bool()>& stop) {
    for (int64_t i = 0; i < frames; ++i) {
        step();
        if (stop && stop()) return;
    }
}

}  // namespace app
