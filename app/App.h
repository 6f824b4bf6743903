#pragma once
// The program: services, the level, the chosen way of running it (a window, headless, or one
// offscreen frame), the report. Without a display, or when no window opens, it plays headless.
#include <functional>
#include <memory>
#include <ostream>

#include "app/Options.h"
#include "engine/core/Scene.h"

namespace app {

struct AppHooks {
    // Builds the scene to play in place of --level (tests build scenes in code).
    std::function<std::unique_ptr<engine::Scene>()> makeScene;
};

// Registers every component type a level file may name (engine modules and the game). Idempotent.
void registerComponentTypes();

// Exit status: 0 done, 1 the run could not be carried out (no screenshot, report not written),
// 2 bad input (level, input script).
int runApp(const Options& options, std::ostream& out, std::ostream& err, const AppHooks& hooks = {});

}  // namespace app
