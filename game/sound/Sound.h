#pragma once
// One named sound of the level's sound registry (AudioManager): what the level gives (name, clip,
// volume, pitch, loop) and what the registry adds at start-up (its source) and its fades set.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/AudioSource.h"

class Sound {
public:
    engine::Ref<engine::AudioSource> source;  // made by the registry on creation
    float volume = 1.0f;                      // base volume; the saved volume factor scales it
    std::string name;                         // lookup key, compared exactly
    bool isFadingOut = false;                 // a fade-out of this sound may run
    bool isFadingIn = false;                  // a fade-in of this sound may run
    engine::AudioClipPtr clip;
    bool loop = false;
    float pitch = 1.0f;
};

namespace engine {

// A record in a level file: {"name": "buttonClick", "clip": "buttonClick", "volume": 1, "pitch": 1,
// "loop": false}, every field optional. The source and the fade flags are the registry's own.
template <>
struct FieldCodec<Sound> {
    static std::string typeName() { return "sound record (object with name, clip, volume, pitch, loop)"; }
    static void read(const nlohmann::json& j, Sound& v, FieldReader& r);
    static nlohmann::json write(const Sound& v);
    static void remap(Sound& v, const CloneMap& m) { v.source.reset(m.remap(v.source.get())); }
};

}  // namespace engine
