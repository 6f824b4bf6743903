/*
 * Builds textures, meshes and materials from JSON definitions, while the SceneReader gathers the
 * problems, resolves file paths and is asked before pixel memory is taken. The loaders share one
 * course: unknown fields are turned down first, then optional fields are read over defaults that
 * already stand in their targets, then sizes and choices are checked where there are any. Textures
 * and sprites go through the same PNG and wrap/filter helpers. A material may hold a texture
 * definition inline, which runs the texture loader from inside the material loader.
 */
#include "engine/render/RenderAssets.h"

#include <initializer_list>

#include "engine/core/AssetKinds.h"
#include "engine/core/PrefixedFieldReader.h"
#include "engine/render/AssetFields.h"

namespace engine {
namespace {

// Reports fields that the definition has but the kind does not know.
bool onlyKnownFields(const nlohmann::json& def, std::initializer_list<const char*> known, const std::string& what,
                     SceneReader& r) {
    // An array or a number is turned down here, so callers can look fields up by key once this
    // returns true.
    if (!def.is_object()) {
        r.fail(what + " definition (an object)", def);
        return false;
    }
    bool ok = true;
    // The loop goes on after a bad field, so one load reports each unknown field rather than just
    // the first.
    for (const auto& [key, value] : def.items()) {
        bool found = false;
        for (const char* k : known) found = found || key == k;
        if (!found) {
            std::string list;
            for (const char* k : known) list += (list.empty() ? "\"" : ", \"") + std::string(k) + "\"";
            r.failText(what + " field among " + list, "\"" + key + "\"");
            ok = false;
        }
    }
    return ok;
}

// Reads def[key] into `out` with the field type's codec when present; messages name the field.
template <class T>
void optional(const nlohmann::json& def, const char* key, T& out, const std::string& what, SceneReader& r) {
    // An absent key leaves `out` untouched, so whatever the caller put there is the default. A key
    // that holds null is present and goes to the codec.
    auto it = def.find(key);
    if (it == def.end()) return;
    PrefixedFieldReader prefixed(r, what + " field \"" + key + "\"");
    FieldCodec<T>::read(*it, out, prefixed);
}

// `t`'s own wrap is the default when the definition gives none.
bool readWrapFilter(const nlohmann::json& def, Texture& t, const std::string& what, SceneReader& r) {
    // The defaults are written as text so that they pass through the same comparisons as given
    // values. `filter` starts at "linear" whatever `t` holds.
    std::string wrap = t.wrap == TextureWrap::Repeat ? "repeat" : "clamp", filter = "linear";
    optional(def, "wrap", wrap, what, r);
    optional(def, "filter", filter, what, r);
    // Both choices are checked before returning, so a definition with two bad values gets two
    // messages.
    bool ok = true;
    if (wrap == "repeat" || wrap == "clamp") {
        t.wrap = wrap == "repeat" ? TextureWrap::Repeat : TextureWrap::Clamp;
    } else {
        // The defaults pass the check, so this branch means "wrap" is present; operator[] on a
        // const object needs that. The same holds for "filter" below.
        r.fail(what + " field \"wrap\": \"repeat\" or \"clamp\"", def["wrap"]);
        ok = false;
    }
    if (filter == "linear" || filter == "nearest") {
        t.filter = filter == "linear" ? TextureFilter::Linear : TextureFilter::Nearest;
    } else {
        r.fail(what + " field \"filter\": \"linear\" or \"nearest\"", def["filter"]);
        ok = false;
    }
    return ok;
}

// The two-colour patterns take the same parameters.
template <class Make>
TexturePtr pattern(const nlohmann::json& p, const char* countKey, const std::string& what, SceneReader& r, Make make) {
    if (!onlyKnownFields(p, {"size", "a", "b", countKey}, what, r)) return nullptr;
    int32_t size = 64, count = 8;
    glm::vec4 a{1, 1, 1, 1}, b{0, 0, 0, 1};
    optional(p, "size", size, what, r);
    optional(p, countKey, count, what, r);
    optional(p, "a", a, what, r);
    optional(p, "b", b, what, r);
    // With these limits size / count is at least one pixel: the defaults 64 and 8 give cells 8
    // pixels wide, while 4 and 8 would give half a pixel.
    if (size < 1 || size > 4096 || count < 1 || count > size) {
        r.failText(what + ": size from 1 to 4096 and " + countKey + " from 1 to size",
                   std::to_string(size) + " and " + std::to_string(count));
        return nullptr;
    }
    // Four bytes a pixel: the default 64 takes 16384 bytes and the largest size, 4096, takes
    // 67108864. The question comes before make() runs, so a refusal costs no picture memory.
    if (!r.reserveAssetBytes(static_cast<uint64_t>(size) * static_cast<uint64_t>(size) * 4u, what)) return nullptr;
    return make(size, count, a, b);
}

// The picture of a "file" field: a PNG inside the asset folder. Messages name the field and the file.
TexturePtr pngFile(const nlohmann::json& file, const std::string& what, SceneReader& r) {
    PrefixedFieldReader prefixed(r, what + " field \"file\"");
    // The type is settled here because file.get<std::string>() in the callback below would throw
    // on anything but a string.
    if (!file.is_string()) {
        prefixed.fail("a path of a PNG file inside the asset folder", file);
        return nullptr;
    }
    const std::optional<std::filesystem::path> path = r.resolvePath(file);
    if (!path) return nullptr;  // resolvePath reported why
    std::string error;
    // The callback passes the byte count on to the reader and answers whether it may be taken. It
    // holds references to locals of this function, so it must not outlive the call.
    TexturePtr t = loadTexture(path->string(), error, [&](uint64_t bytes) {
        return r.reserveAssetBytes(bytes, what + " (" + file.get<std::string>() + ")");
    });
    if (!t) r.failText(what + " field \"file\": a readable PNG file", error);
    return t;
}

}  // namespace

TexturePtr loadTextureAsset(const std::string& name, const nlohmann::json& def, SceneReader& r) {
    const std::string what = "texture \"" + name + "\"";
    if (!onlyKnownFields(def, {"file", "solid", "checker", "stripes", "wrap", "filter"}, what, r)) return nullptr;
    // Counts the sources present: "file" together with "solid" gives 2 and none gives 0, and both
    // are refused. The branches below rely on exactly one, as the last else takes "stripes"
    // without looking.
    const int sources = int(def.contains("file")) + int(def.contains("solid")) + int(def.contains("checker")) +
                        int(def.contains("stripes"));
    if (sources != 1) {
        r.failText(what + ": exactly one of \"file\", \"solid\", \"checker\", \"stripes\"",
                   std::to_string(sources) + " of them");
        return nullptr;
    }
    TexturePtr t;
    if (def.contains("file")) {
        t = pngFile(def["file"], what, r);
    } else if (def.contains("solid")) {
        glm::vec4 c{1.0f};
        // parse() just answers yes or no, so the message is built here instead of by the codec.
        if (!FieldCodec<glm::vec4>::parse(def["solid"], c)) {
            r.fail(what + " field \"solid\": array of 4 numbers", def["solid"]);
            return nullptr;
        }
        t = makeSolidTexture(c);
    } else if (def.contains("checker")) {
        // The longer `what` carries into the field messages, which then read like: texture "check"
        // checker field "size".
        t = pattern(def["checker"], "cells", what + " checker", r, makeCheckerTexture);
    } else {
        t = pattern(def["stripes"], "bands", what + " stripes", r, makeStripeTexture);
    }
    // The null test must come first because readWrapFilter gets the texture by reference. A bad
    // wrap or filter drops the finished texture.
    if (!t || !readWrapFilter(def, *t, what, r)) return nullptr;
    t->name = name;
    return t;
}

TexturePtr loadSpriteAsset(const std::string& name, const nlohmann::json& def, SceneReader& r) {
    const std::string what = "sprite \"" + name + "\"";
    if (!onlyKnownFields(def, {"file", "wrap", "filter"}, what, r)) return nullptr;
    // Checked before def["file"] is read, since operator[] on a const object must not be given an
    // absent key.
    if (!def.contains("file")) {
        r.failText(what + ": a \"file\" field naming a PNG file", "none");
        return nullptr;
    }
    TexturePtr t = pngFile(def["file"], what, r);
    if (!t) return nullptr;
    // This has to stand before readWrapFilter, which takes the wrap it finds as the default.
    t->wrap = TextureWrap::Clamp;  // a sprite stands alone unless it is meant to tile
    if (!readWrapFilter(def, *t, what, r)) return nullptr;
    t->name = name;
    return t;
}

MeshPtr loadMeshAsset(const std::string& name, const nlohmann::json& def, SceneReader& r) {
    const std::string what = "mesh \"" + name + "\"";
    if (!onlyKnownFields(def, {"builtin", "size", "blendShapes"}, what, r)) return nullptr;
    std::string builtin;
    optional(def, "builtin", builtin, what, r);
    MeshPtr base = builtInMesh(builtin);
    if (!base) {
        // The message shows JSON null when the field is absent, because a const object cannot be
        // indexed with a missing key.
        r.fail(what + " field \"builtin\": one of \"Box\", \"Plane\", \"Quad\", \"Cylinder\", \"Sphere\"",
               def.contains("builtin") ? def["builtin"] : nlohmann::json());
        return nullptr;
    }
    // "size" scales the built-in shape per axis (a 0.5-unit block that keeps its object at scale 1).
    if (def.contains("size")) {
        glm::vec3 size{1.0f};
        optional(def, "size", size, what, r);
        // Written as a negated "all above 0" so that a NaN is refused too. A zero would also make
        // the division of the normals below divide by zero.
        if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f)) {
            r.fail(what + " field \"size\": three numbers above 0", def["size"]);
            return nullptr;
        }
        // Built-in meshes are shared, so the scaling works on a copy; scaling in place would
        // resize each object that uses the shape.
        auto sized = std::make_shared<Mesh>(*base);
        sized->name = name;
        for (glm::vec3& p : sized->positions) p *= size;
        // Normals are divided where positions are multiplied, then brought back to length 1. With
        // size (2, 1, 1) the normal (0.7, 0.7, 0) becomes (0.35, 0.7, 0) and then about (0.45,
        // 0.89, 0), which is still at right angles to the stretched surface.
        for (glm::vec3& n : sized->normals) n = glm::normalize(n / size);
        base = std::move(sized);
    }
    auto shapes = def.find("blendShapes");
    if (shapes == def.end()) return base;  // plain built-ins stay shared, so their objects batch together
    if (!shapes->is_array()) {
        r.fail(what + " field \"blendShapes\": array of blend shapes", *shapes);
        return nullptr;
    }
    // Copied for the same reason as above: without "size", base is still the shared built-in. With
    // "size", the deltas below start from the scaled positions.
    auto mesh = std::make_shared<Mesh>(*base);
    mesh->name = name;
    for (size_t i = 0; i < shapes->size(); ++i) {
        const nlohmann::json& s = (*shapes)[i];
        const std::string shapeWhat = what + " blend shape " + std::to_string(i);
        if (!onlyKnownFields(s, {"name", "scale", "offset"}, shapeWhat, r)) return nullptr;
        BlendShape shape;
        shape.name = "shape" + std::to_string(i);
        glm::vec3 scale{1.0f}, offset{0.0f};
        optional(s, "name", shape.name, shapeWhat, r);
        optional(s, "scale", scale, shapeWhat, r);
        optional(s, "offset", offset, shapeWhat, r);
        // Deltas are taken from the unmorphed positions, so the order of the shapes does not
        // change them. With scale 1.5 and offset 0, a coordinate of 0.5 gets the delta 0.25 and
        // ends at 0.75 under full weight.
        for (const glm::vec3& p : mesh->positions) shape.positionDeltas.push_back(p * (scale - 1.0f) + offset);
        mesh->blendShapes.push_back(std::move(shape));
    }
    return r.failed() ? nullptr : mesh;  // failed() also counts earlier problems: the load is rejected anyway
}

