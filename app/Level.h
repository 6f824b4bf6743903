#pragma once
// The scene a run plays: --level as a scene file or a build index of the scene list.
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/core/Runtime.h"

namespace app {

struct LevelLoad {
    std::unique_ptr<engine::Scene> scene;  // null on failure
    std::string error;                     // the loader's message
};

// Loads the level that `options` asks for, for `runtime` (which gets the scene list when there is one).
LevelLoad loadLevel(const Options& options, engine::Runtime& runtime);

}  // namespace app
