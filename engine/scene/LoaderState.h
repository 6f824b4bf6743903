#pragma once
// The scene loader's shared state: what a load has read so far, where a message points, and the
// Loader that SceneLoader.cpp drives. Internal to engine/scene; the rest of the game uses
// SceneLoader.h.
//
// The Loader's parts live one concept to a file: LoaderMessages.cpp (wording of messages),
// LoaderIncludes.cpp (the top level, includes, layers, tags), LoaderAssets.cpp, LoaderTemplates.cpp
// (templates, instances, overrides, cloning), LoaderBlocks.cpp (block structures),
// LoaderReferences.cpp (object and component references) and SceneLoader.cpp (parsing, objects, the
// second pass, the checks after it and the public functions).
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/AssetKinds.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneReader.h"
#include "engine/scene/BlockColours.h"
#include "engine/scene/SceneLoader.h"

namespace engine::loader {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Objects deeper than this in one tree (templates instanced inside templates included) are refused,
// and so is a scene that would make more objects than kMaxObjects in all (templates that instance
// each other twice over can multiply a small file into millions of objects).
inline constexpr int kMaxObjectDepth = 100;
inline constexpr size_t kMaxObjects = 500000;
inline constexpr int kMaxIncludeDepth = 16;

inline constexpr const char* kWorldBoundText = "+-1e9";
inline constexpr const char* kObjectRefForms = R"({"ref": path}, {"id": id} or {"template": name})";

// ---- wording of messages (LoaderMessages.cpp)

// A user string in double quotes, escaped, cut after `max` bytes.
std::string quote(std::string_view s, size_t max = 80);
// A short, one-line rendering of a JSON value for "found ...".
std::string describe(const json& j);
std::string join(const std::vector<std::string>& items, const std::string& sep = ", ");

// ---- cloning a built template (LoaderTemplates.cpp; objects first, then components, so that no
// component sees a transform change before its object has its final pose)

// Makes `dst` (a fresh object) a copy of `src` and its subtree, without components.
void cloneInto(GameObject& dst, const GameObject& src, CloneMap& map);
std::unique_ptr<GameObject> cloneObjects(const GameObject& src, CloneMap& map);
void cloneComponents(const GameObject& src, GameObject& dst, CloneMap& map, std::vector<Component*>& made);
void remapClone(const std::vector<Component*>& made, const CloneMap& map);

// A descendant by a path relative to `o` ("Label" or "Body/Label"); LoaderReferences.cpp.
GameObject* descendant(GameObject& o, const std::string& path);

// ---- loader state

struct Source {
    std::string label;
    json doc;
};

struct Scope {
    std::string templateName;  // empty: the scene's own objects
    GameObject* root = nullptr;
    std::map<std::string, GameObject*> ids;
    bool isTemplate() const { return !templateName.empty(); }
};

// How a message names an object: object "A/B", template "t", or template "t", object "t/B".
std::string objectLabel(const GameObject& o, const Scope& s);

// Where a message points. The object is worded only when a message is made (most loads make none).
struct Where {
    const Source* src = nullptr;
    std::string object;     // worded already, or empty
    std::string component;  // a type name
    std::string field;      // a field name or a key path
    const GameObject* obj = nullptr;
    const Scope* scope = nullptr;
    std::string objectText() const { return obj && scope ? objectLabel(*obj, *scope) : object; }
};

struct TemplateEntry {
    enum class State { Declared, Building, Built, Broken };
    const json* def = nullptr;
    const Source* src = nullptr;
    State state = State::Declared;
    std::unique_ptr<GameObject> owned;
    GameObject* root = nullptr;
    int height = 0;
    size_t size = 0;
    Scope scope;
};

struct AssetEntry {
    enum class State { Declared, Loading, Loaded, Broken };
    const json* def = nullptr;
    const Source* src = nullptr;
    const AssetKinds::Kind* kind = nullptr;
    State state = State::Declared;
    std::shared_ptr<void> value;
};

// Work for the second pass, in the order the first pass made it.
struct Pending {
    enum class Kind { Fields, Colour };
    Kind kind = Kind::Fields;
    Component* component = nullptr;
    GameObject* object = nullptr;
    const Scope* scope = nullptr;
    const Source* src = nullptr;
    const json* body = nullptr;  // Fields: the component's or the override's JSON object
    bool isOverride = false;
    const BlockColours::Fn* colourFn = nullptr;  // Colour
    std::string colour;
    std::string colourField;  // "blocks.palette.r"
    GameObject* structure = nullptr;
};

inline bool listed(const std::vector<std::string>& keys, const std::string& k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}

class Loader final : public SceneReader {
public:
    explicit Loader(const SceneLoadOptions& options)
        : registry_(ComponentRegistry::global()), kinds_(AssetKinds::global()), options_(options) {}

