#include "engine/ui/Widgets.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

float Slider::clamped(float v) const {
    if (v < minValue) return minValue;
    if (v > maxValue) return maxValue;
    return v;
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    const float next = clamped(v);
    if (next == value_) return;
    value_ = next;
    // A listener may add listeners; walk a copy so that it cannot invalidate the loop.
    const std::vector<Listener> listeners = listeners_;
    for (const Listener& l : listeners) l(value_);
}

void Slider::setValueWithoutNotify(float v) {
    if (std::isnan(v)) return;
    value_ = clamped(v);
}

void Slider::registerType() {
    ComponentRegistry::global()
        .add<Slider>("Slider")
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field<float>("value", &Slider::value_);
}

void Image::registerType() {
    ComponentRegistry::global()
        .add<Image>("Image")
        .field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("uvOffset", &Image::uvOffset)
        .field("uvScale", &Image::uvScale)
        .validate(&Image::validate);
}

std::vector<std::pair<std::string, std::string>> Image::validate(const Image& image) {
    std::vector<std::pair<std::string, std::string>> problems;
    if (image.sprite.empty() || !image.object() || !image.gameObject().scene()) return problems;
    if (findSprite(*image.gameObject().scene(), image.sprite) || hasBuiltInLook(image.sprite)) return problems;
    problems.emplace_back("sprite", "names no sprite: the scene's assets hold no sprite \"" + image.sprite +
                                        "\" (declare it under \"assets\": {\"sprite\": {...}} with its PNG file)");
    return problems;
}

void ImageScroll::Update() {
    Image* image = gameObject().getComponent<Image>();
    if (!image) return;
    // Kept within one repeat, so that a long run loses no precision.
    image->uvOffset = glm::fract(image->uvOffset + speed * Time::deltaTime());
}

void ImageScroll::registerType() {
    ComponentRegistry::global().add<ImageScroll>("ImageScroll").field("speed", &ImageScroll::speed);
}

void Text::registerType() {
    ComponentRegistry::global().add<Text>("Text").field("text", &Text::text).field("color", &Text::color);
}

void RectTransform::registerType() {
    ComponentRegistry::global()
        .add<RectTransform>("RectTransform")
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::adopt() {
    const glm::vec3 local = gameObject().localPosition();
    anchoredPosition = synced_ = glm::vec2(local.x, local.y);
}

void RectTransform::OnTransformChanged() {
    if (!awake_) adopt();
}

void RectTransform::syncWithTransform() {
    const bool first = std::isnan(synced_.x);
    if (first ? anchoredPosition == glm::vec2(0.0f) : anchoredPosition == synced_) {
        adopt();
        return;
    }
    const glm::vec3 local = gameObject().localPosition();
    gameObject().setLocalPosition(glm::vec3(anchoredPosition, local.z));
    synced_ = anchoredPosition;
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    if (target && !onClick.empty() && !target->callByName(onClick))
        Log::error("button '" + gameObject().path() + "': its target has no operation \"" + onClick + "\"");
    // A listener may add listeners; walk a copy.
    const std::vector<Listener> listeners = listeners_;
    for (const Listener& l : listeners) l();
    return true;
}

void Button::registerType() {
    ComponentRegistry::global()
        .add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("target", &Button::target)
        .field("onClick", &Button::onClick)
        .validate(&Button::validate);
}

std::vector<std::pair<std::string, std::string>> Button::validate(const Button& b) {
    std::vector<std::pair<std::string, std::string>> problems;
    if (b.onClick.empty()) {
        if (b.target) problems.emplace_back("onClick", "the button has a target but no operation to call on it");
        return problems;
    }
    if (!b.target) {
        problems.emplace_back("target", "not set; the press would call \"" + b.onClick + "\" on nothing");
        return problems;
    }
    const Component& target = *b.target;  // typeid of a plain reference: no call inside the operand
    const ComponentType* t = target.type() ? target.type() : ComponentRegistry::global().find(std::type_index(typeid(target)));
    if (!t || !t->hasMethod(b.onClick)) {
        std::string known;
        if (t)
            for (const std::string& m : t->methodNames()) known += (known.empty() ? "" : ", ") + ("\"" + m + "\"");
        problems.emplace_back("onClick", (t ? t->name() : std::string("the target")) + " has no operation \"" +
                                             b.onClick + "\"" + (known.empty() ? "" : "; it has " + known));
    }
    return problems;
}

void CanvasScaler::registerType() {
    ComponentRegistry::global()
        .add<CanvasScaler>("CanvasScaler")
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

void registerUiComponents() {
    Slider::registerType();
    Image::registerType();
    ImageScroll::registerType();
    Text::registerType();
    RectTransform::registerType();
    Button::registerType();
    CanvasScaler::registerType();
}

}  // namespace engine::ui
