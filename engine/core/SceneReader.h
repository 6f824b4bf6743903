#pragma once
// What the scene loader offers to field codecs and asset loaders beyond FieldReader: the asset folder,
// file paths that stay inside it, and the scene's layer names. Codecs receive a FieldReader; while a
// scene file loads it is a SceneReader (dynamic_cast to reach the extras).
// The loader (engine/scene) implements it; the interface lives in core so that the modules whose
// assets and fields scene files name (physics, render, ui, platform) need nothing of the loader.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"

namespace engine {

// What one level may load in all, in bytes: decoded textures (4 bytes a pixel) and sound samples.
inline constexpr uint64_t kMaxLevelAssetBytes = 512ull * 1024ull * 1024ull;

class SceneReader : public FieldReader {
public:
    // Like fail(), with the found part already written out ("no object at that path").
    virtual void failText(const std::string& expected, const std::string& found) = 0;
    // True once any problem was reported; the load is rejected.
    virtual bool failed() const = 0;

    // The folder every path in a scene file is relative to; empty when the scene came from text
    // with no folder (then every path is refused).
    virtual const std::filesystem::path& assetRoot() const = 0;
    // The existing regular file that `relative` (a JSON string) names inside the asset folder. Absolute
    // paths, ".." parts and links that lead out of the folder are refused through fail().
    virtual std::optional<std::filesystem::path> resolvePath(const nlohmann::json& relative) = 0;

    // The layer number that the scene (or the built-in "Default" = 0) gives a layer name.
    virtual std::optional<int32_t> layerByName(const std::string& name) const = 0;

    // Asks for `bytes` of memory for the asset that `what` names (a decoded texture, a clip's samples),
    // before an asset loader allocates them. One level may load at most kMaxLevelAssetBytes in all; an
    // asset that would pass the total is refused through fail() and this returns false. Readers that
    // load no level (tests, tools) grant everything.
    virtual bool reserveAssetBytes(uint64_t bytes, const std::string& what) {
        (void)bytes;
        (void)what;
        return true;
    }
};

}  // namespace engine