    SceneLoadResult run(std::string_view text, const std::string& label);

    // ---- SceneReader
    void fail(const std::string& expected, const json& found) override { failText(expected, describe(found)); }
    void failText(const std::string& expected, const std::string& found) override {
        if (failed_) return;
        failed_ = true;
        message_ = format(where_, expected, found);
    }
    bool failed() const override { return failed_; }
    const fs::path& assetRoot() const override { return options_.assetRoot; }
    std::optional<fs::path> resolvePath(const json& relative) override;
    std::optional<int32_t> layerByName(const std::string& name) const override;
    bool reserveAssetBytes(uint64_t bytes, const std::string& what) override {
        if (bytes <= kMaxLevelAssetBytes && assetBytes_ <= kMaxLevelAssetBytes - bytes) {
            assetBytes_ += bytes;
            return true;
        }
        failText("assets of at most " + std::to_string(kMaxLevelAssetBytes) +
                     " bytes in all for one level (decoded textures and sound samples)",
                 what + " of " + std::to_string(bytes) + " bytes, after " + std::to_string(assetBytes_) +
                     " bytes of the assets before it");
        return false;
    }
    GameObject* resolveObject(const json& ref) override;
    Component* resolveComponent(const json& ref, const std::string& wanted,
                                const std::function<bool(const Component*)>& accepts) override;
    std::shared_ptr<void> resolveAsset(std::type_index type, const std::string& kind, const json& ref) override;

private:
    // Keeps the location (and the scope references resolve in) across a nested build.
    class Guard {
    public:
        Guard(Loader& l, Where w) : l_(l), where_(std::move(l.where_)), scope_(l.scope_) { l.where_ = std::move(w); }
        ~Guard() {
            l_.where_ = std::move(where_);
            l_.scope_ = scope_;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Loader& l_;
        Where where_;
        const Scope* scope_;
    };

