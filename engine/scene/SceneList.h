#pragma once
// The scene list: assets/scenes.json names the level scene files in build-index order,
//   {"scenes": ["levels/level1.json", "levels/level2.json"]}
// with paths relative to the asset folder. installSceneList makes it the runtime's scene factory, so
// Runtime::requestLoad(i) loads scene i at the end of the frame.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/SceneLoader.h"

namespace engine {

class Runtime;
class SceneList;

using SceneListResult = LoadResult<SceneList>;

class SceneList {
public:
    // Reads `listFile` (relative to `assetRoot`); every listed file must exist inside the folder.
    static SceneListResult open(const std::filesystem::path& assetRoot, const std::string& listFile = "scenes.json");

    int32_t count() const { return static_cast<int32_t>(paths_.size()); }
    // The listed path of a build index, relative to the asset folder.
    const std::string& path(int32_t buildIndex) const { return paths_.at(static_cast<size_t>(buildIndex)); }
    // The build index of a listed path ("levels/level2.json"), if listed.
    std::optional<int32_t> indexOf(const std::string& path) const;
    const std::filesystem::path& assetRoot() const { return root_; }

    // Loads the scene of a build index; its Scene::buildIndex() is that index.
    SceneLoadResult load(int32_t buildIndex) const;

private:
    std::filesystem::path root_;
    std::vector<std::string> paths_;
    std::vector<std::filesystem::path> files_;
};

// Makes `list` the runtime's scene factory. A scene that fails to load is reported on the error log
// with its message, and the runtime keeps its current scene.
void installSceneList(Runtime& runtime, std::shared_ptr<const SceneList> list);

}  // namespace engine
