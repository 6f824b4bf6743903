#pragma once
// Loads a level scene file (see docs/scene-format.md): objects, templates, references, block
// structures, layers and assets, read through each component type's field registry.
//
// A scene that lacks what the code needs, or holds data of the wrong kind, is rejected before any of
// its components wakes up, with one message that names the file, the object, the field, what was
// expected and what was found:
//   levels/level1.json: object "Track/Gate1", component Door, field "number": expected 32-bit integer, found "ten"
// Nothing throws out of these functions.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Scene.h"

namespace engine {

// Either a loaded thing or the message that says why not. Check it.
template <class T>
class [[nodiscard]] LoadResult {
public:
    static LoadResult success(std::unique_ptr<T> value) {
        LoadResult r;
        r.value_ = std::move(value);
        return r;
    }
    static LoadResult failure(std::string message) {
        LoadResult r;
        r.error_ = std::move(message);
        return r;
    }

    bool ok() const { return value_ != nullptr; }
    explicit operator bool() const { return ok(); }
    // Empty when ok().
    const std::string& error() const { return error_; }
    T& get() const { return *value_; }
    T* operator->() const { return value_.get(); }
    // Hands the value over; the result is empty afterwards.
    std::unique_ptr<T> take() { return std::move(value_); }

private:
    std::unique_ptr<T> value_;
    std::string error_;
};

using SceneLoadResult = LoadResult<Scene>;

struct SceneLoadOptions {
    // Folder that every path in the file (includes, textures...) is relative to and must stay inside.
    // Empty: the scene file's own folder for loadSceneFile; no folder at all for loadSceneText.
    std::filesystem::path assetRoot;
    // The scene's build index (Scene::buildIndex); -1 for a scene outside the scene list.
    int32_t buildIndex = -1;
    // How messages name the file; empty: the path as given.
    std::string label;
    // A level: a scene the game plays from tap-to-start to its final wall (what the scene list and
    // the game's --level load). A level must hold objects and pass the level checks
    // (ComponentRegistry::addLevelCheck) besides every other check.
    bool level = false;
};

// The largest scene file (and included file) that is read, in bytes.
inline constexpr std::uintmax_t kMaxSceneFileBytes = 64u * 1024u * 1024u;
// The deepest nesting of arrays and objects a scene file may have.
inline constexpr size_t kMaxSceneNesting = 200;

SceneLoadResult loadSceneFile(const std::filesystem::path& file, const SceneLoadOptions& options = {});
// `label` names the text in messages (a file name).
SceneLoadResult loadSceneText(std::string_view text, const std::string& label, const SceneLoadOptions& options = {});

}  // namespace engine
