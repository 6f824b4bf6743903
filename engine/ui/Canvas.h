#pragma once
// Laying out a scene's screen canvases: where each widget lands on the screen, the draw list that
// shows them, and which button a press at a pixel reaches.
//
// A canvas is an active object with a CanvasScaler (and no canvas above it). Its centre is the
// screen's centre; one canvas unit is canvasScaleFactor pixels; y grows upwards in canvas units and
// downwards in pixels. An object's rectangle is centred on its place relative to the canvas (its
// transform, so animated scales count) and sized by its RectTransform's sizeDelta, or 100 x 100 units
// without one. Objects are drawn in tree order: a child covers its parent, a later sibling an earlier one.
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Scene.h"
#include "engine/render/ScreenOverlay.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

// Pixels per canvas unit on a screen of `screen` pixels: the width fit (screen width / reference width)
// and the height fit blended in log space by matchWidthOrHeight (0 width, 1 height). 1 when the
// reference resolution or the screen has no area.
float canvasScaleFactor(const CanvasScaler& scaler, glm::vec2 screen);

// The scene's sprite asset (kind "sprite") of that name; null when it has none.
std::shared_ptr<const Texture> findSprite(const Scene& scene, const std::string& name);


// Lays the canvases out (RectTransform::syncWithTransform) and appends what they show to `out`:
// images (their sprites, or flat rectangles of their colour without one), slider bars, texts, with buttons that are not interactable dimmed.
void collectScreen(Scene& scene, glm::vec2 screen, ScreenDrawList& out);

// A rectangle on the screen, in pixels from its top-left corner.
struct ScreenRect {
    glm::vec2 centre{0.0f};
    glm::vec2 size{0.0f};
    bool contains(glm::vec2 p) const {
        const glm::vec2 d = glm::abs(p - centre);
        return d.x <= size.x * 0.5f && d.y <= size.y * 0.5f;
    }
};

// What a press lands on: a button or a slider (one of them set), and its rectangle.
struct WidgetHit {
    Button* button = nullptr;
    Slider* slider = nullptr;
    ScreenRect rect;
    explicit operator bool() const { return button || slider; }
};

// The topmost widget (an enabled Button or Slider on an active object under a canvas) whose
// rectangle holds `pixel`, interactable or not: a widget that is not interactable takes the press
// that lands on it all the same, so that nothing beneath it is pressed. Empty when none does. Lays
// the canvases out first.
WidgetHit widgetAt(Scene& scene, glm::vec2 screen, glm::vec2 pixel);

// Where `object` is shown now; none when it is not on an active canvas.
std::optional<ScreenRect> screenRectOf(Scene& scene, glm::vec2 screen, const GameObject& object);

}  // namespace engine::ui
