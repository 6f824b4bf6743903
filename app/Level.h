#pragma once
// The scene a run plays: --level as a scene file or a build index of the scene list, else the
// first scene of the list. The list (scenes.json in the asset folder) becomes the runtime's scene
// factory, so the game's level loads work.
#include <filesystem>
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/core/Runtime.h"

namespace app {

struct LevelLoad {
    std::unique_ptr<engine::Scene> scene;  // null on failure
    std::string error;                     // the loader's message
};

// The asset folder the program was built with.
std::filesystem::path defaultAssetRoot();

// Loads the level that `options` asks for from `assetRoot`, for `runtime`. With no scene list and no
// --level the scene is empty.
LevelLoad loadLevel(const Options& options, engine::Runtime& runtime,
                    const std::filesystem::path& assetRoot = defaultAssetRoot());

}  // namespace app
