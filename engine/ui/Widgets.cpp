#include "engine/ui/Widgets.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"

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
    ComponentRegistry::global().add<Image>("Image").field("sprite", &Image::sprite).field("color", &Image::color);
}

void Text::registerType() {
    ComponentRegistry::global().add<Text>("Text").field("text", &Text::text).field("color", &Text::color);
}

void registerUiComponents() {
    Slider::registerType();
    Image::registerType();
    Text::registerType();
}

}  // namespace engine::ui
