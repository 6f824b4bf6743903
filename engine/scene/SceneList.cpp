/*
 * Reads a JSON list of scene files, checks its entries up front and loads scenes by their position
 * in it. `open` keeps each path as written and its resolved file in two parallel arrays, so one
 * build index addresses both. `load` reads the resolved file and uses the written path as the
 * label in messages. installSceneList wraps a list in a callback for the runtime, which turns a
 * failed load into a log line and a null scene.
 */
#include "engine/scene/SceneList.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/AssetPath.h"

namespace engine {

SceneListResult SceneList::open(const std::filesystem::path& assetRoot, const std::string& listFile) {
    const std::string label = listFile;
    AssetPath listPath = resolveAssetPath(assetRoot, listFile);
    if (!listPath.path) return SceneListResult::failure(label + ": expected the scene list, found " + listPath.problem);
    std::ifstream in(*listPath.path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty one gets past this and is reported by the
    // parser as malformed JSON.
    if (!in) return SceneListResult::failure(label + ": the scene list cannot be read");
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        const auto at = what.find("parse error");
        return SceneListResult::failure(label +
                                        ": malformed JSON: " + (at == std::string::npos ? what : what.substr(at)));
    }
    const std::string shape = R"(expected {"scenes": [scene file paths]})";
    // Exactly one key is allowed, so an extra or misspelled one is refused. The quoted content is
    // cut to 80 characters.
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("scenes") || !doc["scenes"].is_array())
        return SceneListResult::failure(label + ": " + shape + ", found " + doc.dump().substr(0, 80));
    auto list = std::make_unique<SceneList>();
    list->root_ = assetRoot;
    const auto& scenes = doc["scenes"];
    if (scenes.empty())
        return SceneListResult::failure(label + ": field \"scenes\": expected at least one scene, found none");
    for (size_t i = 0; i < scenes.size(); ++i) {
        const std::string where = label + ": field \"scenes[" + std::to_string(i) + "]\": ";
        if (!scenes[i].is_string())
            return SceneListResult::failure(where + "expected a scene file path, found " +
                                            scenes[i].dump().substr(0, 80));
        const std::string rel = scenes[i].get<std::string>();
        AssetPath p = resolveAssetPath(assetRoot, rel);
        if (!p.path)
            return SceneListResult::failure(where + "expected a scene file inside the asset folder, found " +
                                            scenes[i].dump() + " (" + p.problem + ")");
        // The two arrays grow together; count() looks only at paths_ but load indexes both.
        list->paths_.push_back(rel);
        list->files_.push_back(*p.path);
    }
    return SceneListResult::success(std::move(list));
}

// Compares the exact text, so "./a.json" does not find "a.json". A path listed twice gives its
// first index.
std::optional<int32_t> SceneList::indexOf(const std::string& path) const {
    for (size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i] == path) return static_cast<int32_t>(i);
    return std::nullopt;
}

SceneLoadResult SceneList::load(int32_t buildIndex) const {
    if (buildIndex < 0 || buildIndex >= count())
        return SceneLoadResult::failure("scene list: expected a build index from 0 to " + std::to_string(count() - 1) +
                                        ", found " + std::to_string(buildIndex));
    SceneLoadOptions o;
    o.assetRoot = root_;
    o.buildIndex = buildIndex;
    o.label = paths_[static_cast<size_t>(buildIndex)];
    // Makes the loader refuse a scene without objects.
    o.level = true;
    return loadSceneFile(files_[static_cast<size_t>(buildIndex)], o);
}

void installSceneList(Runtime& runtime, std::shared_ptr<const SceneList> list) {
    // Taken before the call below, whose arguments move `list` away and have no fixed order of
    // evaluation. A null list gives 0 scenes.
    const int32_t n = list ? list->count() : 0;
    runtime.setSceneFactory(
        [list = std::move(list)](int32_t buildIndex) -> std::unique_ptr<Scene> {
            if (!list) return nullptr;
            SceneLoadResult r = list->load(buildIndex);
            if (!r.ok()) {
                Log::error(r.error());
                return nullptr;
            }
            return r.take();
        },
        n);
}

}  // namespace engine
