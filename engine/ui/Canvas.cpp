#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/AssetKinds.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

namespace {

constexpr glm::vec2 kDefaultSize{100.0f, 100.0f};  // canvas units, like a new RectTransform
constexpr float kTextHeight = 0.6f;                // a text's line height, of its rectangle's height
constexpr float kGlyphAspect = 0.62f;              // rough advance of a bold glyph, of the line height
constexpr float kDimmed = 0.5f;                    // colour factor of a button that is not interactable
constexpr glm::vec4 kSliderTrack{0.0f, 0.0f, 0.0f, 0.35f};
constexpr glm::vec4 kSliderFill{1.0f, 0.8f, 0.2f, 1.0f};

using Placed = ScreenRect;

struct CanvasFrame {
    glm::mat4 worldToCanvas;
    float scale;       // pixels per unit
    glm::vec2 origin;  // the canvas centre, pixels
};

template <class Visit>
void walkObject(GameObject& o, const CanvasFrame& f, Visit& visit) {
    if (!o.activeSelf()) return;
    RectTransform* rect = o.getComponent<RectTransform>();
    if (rect) rect->syncWithTransform();
    const glm::mat4 m = f.worldToCanvas * o.localToWorldMatrix();
    const glm::vec2 scale(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])));
    const glm::vec2 units = (rect ? glm::abs(rect->sizeDelta) : kDefaultSize) * scale;
    const Placed placed{f.origin + glm::vec2(m[3].x, -m[3].y) * f.scale, units * f.scale};
    visit(o, placed, rect != nullptr, f.scale);
    for (size_t i = 0; i < o.childCount(); ++i) walkObject(*o.child(i), f, visit);
}

// Visits every active object under each canvas, in drawing order, with its screen rectangle.
template <class Visit>
void walkCanvases(GameObject& o, glm::vec2 screen, Visit& visit) {
    if (!o.activeSelf()) return;
    if (const CanvasScaler* scaler = o.getComponent<CanvasScaler>(); scaler && scaler->enabled()) {
        const CanvasFrame f{glm::inverse(o.localToWorldMatrix()), canvasScaleFactor(*scaler, screen), screen * 0.5f};
        for (size_t i = 0; i < o.childCount(); ++i) walkObject(*o.child(i), f, visit);
        return;
    }
    for (size_t i = 0; i < o.childCount(); ++i) walkCanvases(*o.child(i), screen, visit);
}

template <class Visit>
void walkScene(Scene& scene, glm::vec2 screen, Visit visit) {
    for (const auto& root : scene.roots()) walkCanvases(*root, screen, visit);
}

bool usable(const Component* c) { return c && c->enabled(); }

glm::vec4 dimmed(glm::vec4 c) { return {glm::vec3(c) * kDimmed, c.w}; }

ScreenItem flat(ScreenShape shape, glm::vec2 centre, glm::vec2 size, glm::vec4 colour, std::string text = {}) {
    ScreenItem item;
    item.shape = shape;
    item.centre = centre;
    item.size = size;
    item.color = colour;
    item.text = std::move(text);
    return item;
}

// Line height that keeps `text` inside `width` pixels, by a rough glyph width.
float fitting(const std::string& text, float height, float width) {
    const float n = static_cast<float>(std::max<size_t>(1, text.size()));
    return std::min(height, 0.9f * width / (kGlyphAspect * n));
}

}  // namespace

float canvasScaleFactor(const CanvasScaler& scaler, glm::vec2 screen) {
    const glm::vec2 ref = scaler.referenceResolution;
    if (!(ref.x > 0.0f && ref.y > 0.0f && screen.x > 0.0f && screen.y > 0.0f)) return 1.0f;
    const float match = std::clamp(scaler.matchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(screen.x / ref.x), logHeight = std::log2(screen.y / ref.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

std::shared_ptr<const Texture> findSprite(const Scene& scene, const std::string& name) {
    const SceneAssets* assets = scene.findSystem<SceneAssets>();
    return assets && !name.empty() ? assets->get<Texture>("sprite", name) : nullptr;
}

void collectScreen(Scene& scene, glm::vec2 screen, ScreenDrawList& out) {
    walkScene(scene, screen, [&](GameObject& o, const Placed& p, bool ownRect, float) {
        const Button* button = o.getComponent<Button>();
        const bool dim = usable(button) && !button->interactable;
        const Image* image = o.getComponent<Image>();
        std::shared_ptr<const Texture> picture = usable(image) ? findSprite(scene, image->sprite) : nullptr;
        if (picture) {
            const glm::vec4 colour = dim ? dimmed(image->color) : image->color;
            ScreenItem item = flat(ScreenShape::Picture, p.centre, p.size, colour);
            item.picture = std::move(picture);
            item.uvOffset = image->uvOffset;
            item.uvScale = image->uvScale;
            out.items.push_back(std::move(item));
        } else if (usable(image)) {
            // No sprite: a flat rectangle of the image's colour. A sprite name that the scene lacks is
            // refused at load; one set by code at run time shows the same rectangle, so the gap is seen.
            out.items.push_back(flat(ScreenShape::Rect, p.centre, p.size, dim ? dimmed(image->color) : image->color));
        }
        // A slider's bar runs along its rectangle; without one it has no length to show.
        const Slider* slider = o.getComponent<Slider>();
        if (usable(slider) && ownRect) {
            if (!usable(image)) out.items.push_back(flat(ScreenShape::Rect, p.centre, p.size, kSliderTrack));
            const float span = slider->maxValue - slider->minValue;
            const float t = span > 0.0f ? std::clamp((slider->value() - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
            const float w = p.size.x * t;
            if (w > 0.0f)
                out.items.push_back(flat(ScreenShape::Rect, {p.centre.x - p.size.x * 0.5f + w * 0.5f, p.centre.y},
                                         {w, p.size.y}, kSliderFill));
        }
        const Text* text = o.getComponent<Text>();
        if (usable(text) && !text->text.empty()) {
            float h = p.size.y * kTextHeight;
            if (ownRect) h = fitting(text->text, h, p.size.x);
            out.items.push_back(
                flat(ScreenShape::Text, p.centre, {0.0f, h}, dim ? dimmed(text->color) : text->color, text->text));
        }
    });
}

WidgetHit widgetAt(Scene& scene, glm::vec2 screen, glm::vec2 pixel) {
    WidgetHit hit;
    // Later in drawing order is on top, so the last widget that holds the point wins.
    walkScene(scene, screen, [&](GameObject& o, const Placed& p, bool ownRect, float) {
        if (!p.contains(pixel)) return;
        Button* b = o.getComponent<Button>();
        Slider* s = o.getComponent<Slider>();
        if (usable(b)) hit = {b, nullptr, p};
        else if (usable(s) && ownRect) hit = {nullptr, s, p};  // a slider without a rectangle has no bar
    });
    return hit;
}

std::optional<ScreenRect> screenRectOf(Scene& scene, glm::vec2 screen, const GameObject& object) {
    std::optional<ScreenRect> found;
    walkScene(scene, screen, [&](GameObject& o, const Placed& p, bool, float) {
        if (&o == &object) found = p;
    });
    return found;
}

}  // namespace engine::ui
