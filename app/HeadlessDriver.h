#pragma once
// Steps the runtime with a fixed real delta per frame, so that every run is deterministic, and
// plays an input script's actions on their frames.
//
// Pointer actions go where a finger's would, before their frame: a press on a screen widget is taken
// by it (ui::ScreenPointer: a button is clicked, a slider follows the drag), any other press, with its
// drag and release, is written to the runtime's input. Key actions are written to the input before
// their frame (a key press lasts that one frame). Calls run inside their frame, after the after-update
// calls, the way a screen control's handler runs after the frame's input: as a press of a control of
// the current scene that binds the operation, or, when no control binds it, on a component of the
// named type on an active object.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneSystem.h"
#include "engine/ui/ScreenPointer.h"

namespace app {

// The jobs that run inside the current frame, after its after-update calls.
class FrameCalls : public engine::SceneSystem {
public:
    using Job = std::function<void(engine::Scene&)>;
    explicit FrameCalls(engine::Scene& scene) : scene_(scene) {}
    void add(Job job) { jobs_.push_back(std::move(job)); }
    void lateFrame(float dt) override;

private:
    engine::Scene& scene_;
    std::vector<Job> jobs_;
};

// Calls `Type.method` (a registered operation) as a press of a screen control would: when buttons of
// `scene` bind that operation on a component of that type, the first one that can be pressed now
// (active, enabled, interactable) is pressed, and when none can, nothing is called and a debug line
// says why (a greyed shop card buys nothing). When no button binds it, the operation is called on the
// first component of that type on an active object; an error is logged when there is none.
void callOnScene(engine::Scene& scene, const std::string& type, const std::string& method);

class HeadlessDriver {
public:
    HeadlessDriver(engine::Runtime& runtime, double fps);

    void setScript(InputScript script) {
        script_ = std::move(script);
        next_ = 0;
    }
    // Called before each frame with the index of that frame (0 = the first); may write input and add
    // calls for the frame.
    using BeforeFrame = std::function<void(engine::Runtime&, int64_t frame, FrameCalls&)>;
    void setBeforeFrame(BeforeFrame f) { beforeFrame_ = std::move(f); }

    // Runs one frame.
    void step();
    // Runs `frames` frames, or fewer when `stop` (asked after each frame) says so.
    void run(int64_t frames, const std::function<bool()>& stop = {});

    int64_t framesRun() const { return frames_; }
    double frameDelta() const { return delta_; }
    double fps() const { return fps_; }

private:
    void pointer(const InputAction& a);

    engine::Runtime& runtime_;
    double fps_;
    double delta_;
    InputScript script_;
    engine::ui::ScreenPointer widgets_;
    size_t next_ = 0;
    int64_t frames_ = 0;
    BeforeFrame beforeFrame_;
};

}  // namespace app
