/*
 * Snapshots a label for drawing from its own fields and its object's transform, and registers
 * those fields by name with the component registry.
 */
#include "engine/render/TextLabel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine {

LabelDraw TextLabel::draw() const {
    LabelDraw d;
    d.text = text;
    d.position = gameObject().position();
    d.color = color;
    // With fontSize 0.5 and a y scale of 2, the line stands 1 unit tall.
    d.height = fontSize * gameObject().lossyScale().y;
    d.font = font;
    return d;
}

void TextLabel::registerType() {
    ComponentRegistry::global()
        .add<TextLabel>("TextLabel")
        .field("text", &TextLabel::text)
        .field("color", &TextLabel::color)
        .field("fontSize", &TextLabel::fontSize)
        .field("font", &TextLabel::font);
}

}  // namespace engine
