#pragma once
// Screen widgets: the state that the interface code reads and writes. Each widget is a component on
// an object of the interface's tree; drawing them is the screen renderer's business. They live in
// engine::ui, apart from the render module's pixel Image.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine::ui {

// A bar whose value lies in [minValue, maxValue].
class Slider : public Component {
public:
    using Listener = std::function<void(float)>;

    float minValue = 0.0f;
    float maxValue = 1.0f;

    float value() const { return value_; }
    // Clamps `v` to the range and stores it; the listeners hear of every change, also one made by code,
    // and of nothing when the clamped value equals the current one. A NaN is ignored.
    void setValue(float v);
    // Stores the value without telling the listeners (still clamped).
    void setValueWithoutNotify(float v);

    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }

    static void registerType();

private:
    float clamped(float v) const;

    float value_ = 0.0f;  // level data: "value"
    std::vector<Listener> listeners_;
};

// A picture: a sprite (by name) tinted by a colour. The component's own enable switch shows or hides it.
class Image : public Component {
public:
    std::string sprite;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};

    static void registerType();
};

// A line of screen text.
class Text : public Component {
public:
    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};

    static void registerType();
};

void registerUiComponents();

}  // namespace engine::ui
