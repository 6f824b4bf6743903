#pragma once
// A grabbable block of a block structure: its colour, and the material that each colour's
// selected copy is drawn with. The block's object name is its colour's name; the grab compares
// names, not colours, to find same-coloured neighbours.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/render/Material.h"

class hookableObj : public engine::Component {
public:
    enum class Color : int32_t {
        black = 0,
        brown = 1,
        cyan = 2,
        darkgreen = 3,
        darkgreen1 = 4,
        green = 5,
        pink = 6,
        red = 7,
        yellow = 8,
        white = 9,
        darkred = 10,
        blue = 11,
        darkblue = 12,
        purple = 13,
        womengreen = 14,
        womenteen = 15,
        womenpink = 16,
        rickteen = 17,
        orange = 18,
        usablue = 19,
        butterflyblue = 20,
        ghostblack = 21,
        purple1 = 22,
    };
    static constexpr int32_t kColorCount = 23;

    static void registerType();
    // "darkgreen1" for darkgreen1; a value outside the enumeration gives its number ("23").
    static std::string colorName(Color c);

    Color color = Color::black;
    // One material per colour, in the enumeration's order; each is named like the colour it serves.
    engine::MaterialPtr black, brown, cyan, darkgreen, darkgreen1, green, pink, red, yellow, white, darkred, blue,
        darkblue, purple, womengreen, womenteen, womenpink, rickteen, orange, usablue, butterflyblue, ghostblack,
        purple1;

    // Names the object after its colour, each time the block is enabled.
    void OnEnable() override;

    // The material of this block's colour; `black` for black and for a value outside the enumeration.
    engine::MaterialPtr selectMaterial() const;
};

namespace engine {
template <>
struct EnumNames<hookableObj::Color> {
    static const std::vector<std::pair<const char*, int32_t>>& names();
};
}  // namespace engine
