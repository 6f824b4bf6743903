#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/core/AssetKinds.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/LayerTable.h"
#include "engine/core/SceneReader.h"
#include "engine/scene/AssetPath.h"
#include "engine/scene/BlockColours.h"

namespace engine {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Objects deeper than this in one tree (templates instanced inside templates included) are refused,
// and so is a scene that would make more objects than kMaxObjects in all (templates that instance
// each other twice over can multiply a small file into millions of objects).
constexpr int kMaxObjectDepth = 100;
constexpr size_t kMaxObjects = 500000;
constexpr int kMaxIncludeDepth = 16;

const char* const kWorldBoundText = "+-1e9";
const char* const kObjectRefForms = R"({"ref": path}, {"id": id} or {"template": name})";

// ---- wording of messages

// A user string in double quotes, escaped, cut after `max` bytes.
std::string quote(std::string_view s, size_t max = 80) {
    const bool cut = s.size() > max;
    std::string q = json(std::string(s.substr(0, max))).dump(-1, ' ', false, json::error_handler_t::replace);
    if (cut) q.insert(q.size() - 1, "...");
    return q;
}

void describeInto(const json& j, std::string& out, int depth) {
    constexpr size_t kLong = 80;
    switch (j.type()) {
        case json::value_t::string:
            out += quote(j.get_ref<const std::string&>(), 40);
            break;
        case json::value_t::array:
        case json::value_t::object: {
            const bool isObject = j.is_object();
            if (depth >= 3 && !j.empty()) {
                out += isObject ? "{...}" : "[...]";
                break;
            }
            out += isObject ? '{' : '[';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                if (out.size() > kLong) {
                    out += "...";
                    break;
                }
                if (isObject) out += quote(it.key(), 40) + ':';
                describeInto(it.value(), out, depth + 1);
            }
            out += isObject ? '}' : ']';
            break;
        }
        default:
            out += j.dump();
    }
}

// A short, one-line rendering of a JSON value for "found ...".
std::string describe(const json& j) {
    std::string s;
    describeInto(j, s, 0);
    return s;
}

std::string join(const std::vector<std::string>& items, const std::string& sep = ", ") {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
    return out;
}

bool tooDeep(const json& root, size_t limit) {
    std::vector<std::pair<const json*, size_t>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [j, d] = stack.back();
        stack.pop_back();
        if (d > limit) return true;
        if (j->is_structured())
            for (const auto& e : *j) stack.emplace_back(&e, d + 1);
    }
    return false;
}

int treeHeight(const GameObject& o) {
    int h = 0;
    for (const auto& c : o.children()) h = std::max(h, treeHeight(*c));
    return h + 1;
}

size_t treeSize(const GameObject& o) {
    size_t n = 1;
    for (const auto& c : o.children()) n += treeSize(*c);
    return n;
}

// ---- cloning a built template (objects first, then components, so that no component sees a
// transform change before its object has its final pose)

// Makes `dst` (a fresh object) a copy of `src` and its subtree, without components.
void cloneInto(GameObject& dst, const GameObject& src, CloneMap& map) {
    dst.setName(src.name());
    dst.setTag(src.tag());
    dst.setLayer(src.layer());
    dst.SetActive(src.activeSelf());
    dst.setLocalPosition(src.localPosition());
    dst.setLocalRotation(src.localRotation());
    dst.setLocalScale(src.localScale());
    map.map[&src] = &dst;
    for (const auto& ch : src.children()) {
        auto copy = std::make_unique<GameObject>();
        cloneInto(*copy, *ch, map);
        dst.addChild(std::move(copy));
    }
}

std::unique_ptr<GameObject> cloneObjects(const GameObject& src, CloneMap& map) {
    auto dst = std::make_unique<GameObject>();
    cloneInto(*dst, src, map);
    return dst;
}

void cloneComponents(const GameObject& src, GameObject& dst, CloneMap& map, std::vector<Component*>& made) {
    for (const auto& c : src.components()) {
        const ComponentType* type = c->type();
        if (!type) continue;  // the loader only makes registered components
        Component* copy = dst.addComponent(*type);
        for (const auto& f : type->fields()) f.copy(*c, *copy);
        copy->setEnabled(c->enabled());
        map.map[c.get()] = copy;
        made.push_back(copy);
    }
    for (size_t i = 0; i < src.childCount(); ++i) cloneComponents(*src.child(i), *dst.child(i), map, made);
}

void remapClone(const std::vector<Component*>& made, const CloneMap& map) {
    for (Component* c : made)
        for (const auto& f : c->type()->fields()) f.remap(*c, map);
}

