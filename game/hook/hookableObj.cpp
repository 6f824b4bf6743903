/*
 * Ties a block's colour value to its name and its material through one table, kColors, whose row
 * number is the colour value. Registration, the enum names, the palette lookup and the object's
 * name all read that table, so a row out of enum order would give blocks the wrong name and
 * material.
 */
#include "game/hook/hookableObj.h"

#include <array>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/AssetFields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/BlockColours.h"

namespace {

using MaterialField = engine::MaterialPtr hookableObj::*;

// Holds a pointer to member, not a material, so one constant row serves every block and the
// material is read from the block at hand.
struct ColorEntry {
    const char* name;
    MaterialField material;
};

// Indexed by colour value.
constexpr std::array<ColorEntry, hookableObj::kColorCount> kColors{{
    {"black", &hookableObj::black},
    {"brown", &hookableObj::brown},
    {"cyan", &hookableObj::cyan},
    {"darkgreen", &hookableObj::darkgreen},
    {"darkgreen1", &hookableObj::darkgreen1},
    {"green", &hookableObj::green},
    {"pink", &hookableObj::pink},
    {"red", &hookableObj::red},
    {"yellow", &hookableObj::yellow},
    {"white", &hookableObj::white},
    {"darkred", &hookableObj::darkred},
    {"blue", &hookableObj::blue},
    {"darkblue", &hookableObj::darkblue},
    {"purple", &hookableObj::purple},
    {"womengreen", &hookableObj::womengreen},
    {"womenteen", &hookableObj::womenteen},
    {"womenpink", &hookableObj::womenpink},
    {"rickteen", &hookableObj::rickteen},
    {"orange", &hookableObj::orange},
    {"usablue", &hookableObj::usablue},
    {"butterflyblue", &hookableObj::butterflyblue},
    {"ghostblack", &hookableObj::ghostblack},
    {"purple1", &hookableObj::purple1},
}};

// Guards the table lookup in colorName: 0 to 22 pass, -1 and 23 do not.
bool inRange(hookableObj::Color c) {
    const auto v = static_cast<int32_t>(c);
    return v >= 0 && v < hookableObj::kColorCount;
}

}  // namespace

namespace engine {
const std::vector<std::pair<const char*, int32_t>>& EnumNames<hookableObj::Color>::names() {
    // Built once, on first use, from the row numbers: "red" sits in row 7 and so gets 7.
    static const std::vector<std::pair<const char*, int32_t>> n = [] {
        std::vector<std::pair<const char*, int32_t>> out;
        for (size_t i = 0; i < kColors.size(); ++i) out.emplace_back(kColors[i].name, static_cast<int32_t>(i));
        return out;
    }();
    return n;
}
}  // namespace engine

void hookableObj::registerType() {
    auto type = engine::ComponentRegistry::global().add<hookableObj>("hookableObj");
    type.field("color", &hookableObj::color);
    // Each material field is registered under its colour's name, so a new row brings its own
    // field.
    for (const ColorEntry& e : kColors) type.field(e.name, e.material);

    // A block of a block structure takes its colour from its palette value ("red").
    engine::BlockColours::global().add(
        "hookableObj", [](engine::Component& c, const std::string& colour, engine::SceneReader& reader) {
            for (size_t i = 0; i < kColors.size(); ++i) {
                if (colour == kColors[i].name) {
                    auto& block = static_cast<hookableObj&>(c);
                    // Must be set before selectMaterial below, which picks the material by it.
                    block.color = static_cast<Color>(i);
                    // The block shows its colour's material, the one its selected copy will get.
                    if (auto* r = block.gameObject().getComponent<engine::MeshRenderer>())
                        r->setSharedMaterial(block.selectMaterial());
                    return;
                }
            }
            // Reached only when no row matches the name exactly; the block's colour and material
            // are then still untouched.
            reader.failText("a block colour (black, brown, cyan, ... purple1)", "\"" + colour + "\"");
        });
}

std::string hookableObj::colorName(Color c) {
    if (inRange(c)) return kColors[static_cast<size_t>(c)].name;
    return std::to_string(static_cast<int32_t>(c));
}

// A colour changed while the block is enabled leaves the old name in place until the next
// enabling.
void hookableObj::OnEnable() { gameObject().setName(colorName(color)); }

engine::MaterialPtr hookableObj::selectMaterial() const {
    const auto v = static_cast<int32_t>(color);
    // The table may only be indexed past this check: 7 goes on to red, while 0, -1 and 23 return
    // black.
    if (v < 1 || v >= kColorCount) return black;
    return this->*kColors[static_cast<size_t>(v)].material;
}