MaterialPtr loadMaterialAsset(const std::string& name, const nlohmann::json& def, SceneReader& r) {
    const std::string what = "material \"" + name + "\"";
    if (!onlyKnownFields(def,
                         {"color", "mainTexture", "mainTextureOffset", "mainTextureScale", "emissionColor", "keywords",
                          "renderQueue"},
                         what, r))
        return nullptr;
    auto m = std::make_shared<Material>(name);
    optional(def, "color", m->color, what, r);
    optional(def, "mainTextureOffset", m->mainTextureOffset, what, r);
    optional(def, "mainTextureScale", m->mainTextureScale, what, r);
    optional(def, "emissionColor", m->emissionColor, what, r);
    optional(def, "renderQueue", m->renderQueue, what, r);
    std::vector<std::string> keywords;
    optional(def, "keywords", keywords, what, r);
    for (const std::string& k : keywords) m->enableKeyword(k);
    // An object is an inline definition and is loaded under a name such as "Red mainTexture",
    // which then appears in its messages. Other values go to the codec for texture references.
    if (auto tex = def.find("mainTexture"); tex != def.end()) {
        if (tex->is_object()) m->mainTexture = loadTextureAsset(name + " mainTexture", *tex, r);
        else optional(def, "mainTexture", m->mainTexture, what, r);
    }
    return r.failed() ? nullptr : m;
}

// "texture" and "sprite" both produce a Texture; they differ in the sources they accept and in the
// default wrap. Definitions of these kinds can be loaded once this has run.
void registerRenderAssetKinds() {
    AssetKinds::global().add<Texture>("texture", loadTextureAsset);
    AssetKinds::global().add<Mesh>("mesh", loadMeshAsset);
    AssetKinds::global().add<Material>("material", loadMaterialAsset);
    AssetKinds::global().add<Texture>("sprite", loadSpriteAsset);
}

}  // namespace engine