// A descendant by a path relative to `o` ("Label" or "Body/Label").
GameObject* descendant(GameObject& o, const std::string& path) {
    GameObject* cur = &o;
    size_t start = 0;
    while (cur && start <= path.size()) {
        const size_t slash = path.find('/', start);
        cur = cur->findChild(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur;
}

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
std::string objectLabel(const GameObject& o, const Scope& s) {
    if (!s.isTemplate()) return "object " + quote(o.path(), 200);
    if (&o == s.root) return "template " + quote(s.templateName);
    return "template " + quote(s.templateName) + ", object " + quote(o.path(), 200);
}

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

const std::vector<std::string> kMainKeys = {"name", "include", "layers", "tags", "assets", "templates", "objects"};
const std::vector<std::string> kIncludedKeys = {"include", "layers", "tags", "assets", "templates"};
const std::vector<std::string> kObjectKeys = {"name",  "id",       "tag",        "layer",    "active",
                                              "position", "rotation", "scale",   "components", "children",
                                              "blocks"};
const std::vector<std::string> kInstanceKeys = {"instance", "overrides", "id", "components", "children", "blocks"};
const std::vector<std::string> kOverrideKeys = {"name",     "tag",   "layer",   "active",
                                                "position", "rotation", "scale", "children"};
const std::vector<std::string> kBlockKeys = {"template", "size", "spacing", "palette", "layers"};

bool listed(const std::vector<std::string>& keys, const std::string& k) {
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

    static std::string format(const Where& w, const std::string& expected, const std::string& found) {
        std::vector<std::string> parts;
        if (std::string object = w.objectText(); !object.empty()) parts.push_back(std::move(object));
        if (!w.component.empty()) parts.push_back("component " + w.component);
        if (!w.field.empty()) parts.push_back("field " + quote(w.field));
        std::string s = (w.src ? w.src->label : std::string("scene")) + ": ";
        if (!parts.empty()) s += join(parts) + ": ";
        return s + "expected " + expected + ", found " + found;
    }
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

// ---- parsing and the top level

std::unique_ptr<Source> Loader::parse(std::string_view text, const std::string& label) {
    auto src = std::make_unique<Source>();
    src->label = label;
    try {
        src->doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> from "parse error".
        const auto at = what.find("parse error");
        malformed(label, "malformed JSON: " + (at == std::string::npos ? what : what.substr(at)));
        return nullptr;
    }
    if (tooDeep(src->doc, kMaxSceneNesting)) {
        malformed(label, "expected arrays and objects nested at most " + std::to_string(kMaxSceneNesting) +
                             " deep, found deeper nesting");
        return nullptr;
    }
    return src;
}

SceneLoadResult Loader::run(std::string_view text, const std::string& label) {
    auto src = parse(text, label);
    if (!src) return SceneLoadResult::failure(message_);
    main_ = src.get();
    sources_.push_back(std::move(src));
    sceneName_ = fs::path(label).stem().string();
    if (sceneName_.empty()) sceneName_ = "scene";

    readTop(*main_, true, 0);
    // Every declared asset is loaded, so a broken one is reported although nothing uses it yet.
    for (auto& [key, e] : assets_) {
        if (failed_) break;
        ensureAsset(key.first, key.second, e);
    }
    for (auto& [name, t] : templates_) {
        if (failed_) break;
        if (t.state == TemplateEntry::State::Declared) buildTemplate(name);
    }
    if (!failed_ && main_->doc.contains("objects")) {
        const json& objects = main_->doc["objects"];
        setWhere(*main_, "", "", "objects");
        if (!objects.is_array()) {
            fail("an array of objects", objects);
        } else {
            for (size_t i = 0; i < objects.size() && !failed_; ++i) {
                const Where at{main_, "", "", "objects[" + std::to_string(i) + "]"};
                buildObject(objects[i], nullptr, sceneScope_, *main_, 1, &roots_.emplace_back(), at);
            }
        }
    }
    if (!failed_ && options_.level && roots_.empty()) {
        setWhere(*main_, "", "", "objects");
        failText("a level with at least one object", "none");
    }
    if (!failed_) runPending(0);
    if (!failed_) checkRequiredTags();
    if (failed_) return SceneLoadResult::failure(message_);
    auto scene = makeScene();
    // The component types' own checks see the whole level in its scene, before anything wakes up.
    const auto problems = registry_.validate(*scene, options_.level);
    if (!problems.empty()) return SceneLoadResult::failure(main_->label + ": " + engine::describe(problems.front()));
    scene->endLoading();
    return SceneLoadResult::success(std::move(scene));
}

void Loader::readTop(const Source& src, bool main, int includeDepth) {
    setWhere(src, "", "", "");
    const json& doc = src.doc;
    if (!doc.is_object()) {
        failText("a JSON object at the top", describe(doc));
        return;
    }
    if (!checkKeys(doc, main ? kMainKeys : kIncludedKeys, "")) return;
    if (doc.contains("include")) {
        readIncludes(src, doc["include"], includeDepth);
        if (failed_) return;
        setWhere(src, "", "", "");
    }
    if (main && doc.contains("name")) {
        where_.field = "name";
        if (!read(doc["name"], sceneName_)) return;
    }
    if (doc.contains("layers")) readLayers(src, doc["layers"]);
    if (!failed_ && doc.contains("tags")) {
        setWhere(src, "", "", "tags");
        readTags(doc["tags"]);
    }
    if (!failed_ && doc.contains("assets")) declareAssets(src, doc["assets"]);
    if (!failed_ && doc.contains("templates")) declareTemplates(src, doc["templates"]);
}

void Loader::readIncludes(const Source& src, const json& list, int includeDepth) {
    setWhere(src, "", "", "include");
    if (!list.is_array()) {
        fail("an array of file paths", list);
        return;
    }
    for (size_t i = 0; i < list.size() && !failed_; ++i) {
        setWhere(src, "", "", "include[" + std::to_string(i) + "]");
        if (includeDepth >= kMaxIncludeDepth) {
            failText("includes nested at most " + std::to_string(kMaxIncludeDepth) + " deep", "deeper nesting");
            return;
        }
        const auto path = resolvePath(list[i]);
        if (!path) return;
        if (std::find(includeStack_.begin(), includeStack_.end(), *path) != includeStack_.end()) {
            failText("a file that does not include itself", describe(list[i]) + " (an include cycle)");
            return;
        }
        if (included_.count(*path)) continue;  // already read through another include
        std::error_code ec;
        const auto bytes = fs::file_size(*path, ec);
        if (ec || bytes > kMaxSceneFileBytes) {
            failText("a readable file of at most " + std::to_string(kMaxSceneFileBytes) + " bytes",
                     describe(list[i]));
            return;
        }
        std::ifstream in(*path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            failText("a readable file", describe(list[i]));
            return;
        }
        auto inc = parse(text.str(), list[i].get<std::string>());
        if (!inc) return;
        const Source* s = inc.get();
        sources_.push_back(std::move(inc));
        includeStack_.push_back(*path);
        readTop(*s, false, includeDepth + 1);
        includeStack_.pop_back();
        included_.insert(*path);
    }
}

std::optional<int32_t> Loader::layerByName(const std::string& name) const {
    auto it = layerNames_.find(name);
    if (it != layerNames_.end()) return it->second;
    if (name == "Default") {
        for (const auto& [n, l] : layerNames_)
            if (l == 0) return std::nullopt;  // the scene named layer 0 otherwise
        return 0;
    }
    return std::nullopt;
}

void Loader::readLayers(const Source& src, const json& v) {
    setWhere(src, "", "", "layers");
    if (!v.is_object()) {
        fail("an object with \"names\" and \"collisions\"", v);
        return;
    }
    if (!checkKeys(v, {"names", "collisions"}, "layers.")) return;
    if (v.contains("names")) {
        const json& names = v["names"];
        where_.field = "layers.names";
        if (!names.is_object()) {
            fail("an object of layer name -> layer number", names);
            return;
        }
        for (auto it = names.begin(); it != names.end(); ++it) {
            where_.field = "layers.names." + it.key();
            int32_t n = 0;
            if (!read(it.value(), n)) return;
            if (n < 0 || n >= LayerTable::kLayers) {
                fail("layer number 0 to 31", it.value());
                return;
            }
            if (it.key().empty()) {
                failText("a layer name", "an empty name");
                return;
            }
            auto known = layerNames_.find(it.key());
            if (known != layerNames_.end() && known->second != n) {
                fail("the number it had before (" + std::to_string(known->second) + ")", it.value());
                return;
            }
            for (const auto& [other, l] : layerNames_) {
                if (l == n && other != it.key()) {
                    failText("a layer number no other name has", describe(it.value()) + " (already named " +
                                                                      quote(other) + ")");
                    return;
                }
            }
            layerNames_[it.key()] = n;
        }
    }
    if (v.contains("collisions")) {
        const json& list = v["collisions"];
        where_.field = "layers.collisions";
        if (!list.is_array()) {
            fail("an array of [layer, layer, collide]", list);
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const json& e = list[i];
            where_.field = "layers.collisions[" + std::to_string(i) + "]";
            if (!e.is_array() || e.size() != 3) {
                fail("[layer, layer, true or false]", e);
                return;
            }
            int32_t a = 0, b = 0;
            bool on = true;
            if (!readLayerValue(e[0], a) || !readLayerValue(e[1], b) || !read(e[2], on)) return;
            collisions_.emplace_back(a, b, on);
        }
    }
}

bool Loader::readLayerValue(const json& v, int32_t& out) {
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() < static_cast<uint64_t>(LayerTable::kLayers)) {
            out = static_cast<int32_t>(v.get<uint64_t>());
            return true;
        }
    } else if (v.is_string()) {
        if (auto l = layerByName(v.get<std::string>())) {
            out = *l;
            return true;
        }
    }
    std::vector<std::pair<int32_t, std::string>> named;
    for (const auto& [n, l] : layerNames_) named.emplace_back(l, n);
    if (!layerNames_.count("Default") && layerByName("Default")) named.emplace_back(0, "Default");
    std::sort(named.begin(), named.end());
    std::vector<std::string> names;
    for (const auto& [l, n] : named) names.push_back(n);
    fail("layer number 0 to 31 or a layer name of this scene (" + join(names) + ")", v);
    return false;
}

void Loader::readTags(const json& v) {
    if (!v.is_array()) {
        fail("an array of tag names", v);
        return;
    }
    if (!tags_) tags_.emplace();
    for (size_t i = 0; i < v.size(); ++i) {
        where_.field = "tags[" + std::to_string(i) + "]";
        if (!v[i].is_string() || v[i].get_ref<const std::string&>().empty()) {
            fail("a tag name", v[i]);
            return;
        }
        tags_->insert(v[i].get<std::string>());
    }
}

void Loader::declareAssets(const Source& src, const json& v) {
    setWhere(src, "", "", "assets");
    if (!v.is_object()) {
        fail("an object of asset kind -> assets", v);
        return;
    }
    for (auto k = v.begin(); k != v.end(); ++k) {
        where_.field = "assets." + k.key();
        const AssetKinds::Kind* kind = kinds_.find(k.key());
        if (!kind) {
            failText("an asset kind (" + join(kinds_.names()) + ")", quote(k.key()));
            return;
        }
        if (!k.value().is_object()) {
            fail("an object of asset name -> definition", k.value());
            return;
        }
        for (auto a = k.value().begin(); a != k.value().end(); ++a) {
            where_.field = "assets." + k.key() + "." + a.key();
            auto [it, fresh] = assets_.try_emplace({k.key(), a.key()});
            if (!fresh) {
                failText("a " + k.key() + " name not defined before", quote(a.key()) + " (defined in " +
                                                                         it->second.src->label + ")");
                return;
            }
            it->second.def = &a.value();
            it->second.src = &src;
            it->second.kind = kind;
        }
    }
}

void Loader::declareTemplates(const Source& src, const json& v) {
    setWhere(src, "", "", "templates");
    if (!v.is_object()) {
        fail("an object of template name -> object", v);
        return;
    }
    for (auto t = v.begin(); t != v.end(); ++t) {
        where_.field = "templates." + t.key();
        if (t.key().empty() || t.key().find('/') != std::string::npos) {
            failText("a template name, not empty and without \"/\"", quote(t.key()));
            return;
        }
        auto [it, fresh] = templates_.try_emplace(t.key());
        if (!fresh) {
            failText("a template name not defined before",
                     quote(t.key()) + " (defined in " + it->second.src->label + ")");
            return;
        }
        it->second.def = &t.value();
        it->second.src = &src;
        it->second.owned = std::make_unique<GameObject>(t.key());
        it->second.root = it->second.owned.get();
        it->second.scope.templateName = t.key();
        it->second.scope.root = it->second.root;
    }
}

// ---- assets

std::shared_ptr<void> Loader::ensureAsset(const std::string& kind, const std::string& name, AssetEntry& e) {
    switch (e.state) {
        case AssetEntry::State::Loaded:
            return e.value;
        case AssetEntry::State::Broken:
            return nullptr;
        case AssetEntry::State::Loading:
            failText("an asset that does not depend on itself", quote(kind + " " + name) + " (a cycle)");
            return nullptr;
        case AssetEntry::State::Declared:
            break;
    }
    e.state = AssetEntry::State::Loading;
    std::shared_ptr<void> value;
    {
        Guard g(*this, Where{e.src, "", "", "assets." + kind + "." + name});
        ++inAsset_;
        value = e.kind->load(name, *e.def, *this);
        --inAsset_;
        if (!failed_ && !value) failText("a " + kind + " definition", describe(*e.def) + " (its loader made nothing)");
    }
    if (failed_) {
        e.state = AssetEntry::State::Broken;
        return nullptr;
    }
    e.state = AssetEntry::State::Loaded;
    e.value = std::move(value);
    return e.value;
}

std::shared_ptr<void> Loader::resolveAsset(std::type_index type, const std::string& kind, const json& ref) {
    if (ref.is_null()) return nullptr;
    const std::string expected = kind + " name";
    if (!ref.is_string()) {
        fail(expected, ref);
        return nullptr;
    }
    const AssetKinds::Kind* k = kinds_.find(kind);
    if (!k) {
        failText(expected, describe(ref) + " (no loader is registered for " + kind + " assets)");
        return nullptr;
    }
    if (k->type != type) {
        failText(expected, describe(ref) + " (" + kind + " assets are of another type than this field)");
        return nullptr;
    }
    auto it = assets_.find({kind, ref.get<std::string>()});
    if (it == assets_.end()) {
        failText(expected, describe(ref) + " (the scene has no such " + kind + ")");
        return nullptr;
    }
    return ensureAsset(kind, it->first.second, it->second);
}

std::optional<fs::path> Loader::resolvePath(const json& relative) {
    const std::string expected = "a file path inside the asset folder";
    if (!relative.is_string()) {
        fail(expected, relative);
        return std::nullopt;
    }
    AssetPath p = resolveAssetPath(options_.assetRoot, relative.get<std::string>());
    if (!p.path) {
        failText(expected, describe(relative) + " (" + p.problem + ")");
        return std::nullopt;
    }
    return p.path;
}

// ---- templates

TemplateEntry* Loader::buildTemplate(const std::string& name) {
    TemplateEntry& t = templates_.at(name);
    Guard g(*this, Where{t.src, "", "", "templates." + name});
    t.state = TemplateEntry::State::Building;
    const size_t mark = pending_.size();
    const Where at{t.src, "", "", "templates." + name};
    buildObject(*t.def, nullptr, t.scope, *t.src, 1, &t.owned, at);
    if (!failed_) runPending(mark);
    pending_.resize(std::min(pending_.size(), mark));
    if (failed_) {
        t.state = TemplateEntry::State::Broken;
        return nullptr;
    }
    t.height = treeHeight(*t.owned);
    t.size = treeSize(*t.owned);
    t.state = TemplateEntry::State::Built;
    return &t;
}

TemplateEntry* Loader::templateForInstance(const std::string& name, int depth, size_t copies) {
    auto it = templates_.find(name);
    if (it == templates_.end()) {
        std::vector<std::string> names;
        for (const auto& [n, t] : templates_) names.push_back(n);
        failText("a template name (" + join(names) + ")", quote(name));
        return nullptr;
    }
    TemplateEntry& t = it->second;
    if (t.state == TemplateEntry::State::Building) {
        failText("an instance of a template other than the ones it sits in", quote(name));
        return nullptr;
    }
    if (t.state == TemplateEntry::State::Declared && !buildTemplate(name)) return nullptr;
    if (t.state != TemplateEntry::State::Built) return nullptr;  // broken: already reported
    if (depth + t.height - 1 > kMaxObjectDepth) {
        failText("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep",
                 quote(name) + " (its copy would reach deeper)");
        return nullptr;
    }
    if (!countObjects(t.size * copies)) return nullptr;
    return &t;
}

// ---- objects (first pass)

GameObject* Loader::place(std::unique_ptr<GameObject> o, GameObject* parent, std::unique_ptr<GameObject>* rootOut) {
    if (parent) return parent->addChild(std::move(o));
    GameObject* raw = o.get();
    *rootOut = std::move(o);
    return raw;
}

bool Loader::readName(const json& j, std::string& name) {
    if (!read(j, name)) return false;
    if (name.find('/') != std::string::npos) {
        failText("a name without \"/\" (paths use it)", quote(name));
        return false;
    }
    return true;
}

GameObject* Loader::buildObject(const json& j, GameObject* parent, Scope& scope, const Source& src, int depth,
                                std::unique_ptr<GameObject>* rootOut, const Where& at) {
    where_ = at;
    if (!j.is_object()) {
        fail("an object", j);
        return nullptr;
    }
    if (depth > kMaxObjectDepth) {
        failText("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep", "deeper nesting");
        return nullptr;
    }
    if (j.contains("instance")) return buildInstance(j, parent, scope, src, depth, rootOut, at);

    std::string name = scope.isTemplate() && !parent ? scope.templateName : "GameObject";
    if (j.contains("name")) {
        where_.field = at.field.empty() ? "name" : at.field + ".name";
        if (!readName(j["name"], name)) return nullptr;
    }
    if (!countObjects(1)) return nullptr;
    GameObject* o = nullptr;
    if (isTemplateRoot(parent, scope)) {
        o = scope.root;
        o->setName(name);
    } else {
        o = place(std::make_unique<GameObject>(name), parent, rootOut);
    }
    setWhere(src, *o, scope);
    if (!checkKeys(j, kObjectKeys, "")) return nullptr;
    if (!readId(*o, j, scope) || !readProps(*o, j, "")) return nullptr;
    if (j.contains("components") && !readComponents(*o, j["components"], scope, src)) return nullptr;
    if (j.contains("children") && !readChildren(*o, j["children"], scope, src, depth)) return nullptr;
    if (j.contains("blocks") && !expandBlocks(*o, j["blocks"], scope, src, depth)) return nullptr;
    return o;
}

GameObject* Loader::buildInstance(const json& j, GameObject* parent, Scope& scope, const Source& src, int depth,
                                  std::unique_ptr<GameObject>* rootOut, const Where& at) {
    const std::string prefix = at.field.empty() ? "" : at.field + ".";
    where_.field = prefix + "instance";
    std::string name;
    if (!read(j["instance"], name)) return nullptr;
    TemplateEntry* t = templateForInstance(name, depth);
    if (!t) return nullptr;
    const json empty = json::object();
    const json& ov = j.contains("overrides") ? j["overrides"] : empty;
    where_.field = prefix + "overrides";
    if (!ov.is_object()) {
        fail("an object of overrides", ov);
        return nullptr;
    }
    std::string newName = t->root->name();
    if (ov.contains("name")) {
        where_.field = prefix + "overrides.name";
        if (!readName(ov["name"], newName)) return nullptr;
    }
    CloneMap map;
    GameObject* o = nullptr;
    if (isTemplateRoot(parent, scope)) {
        o = scope.root;
        cloneInto(*o, *t->root, map);
    } else {
        o = place(cloneObjects(*t->root, map), parent, rootOut);
    }
    o->setName(newName);
    setWhere(src, *o, scope);
    if (!checkKeys(j, kInstanceKeys, "")) return nullptr;
    if (!readId(*o, j, scope)) return nullptr;
    std::vector<Override> overrides;
    if (!overrideProps(*o, ov, "overrides.", overrides)) return nullptr;
    std::vector<Component*> made;
    cloneComponents(*t->root, *o, map, made);
    remapClone(made, map);
    if (!overrideComponents(overrides, scope, src)) return nullptr;
    setWhere(src, *o, scope);
    if (j.contains("components") && !readComponents(*o, j["components"], scope, src)) return nullptr;
    if (j.contains("children") && !readChildren(*o, j["children"], scope, src, depth)) return nullptr;
    if (j.contains("blocks") && !expandBlocks(*o, j["blocks"], scope, src, depth)) return nullptr;
    return o;
}

bool Loader::readId(GameObject& o, const json& j, Scope& scope) {
    if (!j.contains("id")) return true;
    where_.field = "id";
    std::string id;
    if (!read(j["id"], id)) return false;
    if (id.empty()) {
        failText("an id", "an empty string");
        return false;
    }
    if (!scope.ids.emplace(id, &o).second) {
        failText(std::string("an id no other object of this ") + (scope.isTemplate() ? "template" : "scene") +
                     " has",
                 quote(id));
        return false;
    }
    return true;
}

// tag, layer, active and the local transform, where present.
bool Loader::readProps(GameObject& o, const json& j, const std::string& prefix) {
    if (j.contains("tag")) {
        where_.field = prefix + "tag";
        std::string tag;
        if (!read(j["tag"], tag)) return false;
        if (tag.empty()) {
            failText("a tag", "an empty string");
            return false;
        }
        if (tags_ && tag != "Untagged" && !tags_->count(tag)) {
            std::vector<std::string> known(tags_->begin(), tags_->end());
            failText("a tag listed in \"tags\" (" + join(known) + ")", quote(tag));
            return false;
        }
        o.setTag(tag);
    }
    if (j.contains("layer")) {
        where_.field = prefix + "layer";
        int32_t layer = 0;
        if (!readLayerValue(j["layer"], layer)) return false;
        o.setLayer(layer);
    }
    if (j.contains("active")) {
        where_.field = prefix + "active";
        bool on = true;
        if (!read(j["active"], on)) return false;
        o.SetActive(on);
    }
    if (j.contains("position")) {
        where_.field = prefix + "position";
        Vec3 p{0.0f};
        if (!read(j["position"], p) || !withinWorld(j["position"], p, "a position")) return false;
        o.setLocalPosition(p);
    }
    if (j.contains("rotation")) {
        where_.field = prefix + "rotation";
        Quat q = identityRotation();
        if (!read(j["rotation"], q)) return false;
        o.setLocalRotation(q);
    }
    if (j.contains("scale")) {
        where_.field = prefix + "scale";
        Vec3 s{1.0f};
        if (!read(j["scale"], s) || !withinWorld(j["scale"], s, "a scale")) return false;
        o.setLocalScale(s);
    }
    return true;
}

bool Loader::readComponents(GameObject& o, const json& list, Scope& scope, const Source& src) {
    where_.field = "components";
    if (!list.is_array()) {
        fail("an array of components", list);
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        const std::string at = "components[" + std::to_string(i) + "]";
        where_.component.clear();
        where_.field = at;
        if (!c.is_object()) {
            fail("an object with \"type\"", c);
            return false;
        }
        where_.field = at + ".type";
        if (!c.contains("type")) {
            failText("a component type name", "nothing");
            return false;
        }
        std::string typeName;
        if (!read(c["type"], typeName)) return false;
        const ComponentType* type = registry_.find(typeName);
        if (!type) {
            failText("a registered component type", quote(typeName));
            return false;
        }
        if (!queueFields(*o.addComponent(*type), c, false, scope, src)) return false;
    }
    where_.component.clear();
    return true;
}

// Applies "enabled" now and leaves the other fields of `body` to the second pass.
bool Loader::queueFields(Component& c, const json& body, bool isOverride, Scope& scope, const Source& src) {
    if (body.contains("enabled")) {
        where_.component = c.type()->name();
        where_.field = "enabled";
        bool on = true;
        if (!read(body["enabled"], on)) return false;
        c.setEnabled(on);
        where_.component.clear();
    }
    Pending p;
    p.component = &c;
    p.object = c.object();
    p.scope = &scope;
    p.src = &src;
    p.body = &body;
    p.isOverride = isOverride;
    pending_.push_back(std::move(p));
    return true;
}

bool Loader::readChildren(GameObject& o, const json& list, Scope& scope, const Source& src, int depth) {
    where_.field = "children";
    if (!list.is_array()) {
        fail("an array of objects", list);
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Where at{&src, {}, {}, "children[" + std::to_string(i) + "]", &o, &scope};
        if (!buildObject(list[i], &o, scope, src, depth + 1, nullptr, at)) return false;
    }
    return true;
}


// The object properties of an override (and of its children's overrides), before components exist.
// Collects every overridden object with its override, for overrideComponents.
bool Loader::overrideProps(GameObject& o, const json& ov, const std::string& prefix, std::vector<Override>& out) {
    const auto isType = [&](const std::string& k) { return registry_.find(k) != nullptr; };
    if (!checkKeys(ov, kOverrideKeys, prefix, isType)) return false;
    if (!readProps(o, ov, prefix)) return false;
    out.push_back({&o, &ov, prefix});
    if (!ov.contains("children")) return true;
    const json& ch = ov["children"];
    where_.field = prefix + "children";
    if (!ch.is_object()) {
        fail("an object of child path -> overrides", ch);
        return false;
    }
    for (auto it = ch.begin(); it != ch.end(); ++it) {
        const std::string at = prefix + "children." + it.key();
        where_.field = at;
        GameObject* target = descendant(o, it.key());
        if (!target) {
            failText("a path of an object inside the instance", quote(it.key()));
            return false;
        }
        if (!it.value().is_object()) {
            fail("an object of overrides", it.value());
            return false;
        }
        if (it.value().contains("name")) {
            where_.field = at + ".name";
            std::string n;
            if (!readName(it.value()["name"], n)) return false;
            target->setName(n);
        }
        if (!overrideProps(*target, it.value(), at + ".", out)) return false;
    }
    return true;
}

// The component fields of the overrides, once the instance has its components: read in the second
// pass, in the scope the instance is written in.
bool Loader::overrideComponents(const std::vector<Override>& overrides, Scope& scope, const Source& src) {
    for (const Override& ov : overrides) {
        setWhere(src, *ov.object, scope);
        for (auto it = ov.body->begin(); it != ov.body->end(); ++it) {
            if (listed(kOverrideKeys, it.key())) continue;
            where_.field = ov.prefix + it.key();
            const ComponentType* type = registry_.find(it.key());
            Component* comp = nullptr;
            for (const auto& c : ov.object->components())
                if (c->type() == type) {
                    comp = c.get();
                    break;
                }
            if (!comp) {
                failText("a component type that the object has", quote(it.key()));
                return false;
            }
            if (!it.value().is_object()) {
                fail("an object of field overrides", it.value());
                return false;
            }
            if (!queueFields(*comp, it.value(), true, scope, src)) return false;
        }
    }
    return true;
}

// ---- block structures

bool Loader::expandBlocks(GameObject& o, const json& b, Scope& scope, const Source& src, int depth) {
    where_.field = "blocks";
    if (!b.is_object()) {
        fail("an object with \"template\", \"palette\" and \"layers\"", b);
        return false;
    }
    if (!checkKeys(b, kBlockKeys, "blocks.")) return false;
    where_.field = "blocks.template";
    if (!b.contains("template")) {
        failText("a template name", "nothing");
        return false;
    }
    std::string templateName;
    if (!read(b["template"], templateName)) return false;
    Vec3 size{1.0f};
    float spacing = 1.0f;
    if (b.contains("size")) {
        where_.field = "blocks.size";
        if (!read(b["size"], size) || !withinWorld(b["size"], size, "a block size")) return false;
    }
    if (b.contains("spacing")) {
        where_.field = "blocks.spacing";
        if (!read(b["spacing"], spacing) || !withinWorld(b["spacing"], Vec3(spacing), "a block spacing"))
            return false;
    }
    where_.field = "blocks.palette";
    if (!b.contains("palette")) {
        failText("an object of character -> colour", "nothing");
        return false;
    }
    const json& palette = b["palette"];
    if (!palette.is_object()) {
        fail("an object of character -> colour", palette);
        return false;
    }
    std::map<char, std::string> colours;
    for (auto p = palette.begin(); p != palette.end(); ++p) {
        where_.field = "blocks.palette." + p.key();
        const std::string& k = p.key();
        const bool ascii = k.size() == 1 && k[0] > ' ' && k[0] < 127 && k[0] != '.';
        if (!ascii) {
            failText("a single printable ASCII character other than \".\"", quote(k));
            return false;
        }
        std::string colour;
        if (!readName(p.value(), colour)) return false;
        colours[k[0]] = colour;
    }
    where_.field = "blocks.layers";
    if (!b.contains("layers")) {
        failText("an array of layers, each an array of rows", "nothing");
        return false;
    }
    const json& layers = b["layers"];
    if (!layers.is_array()) {
        fail("an array of layers, each an array of rows", layers);
        return false;
    }
    size_t width = 0;
    size_t count = 0;
    for (size_t k = 0; k < layers.size(); ++k) {
        where_.field = "blocks.layers[" + std::to_string(k) + "]";
        if (!layers[k].is_array()) {
            fail("an array of row strings", layers[k]);
            return false;
        }
        for (size_t r = 0; r < layers[k].size(); ++r) {
            const json& row = layers[k][r];
            where_.field = "blocks.layers[" + std::to_string(k) + "][" + std::to_string(r) + "]";
            if (!row.is_string()) {
                fail("a row string", row);
                return false;
            }
            const std::string& s = row.get_ref<const std::string&>();
            for (size_t c = 0; c < s.size(); ++c) {
                if (s[c] == '.' || s[c] == ' ') continue;
                if (!colours.count(s[c])) {
                    failText("palette characters, \".\" or \" \"",
                             quote(std::string(1, s[c])) + " at column " + std::to_string(c));
                    return false;
                }
                ++count;
            }
            width = std::max(width, s.size());
        }
    }
    where_.field = "blocks.template";
    TemplateEntry* t = templateForInstance(templateName, depth + 1, count);
    if (!t) return false;

    const Vec3 step = size * spacing;
    const float mid = static_cast<float>(width > 0 ? width - 1 : 0) * 0.5f;
    size_t tallest = 0;
    for (const json& layer : layers) tallest = std::max(tallest, layer.size());
    const Vec3 reach = glm::abs(step) * Vec3(mid, static_cast<float>(tallest > 0 ? tallest - 1 : 0),
                                             static_cast<float>(layers.empty() ? 0 : layers.size() - 1));
    if (!(std::max(reach.x, std::max(reach.y, reach.z)) <= kMaxWorldCoordinate)) {
        where_.field = b.contains("spacing") ? "blocks.spacing" : "blocks.size";
        char found[96];
        std::snprintf(found, sizeof found, "blocks reaching (%g, %g, %g)", static_cast<double>(reach.x),
                      static_cast<double>(reach.y), static_cast<double>(reach.z));
        failText(std::string("a size times spacing that keeps every block within ") + kWorldBoundText +
                     " of the structure",
                 found);
        return false;
    }
    std::vector<Component*> made;
    for (size_t k = 0; k < layers.size(); ++k) {
        const json& layer = layers[k];
        const size_t rows = layer.size();
        for (size_t r = 0; r < rows; ++r) {
            const std::string& s = layer[r].get_ref<const std::string&>();
            for (size_t c = 0; c < s.size(); ++c) {
                if (s[c] == '.' || s[c] == ' ') continue;
                const std::string& colour = colours[s[c]];
                CloneMap map;
                auto copy = cloneObjects(*t->root, map);
                copy->setName(colour);
                copy->setLocalPosition(Vec3((static_cast<float>(c) - mid) * step.x,
                                            static_cast<float>(rows - 1 - r) * step.y,
                                            static_cast<float>(k) * step.z));
                copy->setLocalScale(size);
                GameObject* blk = o.addChild(std::move(copy));
                made.clear();
                cloneComponents(*t->root, *blk, map, made);
                remapClone(made, map);
                for (Component* comp : made) {
                    const BlockColours::Fn* fn = BlockColours::global().find(comp->type()->name());
                    if (!fn) continue;
                    Pending p;
                    p.kind = Pending::Kind::Colour;
                    p.component = comp;
                    p.object = comp->object();
                    p.scope = &scope;
                    p.src = &src;
                    p.colourFn = fn;
                    p.colour = colour;
                    p.colourField = "blocks.palette." + std::string(1, s[c]);
                    p.structure = &o;
                    pending_.push_back(std::move(p));
                }
            }
        }
    }
    return true;
}

// ---- second pass: fields and references

void Loader::runPending(size_t from) {
    for (size_t i = from; i < pending_.size() && !failed_; ++i) {
        const Pending p = std::move(pending_[i]);  // out of the list: nested template builds grow it
        scope_ = p.scope;
        if (p.kind == Pending::Kind::Fields) {
            readFields(p);
        } else {
            setWhere(*p.src, *p.structure, *p.scope, p.component->type()->name(), p.colourField);
            (*p.colourFn)(*p.component, p.colour, *this);
        }
    }
    pending_.resize(std::min(pending_.size(), from));
}

void Loader::readFields(const Pending& p) {
    const ComponentType& type = *p.component->type();
    for (auto it = p.body->begin(); it != p.body->end(); ++it) {
        if (it.key() == "enabled" || (!p.isOverride && it.key() == "type")) continue;
        setWhere(*p.src, *p.object, *p.scope, type.name(), it.key());
        const ComponentType::Field* f = type.field(it.key());
        if (!f) {
            std::vector<std::string> names;
            for (const auto& known : type.fields()) names.push_back(known.name);
            failText("a field of " + type.name() + (names.empty() ? " (it has none)" : " (" + join(names) + ")"),
                     "an unknown field");
            return;
        }
        f->read(*p.component, it.value(), *this);
        if (failed_) return;
    }
}

GameObject* Loader::findPath(const Scope& s, const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    GameObject* cur = nullptr;
    if (s.isTemplate()) {
        if (s.root && s.root->name() == first) cur = s.root;
    } else {
        for (const auto& r : roots_)
            if (r && r->name() == first) {
                cur = r.get();
                break;
            }
    }
    if (!cur || slash == std::string::npos) return cur;
    return descendant(*cur, path.substr(slash + 1));
}

bool Loader::refTarget(const json& ref, const std::string& expected, std::string* componentName, GameObject*& out) {
    out = nullptr;
    if (inAsset_) {
        failText("an asset definition", "a reference to an object (assets cannot refer to objects)");
        return false;
    }
    if (!ref.is_object()) {
        fail(expected, ref);
        return false;
    }
    int forms = 0;
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        const std::string& k = it.key();
        if (k == "ref" || k == "id" || k == "template") {
            ++forms;
        } else if (!(componentName && k == "component")) {
            fail(expected, ref);
            return false;
        }
        if (!it.value().is_string()) {
            fail(expected, ref);
            return false;
        }
    }
    if (forms != 1) {
        fail(expected, ref);
        return false;
    }
    const Scope& s = scope_ ? *scope_ : sceneScope_;
    if (ref.contains("ref")) {
        out = findPath(s, ref["ref"].get<std::string>());
        if (!out) failText(expected, describe(ref) + " (no object at that path" +
                                         (s.isTemplate() ? " in template " + quote(s.templateName) : "") + ")");
    } else if (ref.contains("id")) {
        auto it = s.ids.find(ref["id"].get<std::string>());
        if (it != s.ids.end()) out = it->second;
        else
            failText(expected, describe(ref) + " (no object has that id" +
                                   (s.isTemplate() ? " in template " + quote(s.templateName) : "") + ")");
    } else {
        const std::string name = ref["template"].get<std::string>();
        auto it = templates_.find(name);
        if (it == templates_.end()) {
            failText(expected, describe(ref) + " (no such template)");
        } else {
            out = it->second.root;
        }
    }
    if (componentName && ref.contains("component")) *componentName = ref["component"].get<std::string>();
    return out != nullptr && !failed_;
}

