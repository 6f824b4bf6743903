#pragma once
// Audio clips described in a scene file's "assets" section, under the kind "audioClip":
//
//   "audioClip": { "buttonClick": { "file": "sounds/buttonClick.wav" } }
//
// The file is a 16-bit PCM WAV (mono or stereo) inside the asset folder; the asset's name becomes the
// clip's name. Unknown fields are reported, so a misspelt one is not silently ignored.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/SceneReader.h"
#include "engine/platform/AudioClip.h"

namespace engine {

// Returns null after reporting the problem through the reader.
AudioClipPtr loadAudioClipAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader);

}  // namespace engine
