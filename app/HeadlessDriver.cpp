/*
 * Advances the runtime at a fixed delta, feeding it input from a script and an optional hook. Each
 * step first turns the due script actions into pointer changes, key presses or queued calls, then
 * lets the hook act, applies widget input and runs the frame. Queued calls wait in FrameCalls, a
 * system of the current scene, until its lateFrame. The driver's frame counter decides when
 * actions are due.
 */
#include "app/HeadlessDriver.h"

#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"

namespace app {

void FrameCalls::lateFrame(float) {
    std::vector<Job> due;
    // The jobs are moved out first, so one that changes jobs_ can't disturb this loop.
    due.swap(jobs_);
    for (auto& job : due) job(scene_);
}

void callOnScene(engine::Scene& scene, const std::string& type, const std::string& method) {
    std::vector<engine::ui::Button*> bound;  // buttons that call this operation, in tree order
    // Visits inactive objects too: a hidden button still counts as the control for this operation,
    // and the call is then refused instead of going straight to the component.
    scene.visitAll([&](engine::GameObject& o) {
        for (engine::ui::Button* b : o.getComponents<engine::ui::Button>())
            if (b->onClick == method && b->target && b->target->type() && b->target->type()->name() == type)
                bound.push_back(b);
    });
    if (!bound.empty()) {
        for (engine::ui::Button* b : bound)
            if (b->interactable && b->isActiveAndEnabled()) {
                b->click();
                return;
            }
        const engine::ui::Button& b = *bound.front();
        engine::Log::debug("input: " + type + "." + method + " was not called: its control '" + b.gameObject().path() +
                           "' cannot be pressed now (" + (b.isActiveAndEnabled() ? "not interactable" : "not shown") +
                           ")");
        return;
    }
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
        engine::Log::error("input: no active " + type + " in scene \"" + scene.name() + "\" for the call " + type +
                           "." + method);
        return;
    }
    if (!target->callByName(method)) engine::Log::error("input: " + type + " has no operation " + method);
}

// fps must be above zero, as the delta is its inverse.
HeadlessDriver::HeadlessDriver(engine::Runtime& runtime, double fps)
    : runtime_(runtime), fps_(fps), delta_(1.0 / fps) {}

void HeadlessDriver::step() {
    engine::InputState& in = runtime_.input();
    FrameCalls& calls = runtime_.scene().system<FrameCalls>();
    std::vector<engine::Key> pressed;
    // Actions are taken strictly in list order, so one that is not yet due holds back those behind
    // it. Several due together all go into this frame.
    while (next_ < script_.actions.size() && frameOfTime(script_.actions[next_].t, fps_) <= frames_) {
        const InputAction& a = script_.actions[next_++];
        switch (a.kind) {
            case InputAction::Kind::Pointer: pointer(a); break;
            case InputAction::Kind::Key:
                in.keyDown(a.key);
                pressed.push_back(a.key);
                break;
            case InputAction::Kind::Call: {
                // Copied, because the job runs later, outside this loop.
                const std::string type = a.type, method = a.method;
                calls.add([type, method](engine::Scene& s) { callOnScene(s, type, method); });
                break;
            }
        }
    }
    if (beforeFrame_) beforeFrame_(runtime_, frames_, calls);
    widgets_.apply();
    runtime_.frame(delta_);
    // Keys go up after the frame, so a scripted key is held for exactly one frame.
    for (engine::Key k : pressed) in.keyUp(k);
    ++frames_;
}

void HeadlessDriver::pointer(const InputAction& a) {
    engine::InputState& in = runtime_.input();
    if (widgets_.holding()) {  // the held press went to a widget: so do its drag and release
        const glm::vec2 at(a.x ? *a.x : widgets_.pixel().x, a.y);
        if (a.pointer == InputAction::Pointer::Move) widgets_.drag(at);
        else if (a.pointer == InputAction::Pointer::Up) widgets_.release(at);
        return;  // a second press while one is held is no new press, as with a finger
    }
    // An action without an x keeps the pointer's current one.
    const float x = a.x ? *a.x : in.pointerX;
    if (a.pointer == InputAction::Pointer::Down) {
        const glm::vec2 screen(static_cast<float>(runtime_.screenWidth), static_cast<float>(runtime_.screenHeight));
        // A press while the game's pointer is held is no new press for the widgets either.
        if (!in.pointerHeld && runtime_.hasScene() && widgets_.press(runtime_.scene(), screen, {x, a.y})) return;
        in.pointerDown(x, a.y);
    } else if (a.pointer == InputAction::Pointer::Move) {
        in.pointerMove(x, a.y);
    } else {
        in.pointerUp(x, a.y);
    }
}

void HeadlessDriver::run(int64_t frames, const std::function<bool()>& stop) {
    // Zero or negative frames run nothing; stop is asked only after a step, so otherwise at least
    // one frame runs.
    for (int64_t i = 0; i < frames; ++i) {
        step();
        if (stop && stop()) return;
    }
}

}  // namespace app