    static std::string format(const Where& w, const std::string& expected, const std::string& found);
    void setWhere(const Source& src, std::string object, std::string component, std::string field) {
        where_ = Where{&src, std::move(object), std::move(component), std::move(field)};
    }
    void setWhere(const Source& src, const GameObject& o, const Scope& scope, std::string component = {},
                  std::string field = {}) {
        where_ = Where{&src, {}, std::move(component), std::move(field), &o, &scope};
    }
    void malformed(const std::string& label, const std::string& what) {
        if (failed_) return;
        failed_ = true;
        message_ = label + ": " + what;
    }
    // Checks a JSON object's keys; reports the first unknown one under `prefix`.
    bool checkKeys(const json& j, const std::vector<std::string>& keys, const std::string& prefix,
                   const std::function<bool(const std::string&)>& alsoAllowed = {}) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (listed(keys, it.key()) || (alsoAllowed && alsoAllowed(it.key()))) continue;
            where_.field = prefix + it.key();
            failText("one of " + join(keys), "an unknown key");
            return false;
        }
        return true;
    }
    template <class T>
    bool read(const json& j, T& out) {
        FieldCodec<T>::read(j, out, *this);
        return !failed_;
    }
    // Places and sizes in a level stay within kMaxWorldCoordinate on every axis (beyond it the physics
    // and single precision break down); `what` names the kind of value for the message.
    bool withinWorld(const json& j, Vec3 v, const std::string& what) {
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(v[k]) <= kMaxWorldCoordinate)) {
                failText(what + " within " + kWorldBoundText + " on each axis", describe(j));
                return false;
            }
        return true;
    }
    bool countObjects(size_t n) {
        objectCount_ += n;
        if (objectCount_ <= kMaxObjects) return true;
        failText("at most " + std::to_string(kMaxObjects) + " objects in a scene", "more");
        return false;
    }

    std::unique_ptr<Source> parse(std::string_view text, const std::string& label);
    void readTop(const Source& src, bool main, int includeDepth);
    void readIncludes(const Source& src, const json& list, int includeDepth);
    void readLayers(const Source& src, const json& v);
    bool readLayerValue(const json& v, int32_t& out);
    void readTags(const json& v);
    void declareAssets(const Source& src, const json& v);
    void declareTemplates(const Source& src, const json& v);

    std::shared_ptr<void> ensureAsset(const std::string& kind, const std::string& name, AssetEntry& e);
    TemplateEntry* buildTemplate(const std::string& name);
    // The template that `copies` instances at tree depth `depth` copy, built if need be; null after fail().
    TemplateEntry* templateForInstance(const std::string& name, int depth, size_t copies = 1);

    // Adds a new object under `parent`, or as the root that `rootOut` owns.
    GameObject* place(std::unique_ptr<GameObject> o, GameObject* parent, std::unique_ptr<GameObject>* rootOut);
    // A template's root exists from its declaration on, so that references to the template resolve
    // before it is built (templates may refer to each other).
    bool isTemplateRoot(const GameObject* parent, const Scope& scope) const { return !parent && scope.isTemplate(); }
    GameObject* buildObject(const json& j, GameObject* parent, Scope& scope, const Source& src, int depth,
                            std::unique_ptr<GameObject>* rootOut, const Where& at);
    GameObject* buildInstance(const json& j, GameObject* parent, Scope& scope, const Source& src, int depth,
                              std::unique_ptr<GameObject>* rootOut, const Where& at);
    bool readName(const json& j, std::string& name);
    bool readProps(GameObject& o, const json& j, const std::string& prefix);
    bool readId(GameObject& o, const json& j, Scope& scope);
    bool readComponents(GameObject& o, const json& list, Scope& scope, const Source& src);
    bool queueFields(Component& c, const json& body, bool isOverride, Scope& scope, const Source& src);
    bool readChildren(GameObject& o, const json& list, Scope& scope, const Source& src, int depth);
    struct Override {
        GameObject* object;
        const json* body;
        std::string prefix;
    };
    bool overrideProps(GameObject& o, const json& ov, const std::string& prefix, std::vector<Override>& out);
    bool overrideComponents(const std::vector<Override>& overrides, Scope& scope, const Source& src);
    bool expandBlocks(GameObject& o, const json& b, Scope& scope, const Source& src, int depth);

    void runPending(size_t from);
    void readFields(const Pending& p);
    GameObject* findPath(const Scope& s, const std::string& path) const;
    // The object a reference names; false after fail(). `componentName` receives "component" if allowed.
    bool refTarget(const json& ref, const std::string& expected, std::string* componentName, GameObject*& out);
    void checkRequiredTags();
    std::unique_ptr<Scene> makeScene();

    ComponentRegistry& registry_;
    AssetKinds& kinds_;
    SceneLoadOptions options_;

    bool failed_ = false;
    std::string message_;
    Where where_;
    const Scope* scope_ = nullptr;  // where references resolve during the second pass
    int inAsset_ = 0;

    std::vector<std::unique_ptr<Source>> sources_;
    const Source* main_ = nullptr;
    std::vector<fs::path> includeStack_;
    std::set<fs::path> included_;

    std::string sceneName_;
    std::map<std::string, int32_t> layerNames_;
    std::vector<std::tuple<int32_t, int32_t, bool>> collisions_;
    std::optional<std::set<std::string>> tags_;
    std::map<std::pair<std::string, std::string>, AssetEntry> assets_;
    std::map<std::string, TemplateEntry> templates_;

    Scope sceneScope_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Pending> pending_;
    size_t objectCount_ = 0;
    uint64_t assetBytes_ = 0;
};

}  // namespace engine::loader
