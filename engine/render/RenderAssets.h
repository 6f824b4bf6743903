#pragma once
// Render assets described in a scene file's "assets" section: how a definition becomes a material,
// mesh or texture. The scene loader registers these for the kinds "material", "mesh" and "texture".
//
//   "texture":  { "belt": { "file": "textures/belt.png", "wrap": "repeat", "filter": "linear" },
//                 "check": { "checker": { "size": 64, "cells": 8, "a": [1,1,1,1], "b": [0,0,0,1] } },
//                 "band": { "stripes": { "size": 64, "bands": 4, "a": [..], "b": [..] } },
//                 "white": { "solid": [1, 1, 1, 1] } }
//   "mesh":     { "block": { "builtin": "Box" }, "small": { "builtin": "Box", "size": [0.5, 0.5, 0.5] },
//                 "rope": { "builtin": "Cylinder", "blendShapes": [ { "name": "fill", "scale": [1.5, 1, 1.5] } ] } }
//   "material": { "Red": { "color": [1, 0, 0, 1], "mainTexture": "check", "mainTextureScale": [1, 4],
//                          "mainTextureOffset": [0, 0], "emissionColor": [1, 1, 1], "keywords": ["_EMISSION"],
//                          "renderQueue": 2000 } }
//
// "mainTexture" names a texture asset or holds an inline texture definition. A blend shape moves each
// vertex p by p * (scale - 1) + offset at weight 100. Every field is optional except the texture's
// source; unknown fields are reported, so a misspelt one is not silently ignored.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneReader.h"

namespace engine {

// Registers the kinds "material", "mesh" and "texture" with the scene loader's asset kinds.
void registerRenderAssetKinds();

// Each returns null after reporting the problem through the reader.
TexturePtr loadTextureAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);
MeshPtr loadMeshAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);
MaterialPtr loadMaterialAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);

}  // namespace engine
