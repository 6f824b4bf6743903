/*
 * Registers the scene tests' component types, the "material" asset kind and the colour function
 * for Block in the global registries, so that scene text can use them by name. A block's colour
 * leads to a material: the colour function checks the name, then resolves the material of that
 * name, which the reader below builds from its JSON definition. That reader can resolve a further
 * material through "base". Bad names and keys are reported to the SceneReader, and the reader then
 * returns null.
 */
#include "tests/engine/scene/TestTypes.h"

#include "engine/core/AssetKinds.h"
#include "engine/scene/BlockColours.h"

namespace scenetest {

using engine::ComponentRegistry;

void registerTypes() {
    // The registries are global and the fixture's constructor calls this for each test, so only
    // the first call may register.
    static bool done = false;
    if (done) return;
    done = true;
    auto& reg = ComponentRegistry::global();
    reg.add<Door>("Door")
        .field("number", &Door::number)
        .field("step", &Door::step)
        .field("open", &Door::open)
        .field("label", &Door::label)
        .field("mode", &Door::mode)
        .field("offset", &Door::offset)
        .field("turn", &Door::turn)
        .field("prices", &Door::prices)
        .field("target", &Door::target)
        .field("prefab", &Door::prefab)
        .field("twin", &Door::twin)
        .field("list", &Door::list);
    // Finder::Awake looks up the same tag, so the two strings must agree.
    reg.add<Finder>("Finder").requiresTag("final");
    reg.add<Block>("Block").field("colour", &Block::colour).field("material", &Block::material).field("hits", &Block::hits);

    // A material: {"colour": [r, g, b, a], "base": "otherMaterial", "pixels": decoded texture pixels}.
    engine::AssetKinds::global().add<Material>(
        "material", [](const std::string& name, const nlohmann::json& def, engine::SceneReader& r) -> MaterialPtr {
            if (!def.is_object()) {
                r.fail("an object with \"colour\"", def);
                return nullptr;
            }
            auto m = std::make_shared<Material>();
            m->name = name;
            // Walking the keys that are there, instead of asking for known ones, is what lets an
            // unknown key be refused. A key left out keeps its default: colour all ones, no base.
            for (auto it = def.begin(); it != def.end(); ++it) {
                if (it.key() == "colour") {
                    engine::FieldCodec<engine::Vec4>::read(it.value(), m->colour, r);
                } else if (it.key() == "base") {
                    engine::FieldCodec<MaterialPtr>::read(it.value(), m->base, r);
                } else if (it.key() == "texture") {
                    if (!r.resolvePath(it.value())) return nullptr;
                } else if (it.key() == "pixels") {  // a texture of that many pixels, decoded
                    // Four bytes a pixel, so 1000 pixels reserve 4000 bytes. The product is 64
                    // bits wide.
                    if (!r.reserveAssetBytes(it.value().get<uint64_t>() * 4u, "material \"" + name + "\" texture"))
                        return nullptr;
                } else {
                    r.failText("a material key (colour, base, texture)", "\"" + it.key() + "\"");
                    return nullptr;
                }
            }
            return m;
        });

    // A block's colour names one of three materials; any other name is bad level data.
    engine::BlockColours::global().add(
        "Block", [](engine::Component& c, const std::string& colour, engine::SceneReader& r) {
            auto& b = static_cast<Block&>(c);
            if (colour != "red" && colour != "green" && colour != "blue") {
                r.failText("a block colour (red, green, blue)", "\"" + colour + "\"");
                return;
            }
            b.colour = colour;
            // The cast checks nothing at run time, so the type and the kind name must match the
            // registration above.
            b.material = std::static_pointer_cast<Material>(
                r.resolveAsset(std::type_index(typeid(Material)), "material", nlohmann::json(colour)));
        });
}

}  // namespace scenetest
