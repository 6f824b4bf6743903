#pragma once
// Render assets described in a scene file's "assets" section: how a definition becomes a material,
// mesh, texture or sprite. The scene loader registers these for the kinds "material", "mesh", "texture"
// and "sprite".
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
//   "sprite":   { "coin": { "file": "images/coin.png" },
//                 "confetti": { "file": "images/confetti.png", "wrap": "repeat" } }
//
// "mainTexture" names a texture asset or holds an inline texture definition. A blend shape moves each
// vertex p by p * (scale - 1) + offset at weight 100. Every field is optional except the texture's
// source; unknown fields are reported, so a misspelt one is not silently ignored. A sprite is a picture
// for the screen canvases (a screen Image names it in its "sprite" field): always a PNG file of the asset
// folder, clamped at its edges unless "wrap" says "repeat", filtered linearly unless "filter" says "nearest".
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/SceneReader.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

// Registers the kinds "material", "mesh", "texture" and "sprite" with the scene loader's asset kinds.
void registerRenderAssetKinds();

// Each returns null after reporting the problem through the reader.
TexturePtr loadTextureAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);
MeshPtr loadMeshAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);
TexturePtr loadSpriteAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);
MaterialPtr loadMaterialAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);

}  // namespace engine
