/*
 * Turns a press into queued actions: press() asks widgetAt() once and keeps the slider and its
 * bar, drag() and release() work from those kept values without a new layout, and apply() is where
 * widgets are changed.
 */
#include "engine/ui/ScreenPointer.h"

#include <algorithm>

namespace engine::ui {

bool ScreenPointer::press(Scene& scene, glm::vec2 screen, glm::vec2 pixel) {
    const WidgetHit hit = widgetAt(scene, screen, pixel);
    if (!hit) return false;
    holding_ = true;
    pixel_ = pixel;
    slider_.reset();
    if (hit.button) {
        pending_.push_back({hit.button, nullptr, 0.0f});
    } else if (hit.slider->interactable) {
        slider_.reset(hit.slider);
        left_ = hit.rect.centre.x - hit.rect.size.x * 0.5f;
        width_ = hit.rect.size.x;
        slide(pixel);
    }
    return true;
}

void ScreenPointer::slide(glm::vec2 pixel) {
    Slider* s = slider_.get();
    if (!s) return;
    const float t = width_ > 0.0f ? std::clamp((pixel.x - left_) / width_, 0.0f, 1.0f) : 0.0f;
    // With left_ 150, width_ 100 and a range of 0 to 10, pixel.x 175 gives t 0.25 and queues 2.5.
    pending_.push_back({nullptr, s, s->minValue + (s->maxValue - s->minValue) * t});
}

void ScreenPointer::drag(glm::vec2 pixel) {
    if (!holding_) return;
    pixel_ = pixel;
    slide(pixel);
}

void ScreenPointer::release(glm::vec2 pixel) {
    if (!holding_) return;
    // Must come before holding_ is cleared, or drag() would return early and the final position
    // would be lost.
    drag(pixel);
    holding_ = false;
    slider_.reset();
}

void ScreenPointer::apply() {
    std::vector<Action> due;
    // Swapped out first, so a handler that queues a press or calls reset() cannot disturb the
    // loop; new actions wait for the next apply().
    due.swap(pending_);
    for (const Action& a : due) {
        if (Button* b = a.button.get()) b->click();
        if (Slider* s = a.slider.get(); s && s->interactable && s->isActiveAndEnabled()) s->setValue(a.value);
    }
}

void ScreenPointer::reset() {
    pending_.clear();
    holding_ = false;
    slider_.reset();
}

}  // namespace engine::ui
