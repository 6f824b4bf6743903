// The scene loader's driver: parsing, the run of a load, the objects of the first pass, the second
// pass, the checks after it and the public functions. The Loader and its other parts: LoaderState.h.
#include "engine/scene/SceneLoader.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/LayerTable.h"
#include "engine/scene/LoaderState.h"

namespace engine {
namespace loader {
namespace {

// Uses its own stack instead of recursion, so a deeply nested document cannot exhaust the call
// stack here. The root is at depth 1 and plain values count too: in [[1]] the number is at depth
// 3, so a limit of 2 refuses it.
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

const std::vector<std::string> kObjectKeys = {"name",     "id",    "tag",        "layer",    "active", "position",
                                              "rotation", "scale", "components", "children", "blocks"};

}  // namespace

// ---- parsing and the run of a load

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

// Takes one load through its stages: top-level keys, assets, templates, objects, pending fields,
// checks, scene. A failure sets failed_, later stages are then skipped, and message_ becomes the
// result.
SceneLoadResult Loader::run(std::string_view text, const std::string& label) {
    auto src = parse(text, label);
    if (!src) return SceneLoadResult::failure(message_);
    // The raw pointer stays valid when the owner moves into sources_. Templates and pending
    // entries point into the document as well, so the source is kept for the whole load.
    main_ = src.get();
    sources_.push_back(std::move(src));
    // A label of "levels/level1.json" gives the scene name "level1"; the fallback covers a label
    // without a file name.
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
        // A template used by an earlier one has been built on demand by then, so only those still
        // Declared are built here.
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
                // Each object gets a new, empty slot in roots_, which `place` fills with the
                // finished pointer before children are read.
                buildObject(objects[i], nullptr, sceneScope_, *main_, 1, &roots_.emplace_back(), at);
            }
        }
    }
    // Both an empty "objects" array and a missing one end up here. The check applies only to
    // levels.
    if (!failed_ && options_.level && roots_.empty()) {
        setWhere(*main_, "", "", "objects");
        failText("a level with at least one object", "none");
    }
    // Every object of the scene exists by now, so a field can refer to one that stands later in
    // the file. Templates have already run the entries of their own builds.
    if (!failed_) runPending(0);
    if (!failed_) checkRequiredTags();
    if (failed_) return SceneLoadResult::failure(message_);
    auto scene = makeScene();
    // The component types' own checks see the whole level in its scene, before anything wakes up.
    const auto problems = registry_.validate(*scene, options_.level);
    // Only the first problem is reported. The scene is then dropped without endLoading having been
    // called.
    if (!problems.empty()) return SceneLoadResult::failure(main_->label + ": " + engine::describe(problems.front()));
    scene->endLoading();
    return SceneLoadResult::success(std::move(scene));
}

// ---- objects (first pass)

GameObject* Loader::place(std::unique_ptr<GameObject> o, GameObject* parent, std::unique_ptr<GameObject>* rootOut) {
    // Ownership goes to the parent, or for a root into the caller's slot; the returned pointer
    // does not own the object. `rootOut` may be null only when there is a parent.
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

// Builds one object and, through readChildren, everything below it. The object is put in its place
// before most of its keys are read, and component fields are only queued, so references need not
// point backwards in the file.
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
    // Handled before the name and the count, because an instance has its own list of keys and
    // templateForInstance counts all objects of the copy at once.
    if (j.contains("instance")) return buildInstance(j, parent, scope, src, depth, rootOut, at);

    // Without a "name", a template's root takes the template's name and any other object is called
    // "GameObject".
    std::string name = scope.isTemplate() && !parent ? scope.templateName : "GameObject";
    if (j.contains("name")) {
        where_.field = at.field.empty() ? "name" : at.field + ".name";
        if (!readName(j["name"], name)) return nullptr;
    }
    // Counted before it is created, so the limit stops the load without making one object more.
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
    // The pose and the other properties are set before the components are added, the same order as
    // for an instance.
    if (!readId(*o, j, scope) || !readProps(*o, j, "")) return nullptr;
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
    // emplace keeps the first holder of an id and reports the second. Ids are separate for each
    // scope, so the scene and a template may both use "door".
    if (!scope.ids.emplace(id, &o).second) {
        failText(std::string("an id no other object of this ") + (scope.isTemplate() ? "template" : "scene") + " has",
                 quote(id));
        return false;
    }
    return true;
}

