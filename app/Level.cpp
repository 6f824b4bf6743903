#include "app/Level.h"

namespace app {

LevelLoad loadLevel(const Options& options, engine::Runtime&) {
    LevelLoad r;
    if (!options.level.empty()) {
        r.error = "--level " + options.level + ": this build cannot read level files yet";
        return r;
    }
    r.scene = std::make_unique<engine::Scene>("empty");
    return r;
}

}  // namespace app
