#pragma once
// A line of text standing in the world at its object's position, facing the camera.
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Frame.h"

namespace engine {

class TextLabel : public Component {
public:
    std::string text;  // shown as written; empty shows nothing
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 0.5f;  // height of the line in world units (scaled by the object's y scale)
    std::string font;       // fontconfig pattern; empty is the default font

    LabelDraw draw() const;

    static void registerType();
};

}  // namespace engine