// tag, layer, active and the local transform, where present.
bool Loader::readProps(GameObject& o, const json& j, const std::string& prefix) {
    // An absent key leaves its value alone: a new object keeps its default, an instance keeps what
    // it copied from the template. Each value is read into a local first and set only when it is
    // valid.
    if (j.contains("tag")) {
        where_.field = prefix + "tag";
        std::string tag;
        if (!read(j["tag"], tag)) return false;
        if (tag.empty()) {
            failText("a tag", "an empty string");
            return false;
        }
        // When tags_ is unset, any tag that is not empty is accepted. Otherwise the tag must be
        // listed exactly, except for "Untagged", which needs no listing.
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
        // The component is added at once while its fields wait, so the second pass can find it
        // from anywhere in the scope. Passing false marks `body` as a definition, whose "type" key
        // is not a field.
        if (!queueFields(*o.addComponent(*type), c, false, scope, src)) return false;
    }
    where_.component.clear();
    return true;
}

// Applies "enabled" now and leaves the other fields of `body` to the second pass.
bool Loader::queueFields(Component& c, const json& body, bool isOverride, Scope& scope, const Source& src) {
    // Not left for later: the flag refers to no other object, so it can be applied right away.
    if (body.contains("enabled")) {
        where_.component = c.type()->name();
        where_.field = "enabled";
        bool on = true;
        if (!read(body["enabled"], on)) return false;
        c.setEnabled(on);
        where_.component.clear();
    }
    Pending p;
    // The entry holds pointers only. The component, scope, source and JSON body must all stay
    // where they are until runPending gets to it.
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
        // No root slot is needed, as `place` gives the child to `o`. The first child that fails
        // ends the loop.
        if (!buildObject(list[i], &o, scope, src, depth + 1, nullptr, at)) return false;
    }
    return true;
}


// ---- second pass: fields and references

void Loader::runPending(size_t from) {
    // The size is read again on each turn, since an entry can start a template build. If 6 entries
    // are queued and the third starts a build that adds 3, that build runs indexes 6 to 8, cuts
    // the list back to 6, and this loop goes on with the fourth.
    for (size_t i = from; i < pending_.size() && !failed_; ++i) {
        const Pending p = std::move(pending_[i]);  // out of the list: nested template builds grow it
        // Set for each entry, because neighbouring entries can come from different scopes.
        scope_ = p.scope;
        if (p.kind == Pending::Kind::Fields) {
            readFields(p);
        } else {
            // The other kind of entry carries a function and a colour in place of a JSON body.
            setWhere(*p.src, *p.structure, *p.scope, p.component->type()->name(), p.colourField);
            (*p.colourFn)(*p.component, p.colour, *this);
        }
    }
    // Also drops the entries not reached after a failure. Taking the minimum means the list can
    // only shrink here.
    pending_.resize(std::min(pending_.size(), from));
}

void Loader::readFields(const Pending& p) {
    const ComponentType& type = *p.component->type();
    for (auto it = p.body->begin(); it != p.body->end(); ++it) {
        // "enabled" was applied by queueFields, and in a definition "type" only chose the
        // component. In an override "type" is not skipped and has to be a real field.
        if (it.key() == "enabled" || (!p.isOverride && it.key() == "type")) continue;
        setWhere(*p.src, *p.object, *p.scope, type.name(), it.key());
        const ComponentType::Field* f = type.field(it.key());
        if (!f) {
            // Collected only for the message, so that it can list the fields the type does have.
            std::vector<std::string> names;
            for (const auto& known : type.fields()) names.push_back(known.name);
            failText("a field of " + type.name() + (names.empty() ? " (it has none)" : " (" + join(names) + ")"),
                     "an unknown field");
            return;
        }
        // Field readers get the loader itself, and a problem shows in failed_; stopping at once
        // keeps the first error as the one reported.
        f->read(*p.component, it.value(), *this);
        if (failed_) return;
    }
}

// ---- checks after the second pass

