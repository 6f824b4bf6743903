#pragma once
// Screen widgets: the state that the interface code reads and writes. Each widget is a component on
// an object of the interface's tree; drawing them is the screen renderer's business. They live in
// engine::ui, apart from the render module's pixel Image.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {

// A bar whose value lies in [minValue, maxValue]. An interactable slider follows a press and drag
// along its rectangle (see ScreenPointer); one that is not (a progress bar) still takes the press and
// does nothing with it. Every change of the value calls the listeners added by code, then the
// operation `onValueChanged` (a registered operation name) on the component `target`, if the level
// data binds one.
class Slider : public Component {
public:
    using Listener = std::function<void(float)>;

    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool interactable = true;
    Ref<Component> target;
    std::string onValueChanged;

    float value() const { return value_; }
    // Clamps `v` to the range and stores it; the listeners hear of every change, also one made by code,
    // and of nothing when the clamped value equals the current one. A NaN is ignored.
    void setValue(float v);
    // Stores the value without telling the listeners (still clamped).
    void setValueWithoutNotify(float v);

    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }

    static void registerType();
    // Problems of a slider's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const Slider& s);

private:
    float clamped(float v) const;

    float value_ = 0.0f;  // level data: "value"
    std::vector<Listener> listeners_;
};

// A picture: a sprite (the name of one of the scene's "sprite" assets, a PNG file) stretched over the
// object's rectangle and tinted by a colour; with no sprite, a flat rectangle of the colour. The
// component's own enable switch shows or hides it. uvOffset and uvScale pick the part of the sprite
// that is shown, in sprite coordinates from (0, 0) bottom-left to (1, 1) top-right (a tiling sprite
// with a scale above 1 repeats).
class Image : public Component {
public:
    std::string sprite;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec2 uvOffset{0.0f, 0.0f};
    glm::vec2 uvScale{1.0f, 1.0f};

    static void registerType();
    // Problems of an image's level data, as (field, message): a sprite that the scene does not hold.
    static std::vector<std::pair<std::string, std::string>> validate(const Image& image);
};

// Moves the shown part of the Image on its object by `speed` (sprite units per scaled second), so a
// tiling sprite scrolls: confetti falling, a belt running. Stops with the time scale.
class ImageScroll : public Component {
public:
    glm::vec2 speed{0.0f, 0.0f};

    void Update() override;
    static void registerType();
};

// A line of screen text.
class Text : public Component {
public:
    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};

    static void registerType();
};

// A screen rectangle: where the interface's layout places the object, relative to its anchors, and
// its size, in canvas units. The anchors are the parent rectangle's centre, so the anchored position
// is the object's local x and y, kept in step by syncWithTransform each time the canvas is laid out:
// an anchored position set by code moves the object, a move of the object moves the rectangle.
class RectTransform : public Component {
public:
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    RectTransform() { requestTransformEvents(); }
    void Awake() override { awake_ = true; }
    // A clone is placed before it wakes: the rectangle takes the place it was given.
    void OnTransformChanged() override;
    // On the first call the level's anchored position places the object, unless it was left at (0, 0),
    // where the object's own place counts. Afterwards a changed anchored position moves the object,
    // and otherwise the anchored position follows the object.
    void syncWithTransform();

    static void registerType();

private:
    void adopt();
    glm::vec2 synced_{NAN, NAN};  // the anchored position that the object's place last agreed with
    bool awake_ = false;
};

// A pressable control. A press calls the operation `onClick` (a registered operation name, like
// "StartLevel") on the component `target`, then the listeners added by code. A button that is not
// interactable, or not active and enabled, does nothing when pressed; one that is not interactable
// still takes the press that lands on it (see widgetAt), so nothing beneath it is pressed.
class Button : public Component {
public:
    using Listener = std::function<void()>;

    bool interactable = true;
    Ref<Component> target;
    std::string onClick;

    // True when the press reached the button (interactable, active and enabled).
    bool click();
    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

    static void registerType();
    // Problems of a button's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const Button& b);

private:
    std::vector<Listener> listeners_;
};

// Scales the canvas it sits on so that a layout made for `referenceResolution` fits the screen;
// `matchWidthOrHeight` blends between fitting the width (0) and the height (1).
class CanvasScaler : public Component {
public:
    glm::vec2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;

    static void registerType();
};

void registerUiComponents();

}  // namespace engine::ui