GameObject* Loader::resolveObject(const json& ref) {
    if (ref.is_null()) return nullptr;
    GameObject* o = nullptr;
    refTarget(ref, std::string("object reference (") + kObjectRefForms + ")", nullptr, o);
    return failed_ ? nullptr : o;
}

Component* Loader::resolveComponent(const json& ref, const std::string& wanted,
                                    const std::function<bool(const Component*)>& accepts) {
    if (ref.is_null()) return nullptr;
    const std::string expected = "reference to a " + wanted + " component (" + kObjectRefForms +
                                 ", with an optional \"component\": type)";
    GameObject* o = nullptr;
    std::string typeName;
    if (!refTarget(ref, expected, &typeName, o)) return nullptr;
    const ComponentType* type = nullptr;
    if (!typeName.empty()) {
        type = registry_.find(typeName);
        if (!type) {
            failText(expected, describe(ref) + " (no component type of that name)");
            return nullptr;
        }
    }
    for (const auto& c : o->components())
        if ((!type || c->type() == type) && accepts(c.get())) return c.get();
    failText(expected, describe(ref) + " (the object has no " + (type ? type->name() : wanted) +
                           (type && type->name() != wanted ? " that is a " + wanted : std::string()) + ")");
    return nullptr;
}

// ---- checks after the second pass

