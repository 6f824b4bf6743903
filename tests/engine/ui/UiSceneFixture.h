#pragma once
// A screen canvas built in code: the canvas object with its scaler, and widgets placed on it.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/core/CoreFixture.h"

namespace uitest {

class UiSceneFixture : public enginetest::CoreFixture {
protected:
    // A canvas laid out for 200 x 400 units that fits the screen's height.
    engine::GameObject& canvas(glm::vec2 reference = {200.0f, 400.0f}, float match = 1.0f) {
        engine::GameObject* c = scene().createObject("UI");
        auto* scaler = c->addComponent<engine::ui::CanvasScaler>();
        scaler->referenceResolution = reference;
        scaler->matchWidthOrHeight = match;
        return *c;
    }
    // An object with a rectangle at `at` (canvas units from its parent's centre, y up) of `size` units.
    engine::GameObject& widget(const std::string& name, engine::GameObject& parent, glm::vec2 at, glm::vec2 size) {
        engine::GameObject* o = scene().createObject(name, &parent);
        auto* rect = o->addComponent<engine::ui::RectTransform>();
        rect->anchoredPosition = at;
        rect->sizeDelta = size;
        return *o;
    }
    engine::ui::Button& button(engine::GameObject& o, int& presses) {
        auto* b = o.addComponent<engine::ui::Button>();
        b->addListener([&presses] { ++presses; });
        return *b;
    }
    engine::ui::Image& image(engine::GameObject& o, glm::vec4 colour, const std::string& sprite = "") {
        auto* i = o.addComponent<engine::ui::Image>();
        i->sprite = sprite;
        i->color = colour;
        return *i;
    }
};

}  // namespace uitest
