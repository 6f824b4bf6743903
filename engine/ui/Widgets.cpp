/*
 * Describes the UI components to the global ComponentRegistry, so that level data can fill their
 * fields, and runs their behaviour. A control can be bound by data, as an operation name called on
 * a target component, and by code, through listeners. Validators check the bindings and sprite
 * names, while click() and setValue() log an operation that cannot be called. RectTransform keeps
 * its position and the object's transform in step, and Canvas.cpp asks for that sync before it
 * measures each rectangle.
 */
#include "engine/ui/Widgets.h"

#include <cmath>
#include <typeindex>
#include <typeinfo>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

// NaN fails both comparisons and would come back unchanged, so the setters turn it away before
// calling this.
float Slider::clamped(float v) const {
    if (v < minValue) return minValue;
    if (v > maxValue) return maxValue;
    return v;
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    const float next = clamped(v);
    // Compared after clamping, so pushing past an end is silent: in a range of 0 to 1 with value_
    // at 1, setValue(1.5) notifies nobody.
    if (next == value_) return;
    value_ = next;
    // A listener may add listeners; walk a copy so that it cannot invalidate the loop.
    const std::vector<Listener> listeners = listeners_;
    // Passes the member rather than `next`: if a listener calls setValue() itself, the listeners
    // still to come in this loop receive the newer value.
    for (const Listener& l : listeners) l(value_);
    // After the code's listeners, so that a bound operation sees what they did (the saved volume).
    if (target && !onValueChanged.empty() && !target->callByName(onValueChanged))
        Log::error("slider '" + gameObject().path() + "': its target has no operation \"" + onValueChanged + "\"");
}

// For code that mirrors a value held elsewhere: the range still applies, but neither the listeners
// nor the target hear of it.
void Slider::setValueWithoutNotify(float v) {
    if (std::isnan(v)) return;
    value_ = clamped(v);
}

void Slider::registerType() {
    ComponentRegistry::global()
        .add<Slider>("Slider")
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field<float>("value", &Slider::value_)
        .field("interactable", &Slider::interactable)
        .field("target", &Slider::target)
        .field("onValueChanged", &Slider::onValueChanged)
        .validate(&Slider::validate);
}

namespace {

// Problems of a control's binding of an operation name `method` (level-data field `field`) on `target`.
std::vector<std::pair<std::string, std::string>> validateBinding(const Ref<Component>& target,
                                                                 const std::string& method, const std::string& field,
                                                                 const std::string& control, const std::string& when) {
    // Each entry pairs the field at fault with its message; an empty list means the binding is
    // accepted.
    std::vector<std::pair<std::string, std::string>> problems;
    // Neither a target nor a method is a valid state: the control then works through its code
    // listeners alone.
    if (method.empty()) {
        if (target) problems.emplace_back(field, "the " + control + " has a target but no operation to call on it");
        return problems;
    }
    if (!target) {
        problems.emplace_back("target", "not set; " + when + " would call \"" + method + "\" on nothing");
        return problems;
    }
    // typeid of a plain pointer's target: no call inside it to be evaluated.
    const Component* c = target.get();
    // A component may carry no type of its own; typeid on the dereferenced pointer then gives its
    // most derived class, which is what the registry is searched for.
    const ComponentType* t = c->type() ? c->type() : ComponentRegistry::global().find(std::type_index(typeid(*c)));
    if (!t || !t->hasMethod(method)) {
        std::string known;
        if (t)
            for (const std::string& m : t->methodNames()) known += (known.empty() ? "" : ", ") + ("\"" + m + "\"");
        // For example: Door has no operation "opn"; it has "open", "close". A type the registry
        // does not know is called "the target" and gets no list.
        problems.emplace_back(field, (t ? t->name() : std::string("the target")) + " has no operation \"" + method +
                                         "\"" + (known.empty() ? "" : "; it has " + known));
    }
    return problems;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> Slider::validate(const Slider& s) {
    return validateBinding(s.target, s.onValueChanged, "onValueChanged", "slider", "a change of its value");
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
    // An empty name is valid, as the image is then drawn as a flat rectangle. Without an object or
    // a scene there are no assets to search, so the name goes unchecked.
    if (image.sprite.empty() || !image.object() || !image.gameObject().scene()) return problems;
    if (findSprite(*image.gameObject().scene(), image.sprite)) return problems;
    problems.emplace_back("sprite", "names no sprite: the scene's assets hold no sprite \"" + image.sprite +
                                        "\" (declare it under \"assets\": {\"sprite\": {...}} with its PNG file)");
    return problems;
}

// Scrolls the Image on the same object. An offset of 0.95 moved by 0.1 wraps to 0.05; a negative
// speed wraps too, since fract(-0.1) is 0.9.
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

// Takes the transform's x and y as the position. Setting synced_ to the same value marks the two
// as agreeing, so the next sync sees no change made by code.
void RectTransform::adopt() {
    const glm::vec3 local = gameObject().localPosition();
    anchoredPosition = synced_ = glm::vec2(local.x, local.y);
}

// Until awake_ is set, a moved transform overwrites anchoredPosition at once; afterwards
// syncWithTransform() decides which side wins.
void RectTransform::OnTransformChanged() {
    if (!awake_) adopt();
}

// A NaN in synced_ means no sync has happened yet. On that first call a zero anchoredPosition
// counts as unset and the transform wins. Later, the transform wins as long as anchoredPosition
// still equals synced_, which lets animations move the object. Otherwise anchoredPosition was
// changed and is written to the transform: with synced_ (10, 0), anchoredPosition (30, 0) and a
// local position of (12, 0, 5), the object moves to (30, 0, 5).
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

// Returns whether the click was accepted, not whether the bound operation existed. That operation
// runs before the listeners, the reverse of Slider::setValue().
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
    return validateBinding(b.target, b.onClick, "onClick", "button", "the press");
}

void CanvasScaler::registerType() {
    ComponentRegistry::global()
        .add<CanvasScaler>("CanvasScaler")
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

// A new component type needs its call here, as its fields and validator reach the registry through
// registerType().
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