void Loader::checkRequiredTags() {
    std::set<std::string> activeTags;
    std::vector<std::pair<const ComponentType*, std::string>> users;
    std::set<const ComponentType*> seen;
    std::function<void(const GameObject&, bool, const Scope&)> walk = [&](const GameObject& o, bool active,
                                                                        const Scope& s) {
        const bool on = active && o.activeSelf();
        if (on) activeTags.insert(o.tag());
        for (const auto& c : o.components())
            if (c->type() && seen.insert(c->type()).second) users.emplace_back(c->type(), objectLabel(o, s));
        for (const auto& ch : o.children()) walk(*ch, on, s);
    };
    for (const auto& r : roots_)
        if (r) walk(*r, true, sceneScope_);
    for (const auto& [name, t] : templates_)
        if (t.root) walk(*t.root, false, t.scope);
    for (const auto& [type, label] : users) {
        for (const std::string& tag : type->requiredTags()) {
            if (activeTags.count(tag)) continue;
            setWhere(*main_, label, type->name(), "");
            failText("an active object tagged " + quote(tag), "none");
            return;
        }
    }
}

std::unique_ptr<Scene> Loader::makeScene() {
    auto scene = std::make_unique<Scene>(sceneName_);
    scene->setBuildIndex(options_.buildIndex);
    auto& layers = scene->system<LayerTable>();
    if (layerByName("Default") && !layerNames_.count("Default")) layers.setName(0, "Default");
    for (const auto& [name, l] : layerNames_) layers.setName(l, name);
    for (const auto& [a, b, on] : collisions_) layers.setCollision(a, b, on);
    auto& assets = scene->system<SceneAssets>();
    for (const auto& [key, e] : assets_) assets.put(key.first, key.second, e.kind->type, e.value);
    for (auto& [name, t] : templates_) scene->addTemplate(name, std::move(t.owned));
    // Every object is in the scene before the first one wakes up (endLoading), so that a component
    // finds what it looks for (by tag, by path) in its first call whatever the order of the roots.
    scene->beginLoading();
    for (auto& r : roots_) scene->adopt(std::move(r));
    return scene;
}

}  // namespace