void Loader::checkRequiredTags() {
    // One walk gathers the tags of active objects and, for each component type in use, the first
    // object that has it. The required tags are compared afterwards, because the tagged object may
    // come later than the component that needs it.
    std::set<std::string> activeTags;
    std::vector<std::pair<const ComponentType*, std::string>> users;
    std::set<const ComponentType*> seen;
    std::function<void(const GameObject&, bool, const Scope&)> walk = [&](const GameObject& o, bool active,
                                                                          const Scope& s) {
        // An object counts as active only if all its ancestors are too: a tagged child that is
        // switched on under an inactive parent does not satisfy a requirement.
        const bool on = active && o.activeSelf();
        if (on) activeTags.insert(o.tag());
        for (const auto& c : o.components())
            if (c->type() && seen.insert(c->type()).second) users.emplace_back(c->type(), objectLabel(o, s));
        for (const auto& ch : o.children()) walk(*ch, on, s);
    };
    for (const auto& r : roots_)
        if (r) walk(*r, true, sceneScope_);
    // Starting with false keeps template objects from supplying a tag, yet their component types
    // are still recorded and need their tags in the scene.
    for (const auto& [name, t] : templates_)
        if (t.root) walk(*t.root, false, t.scope);
    for (const auto& [type, label] : users) {
        for (const std::string& tag : type->requiredTags()) {
            if (activeTags.count(tag)) continue;
            // The label is that of the first object found with this type, even if several have it.
            setWhere(*main_, label, type->name(), "");
            failText("an active object tagged " + quote(tag), "none");
            return;
        }
    }
}

// Moves the finished objects out of the loader, so it must run last and once: afterwards roots_
// and the `owned` pointers of the templates are empty.
std::unique_ptr<Scene> Loader::makeScene() {
    auto scene = std::make_unique<Scene>(sceneName_);
    scene->setBuildIndex(options_.buildIndex);
    auto& layers = scene->system<LayerTable>();
    // Skipped when the file names a "Default" layer itself, so that the name is not given to two
    // layers.
    if (layerByName("Default") && !layerNames_.count("Default")) layers.setName(0, "Default");
    for (const auto& [name, l] : layerNames_) layers.setName(l, name);
    for (const auto& [a, b, on] : collisions_) layers.setCollision(a, b, on);
    auto& assets = scene->system<SceneAssets>();
    for (const auto& [key, e] : assets_) assets.put(key.first, key.second, e.kind->type, e.value);
    // The scene takes over the template objects; `root` in the entry still points to them but no
    // longer has an owner beside it.
    for (auto& [name, t] : templates_) scene->addTemplate(name, std::move(t.owned));
    // Every object is in the scene before the first one wakes up (endLoading), so that a component
    // finds what it looks for (by tag, by path) in its first call whatever the order of the roots.
    scene->beginLoading();
    for (auto& r : roots_) scene->adopt(std::move(r));
    return scene;
}

}  // namespace loader

using loader::Loader;
namespace fs = std::filesystem;

// Each call has its own Loader. Standard exceptions, from the JSON library or the file system for
// example, become a failure result, so callers have one way to learn of an error.
SceneLoadResult loadSceneText(std::string_view text, const std::string& label, const SceneLoadOptions& options) {
    try {
        Loader loader(options);
        return loader.run(text, label);
    } catch (const std::exception& e) {
        return SceneLoadResult::failure(label + ": the scene could not be loaded: " + e.what());
    }
}

SceneLoadResult loadSceneFile(const fs::path& file, const SceneLoadOptions& options) {
    // The caller's label wins; SceneList uses it to show the path as listed instead of the full
    // file path.
    const std::string label = options.label.empty() ? file.generic_string() : options.label;
    try {
        std::error_code ec;
        const auto st = fs::status(file, ec);
        if (ec || !fs::exists(st)) return SceneLoadResult::failure(label + ": the scene file does not exist");
        if (!fs::is_regular_file(st)) return SceneLoadResult::failure(label + ": the scene path is not a file");
        // The size is checked before reading, so a file that is too large never gets into memory.
        // One of exactly kMaxSceneFileBytes is still accepted.
        const auto bytes = fs::file_size(file, ec);
        if (ec || bytes > kMaxSceneFileBytes)
            return SceneLoadResult::failure(label + ": expected a scene file of at most " +
                                            std::to_string(kMaxSceneFileBytes) + " bytes, found a larger one");
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // An unopened file is caught here, while an empty one goes on to the parser, which reports
        // it as malformed.
        if (!in) return SceneLoadResult::failure(label + ": the scene file cannot be read");
        SceneLoadOptions o = options;
        // Without an asset root, the folder of the scene file is used: "levels/a.json" gives
        // "levels". A bare "a.json" has no parent path, so "." stands for the current folder.
        if (o.assetRoot.empty()) o.assetRoot = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        Loader loader(o);
        return loader.run(text.str(), label);
    } catch (const std::exception& e) {
        return SceneLoadResult::failure(label + ": the scene could not be loaded: " + e.what());
    }
}

}  // namespace engine
