/*
 * Translates a sound record between level JSON and memory. Reading hands each known key to the
 * codec of its field's type and leaves fields without a key as they were; writing also reports the
 * two live fade flags, which reading does not accept as keys.
 */
#include "game/sound/Sound.h"

#include "engine/core/PrefixedFieldReader.h"

namespace engine {

namespace {

// T follows from the field passed in and picks the codec; the prefix tells which field a problem
// belongs to.
template <class T>
void readField(const nlohmann::json& value, const std::string& key, T& out, FieldReader& r) {
    PrefixedFieldReader named(r, "sound field \"" + key + "\"");
    FieldCodec<T>::read(value, out, named);
}

}  // namespace

void FieldCodec<Sound>::read(const nlohmann::json& j, Sound& v, FieldReader& r) {
    if (!j.is_object()) {
        r.fail(typeName(), j);
        return;
    }
    for (const auto& [key, value] : j.items()) {
        if (key == "name") readField(value, key, v.name, r);
        else if (key == "clip") readField(value, key, v.clip, r);
        else if (key == "volume") readField(value, key, v.volume, r);
        else if (key == "pitch") readField(value, key, v.pitch, r);
        else if (key == "loop") readField(value, key, v.loop, r);
        else r.fail("sound field among \"name\", \"clip\", \"volume\", \"pitch\", \"loop\"", key);
    }
}

nlohmann::json FieldCodec<Sound>::write(const Sound& v) {
    return nlohmann::json{{"name", v.name},
                          {"clip", FieldCodec<AudioClipPtr>::write(v.clip)},
                          {"volume", reportFloat(v.volume)},
                          {"pitch", reportFloat(v.pitch)},
                          {"loop", v.loop},
                          {"isFadingIn", v.isFadingIn},
                          {"isFadingOut", v.isFadingOut}};
}

}  // namespace engine
