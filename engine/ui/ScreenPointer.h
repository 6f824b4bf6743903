#pragma once
// The one way a press reaches the screen's widgets, for a window's mouse and fingers and for an input
// script's pointer actions alike.
//
// A press is offered to the widgets first (widgetAt): one that lands on a button or a slider is taken
// by it, and neither the press nor its drag and release reach the game's pointer; a press beside
// every widget steers the game as before. A taken press on a button clicks it, once, if it is
// interactable; on an interactable slider the press and every drag set the value at the pointer's
// place along the bar (left end minValue, right end maxValue); on a widget that is not interactable
// the press does nothing. What presses do is queued and run by apply(), between frames, in the order
// the presses came, so that handlers never run inside event handling.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

class ScreenPointer {
public:
    // A press at `pixel` on a screen of `screen` pixels. True when a widget took it; the drag and
    // release of a taken press then go to drag() and release().
    bool press(Scene& scene, glm::vec2 screen, glm::vec2 pixel);
    // The taken press moved to `pixel`.
    void drag(glm::vec2 pixel);
    // The taken press was let go at `pixel`; the drag ends.
    void release(glm::vec2 pixel);
    // True while a taken press is held.
    bool holding() const { return holding_; }
    // Where the taken press is (or was last).
    glm::vec2 pixel() const { return pixel_; }

    // Runs the clicks and slider moves queued since the last call, in order. A widget that has gone,
    // or is no longer active and enabled, is skipped.
    void apply();
    // Forgets what is queued and held (a new scene).
    void reset();

private:
    struct Action {
        Ref<Button> button;
        Ref<Slider> slider;
        float value = 0.0f;
    };
    void slide(glm::vec2 pixel);

    std::vector<Action> pending_;
    bool holding_ = false;
    glm::vec2 pixel_{0.0f};
    Ref<Slider> slider_;  // the interactable slider the held press drags
    float left_ = 0.0f;   // its bar's left end and width, pixels, as laid out at the press
    float width_ = 0.0f;
};

}  // namespace engine::ui
