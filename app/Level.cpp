/*
 * Picks the scene to play and loads it, returning either a scene or an error message. loadLevel
 * first opens the scene list, when there is one, and installs it in the runtime; then it tries a
 * build index, a scene file, the list's first scene and finally an empty scene, in that order.
 */
#include "app/Level.h"

#include <system_error>

#include "engine/scene/SceneList.h"
#include "engine/scene/SceneLoader.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSceneList = "scenes.json";

LevelLoad failed(std::string message) {
    LevelLoad r;
    r.error = std::move(message);
    return r;
}

LevelLoad loaded(engine::SceneLoadResult result) {
    if (!result.ok()) return failed(result.error());
    LevelLoad r;
    r.scene = result.take();
    return r;
}

// `file` relative to `root` ("levels/level1.json") when it lies inside it.
std::optional<std::string> insideOf(const fs::path& root, const fs::path& file) {
    // Resolving links and ".." on both paths first makes the comparison independent of how each
    // was spelled.
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    const fs::path full = fs::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    const fs::path rel = full.lexically_relative(base);
    // A file beside the root yields a path starting with "..", and paths with no common root yield
    // an empty one; both count as outside.
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return rel.generic_string();
}

}  // namespace

fs::path defaultAssetRoot() { return HOOKRUN_ASSET_DIR; }

LevelLoad loadLevel(const Options& options, engine::Runtime& runtime, const fs::path& assetRoot) {
    std::shared_ptr<const engine::SceneList> list;
    std::error_code ec;
    if (fs::exists(assetRoot / kSceneList, ec)) {
        engine::SceneListResult opened = engine::SceneList::open(assetRoot, kSceneList);
        if (!opened.ok()) return failed(opened.error());
        list = opened.take();
        // Done before the level is chosen, so the runtime has the list even when the run starts
        // from a scene file.
        engine::installSceneList(runtime, list);
    }

    // Digits are taken as an index before any file is looked for, so a scene file named "3" has to
    // be given as "./3".
    if (const std::optional<int64_t> index = options.levelIndex()) {
        if (!list)
            return failed("--level " + options.level + ": there is no scene list (" + kSceneList +
                          " in the asset folder)");
        // Must precede the cast to int32_t below, which would otherwise cut a huge index down to
        // some other number.
        if (*index >= list->count())
            return failed("--level " + options.level + ": build index out of range; the scene list has " +
                          std::to_string(list->count()) + " scenes (build indexes 0 to " +
                          std::to_string(list->count() - 1) + ")");
        return loaded(list->load(static_cast<int32_t>(*index)));
    }
    if (!options.level.empty()) {
        engine::SceneLoadOptions so;
        so.label = options.level;
        so.level = true;
        // A level inside the asset folder reads its assets from there and keeps its place in the list.
        if (const std::optional<std::string> rel = insideOf(assetRoot, options.level)) {
            so.assetRoot = assetRoot;
            // A file that is not in the list still loads, just without a build index being set
            // here.
            if (list)
                if (const std::optional<int32_t> index = list->indexOf(*rel)) so.buildIndex = *index;
        }
        return loaded(engine::loadSceneFile(options.level, so));
    }
    if (list) return loaded(list->load(0));
    LevelLoad r;
    r.scene = std::make_unique<engine::Scene>("empty");
    return r;
}

}  // namespace app
