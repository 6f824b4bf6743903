#pragma once
// How level files name render assets: a material, mesh or texture field holds the asset's name, which
// the scene loader resolves among the scene's assets (null leaves the field empty).
#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

template <class A>
struct AssetCodec {
    static void read(const nlohmann::json& j, std::shared_ptr<A>& v, FieldReader& r, const char* kind) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        v = std::static_pointer_cast<A>(r.resolveAsset(std::type_index(typeid(A)), kind, j));
    }
    static nlohmann::json write(const std::shared_ptr<A>& v) { return v ? nlohmann::json(v->name) : nlohmann::json(); }
    // Assets are shared, never part of a cloned tree.
    static void remap(std::shared_ptr<A>&, const CloneMap&) {}
};

template <>
struct FieldCodec<MaterialPtr> : AssetCodec<Material> {
    static std::string typeName() { return "material name"; }
    static void read(const nlohmann::json& j, MaterialPtr& v, FieldReader& r) { AssetCodec::read(j, v, r, "material"); }
};

template <>
struct FieldCodec<MeshPtr> : AssetCodec<Mesh> {
    static std::string typeName() { return "mesh name"; }
    static void read(const nlohmann::json& j, MeshPtr& v, FieldReader& r) { AssetCodec::read(j, v, r, "mesh"); }
};

template <>
struct FieldCodec<TexturePtr> : AssetCodec<Texture> {
    static std::string typeName() { return "texture name"; }
    static void read(const nlohmann::json& j, TexturePtr& v, FieldReader& r) { AssetCodec::read(j, v, r, "texture"); }
};

}  // namespace engine
