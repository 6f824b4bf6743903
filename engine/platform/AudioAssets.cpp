/*
 * Turns one audio clip definition from a scene into a loaded clip: it checks the JSON, resolves
 * the path and decodes the file, stopping with null at the first problem.
 */
#include "engine/platform/AudioAssets.h"

namespace engine {

AudioClipPtr loadAudioClipAsset(const std::string& name, const nlohmann::json& def, SceneReader& reader) {
    if (!def.is_object()) {
        reader.fail("audio clip definition (an object with \"file\")", def);
        return nullptr;
    }
    // Unknown keys are checked before the missing field, so a misspelt "file" is reported by the
    // name that was written.
    for (const auto& [key, value] : def.items()) {
        if (key != "file") {
            reader.failText("audio clip field \"file\"", "\"" + key + "\"");
            return nullptr;
        }
    }
    auto file = def.find("file");
    if (file == def.end() || !file->is_string()) {
        reader.fail("audio clip field \"file\": path of a WAV file in the asset folder",
                    file == def.end() ? nlohmann::json() : *file);
        return nullptr;
    }
    std::optional<std::filesystem::path> path = reader.resolvePath(*file);
    if (!path) return nullptr;  // resolvePath reported it
    const std::string what = "audio clip \"" + name + "\" (" + file->get<std::string>() + ")";
    // The loader calls this back with the size of the sample data before decoding, which charges
    // it to the reader's budget.
    AudioClipLoad loaded = loadWavFile(*path, name, file->get<std::string>(),
                                       [&](uint64_t bytes) { return reader.reserveAssetBytes(bytes, what); });
    if (!loaded) {
        reader.failText("audio clip: 16-bit PCM WAV file, mono or stereo", loaded.error);
        return nullptr;
    }
    return loaded.clip;
}

}  // namespace engine