SceneLoadResult loadSceneText(std::string_view text, const std::string& label, const SceneLoadOptions& options) {
    try {
        Loader loader(options);
        return loader.run(text, label);
    } catch (const std::exception& e) {
        return SceneLoadResult::failure(label + ": the scene could not be loaded: " + e.what());
    }
}

SceneLoadResult loadSceneFile(const fs::path& file, const SceneLoadOptions& options) {
    const std::string label = options.label.empty() ? file.generic_string() : options.label;
    try {
        std::error_code ec;
        const auto st = fs::status(file, ec);
        if (ec || !fs::exists(st)) return SceneLoadResult::failure(label + ": the scene file does not exist");
        if (!fs::is_regular_file(st)) return SceneLoadResult::failure(label + ": the scene path is not a file");
        const auto bytes = fs::file_size(file, ec);
        if (ec || bytes > kMaxSceneFileBytes)
            return SceneLoadResult::failure(label + ": expected a scene file of at most " +
                                            std::to_string(kMaxSceneFileBytes) + " bytes, found a larger one");
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) return SceneLoadResult::failure(label + ": the scene file cannot be read");
        SceneLoadOptions o = options;
        if (o.assetRoot.empty()) o.assetRoot = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        Loader loader(o);
        return loader.run(text.str(), label);
    } catch (const std::exception& e) {
        return SceneLoadResult::failure(label + ": the scene could not be loaded: " + e.what());
    }
}

}  // namespace engine
