// Templates: declared, built once, copied by instances; overrides of an instance's copy.
#include "engine/scene/LoaderState.h"

namespace engine::loader {

namespace {

// Counts levels with the object itself included: a lone object gives 1, a root whose child has a
// child gives 3. The depth check in templateForInstance relies on this.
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

// "name", "tag" or "position" are not accepted directly on an instance; they go inside
// "overrides".
const std::vector<std::string> kInstanceKeys = {"instance", "overrides", "id", "components", "children", "blocks"};
// The keys of an override that concern the object itself. Any other key there has to be a
// registered component type, and overrideComponents uses this list to tell the two apart.
const std::vector<std::string> kOverrideKeys = {"name",     "tag",      "layer", "active",
                                                "position", "rotation", "scale", "children"};

}  // namespace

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
    // Components are added to the same map later, so remapClone can lead both kinds of reference
    // from the template to the copy.
    map.map[&src] = &dst;
    for (const auto& ch : src.children()) {
        auto copy = std::make_unique<GameObject>();
        // Children are copied in source order, because cloneComponents pairs the two trees by
        // child index.
        cloneInto(*copy, *ch, map);
        dst.addChild(std::move(copy));
    }
}

std::unique_ptr<GameObject> cloneObjects(const GameObject& src, CloneMap& map) {
    auto dst = std::make_unique<GameObject>();
    cloneInto(*dst, src, map);
    return dst;
}

// Walks both trees in step, so `dst` must already have the shape cloneInto gave it. `made`
// collects the copies of the whole subtree for remapClone.
void cloneComponents(const GameObject& src, GameObject& dst, CloneMap& map, std::vector<Component*>& made) {
    for (const auto& c : src.components()) {
        const ComponentType* type = c->type();
        if (!type) continue;  // the loader only makes registered components
        Component* copy = dst.addComponent(*type);
        // Copies the values as they are; anything that refers into the template is translated
        // later by remapClone.
        for (const auto& f : type->fields()) f.copy(*c, *copy);
        copy->setEnabled(c->enabled());
        map.map[c.get()] = copy;
        made.push_back(copy);
    }
    for (size_t i = 0; i < src.childCount(); ++i) cloneComponents(*src.child(i), *dst.child(i), map, made);
}

// Run this only after cloneComponents has covered the whole subtree: a field may refer to a
// component that comes later in the walk, and the map has to hold it by then.
void remapClone(const std::vector<Component*>& made, const CloneMap& map) {
    for (Component* c : made)
        for (const auto& f : c->type()->fields()) f.remap(*c, map);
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
        // try_emplace leaves an existing entry as it was, so for a duplicate `it` is the first
        // definition and the message can name the source that holds it.
        auto [it, fresh] = templates_.try_emplace(t.key());
        if (!fresh) {
            failText("a template name not defined before",
                     quote(t.key()) + " (defined in " + it->second.src->label + ")");
            return;
        }
        // Only a pointer into the parsed document is kept, since building waits for buildTemplate.
        // The source must outlive the entry and its JSON must stay in place.
        it->second.def = &t.value();
        it->second.src = &src;
        // The root object exists from the declaration on. buildObject and buildInstance fill this
        // object when they build the template's root, so the address in `root` and `scope.root`
        // stays the same.
        it->second.owned = std::make_unique<GameObject>(t.key());
        it->second.root = it->second.owned.get();
        it->second.scope.templateName = t.key();
        it->second.scope.root = it->second.root;
    }
}

// ---- templates

TemplateEntry* Loader::buildTemplate(const std::string& name) {
    // Moves an entry from Declared through Building to Built or Broken. Building is set before any
    // object is made, so that an instance leading back to this template is noticed by
    // templateForInstance.
    TemplateEntry& t = templates_.at(name);
    Guard g(*this, Where{t.src, "", "", "templates." + name});
    t.state = TemplateEntry::State::Building;
    // Entries below the mark belong to an outer build and must not run yet. With 5 entries
    // waiting, this build queues from index 5 on, runs only those and cuts the list back to 5.
    const size_t mark = pending_.size();
    const Where at{t.src, "", "", "templates." + name};
    buildObject(*t.def, nullptr, t.scope, *t.src, 1, &t.owned, at);
    if (!failed_) runPending(mark);
    // runPending has already cut the list if it ran; this drops the queued entries when the build
    // failed before that.
    pending_.resize(std::min(pending_.size(), mark));
    if (failed_) {
        t.state = TemplateEntry::State::Broken;
        return nullptr;
    }
    // Measured once the pending work has run. templateForInstance takes these two numbers as the
    // cost of one copy.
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
    // Catches cycles: if A holds an instance of B and B one of A, building A starts B, which asks
    // for A while A is still Building.
    if (t.state == TemplateEntry::State::Building) {
        failText("an instance of a template other than the ones it sits in", quote(name));
        return nullptr;
    }
    if (t.state == TemplateEntry::State::Declared && !buildTemplate(name)) return nullptr;
    if (t.state != TemplateEntry::State::Built) return nullptr;  // broken: already reported
    // The copy's root itself sits at `depth`, hence the - 1: a template of height 3 placed at
    // depth 5 reaches depth 7.
    if (depth + t.height - 1 > kMaxObjectDepth) {
        failText("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep",
                 quote(name) + " (its copy would reach deeper)");
        return nullptr;
    }
    // The full cost is counted before anything is cloned: a template of 4 objects copied 10 times
    // asks for 40.
    if (!countObjects(t.size * copies)) return nullptr;
    return &t;
}

GameObject* Loader::buildInstance(const json& j, GameObject* parent, Scope& scope, const Source& src, int depth,
                                  std::unique_ptr<GameObject>* rootOut, const Where& at) {
    const std::string prefix = at.field.empty() ? "" : at.field + ".";
    where_.field = prefix + "instance";
    std::string name;
    if (!read(j["instance"], name)) return nullptr;
    TemplateEntry* t = templateForInstance(name, depth);
    if (!t) return nullptr;
    // Both choices below are const lvalues, so `ov` is the document's own JSON and not a copy.
    // Pending entries keep pointers into it after this call. The local `empty` has no fields to
    // queue, so no pending entry points at it.
    const json empty = json::object();
    const json& ov = j.contains("overrides") ? j["overrides"] : empty;
    where_.field = prefix + "overrides";
    if (!ov.is_object()) {
        fail("an object of overrides", ov);
        return nullptr;
    }
    // Starts from the name the template's root ended up with, which may differ from the template's
    // name if its definition has a "name".
    std::string newName = t->root->name();
    if (ov.contains("name")) {
        where_.field = prefix + "overrides.name";
        if (!readName(ov["name"], newName)) return nullptr;
    }
    CloneMap map;
    GameObject* o = nullptr;
    // Here the template being built has an instance as its root. Its root object already exists,
    // so the copy is written into it.
    if (isTemplateRoot(parent, scope)) {
        o = scope.root;
        cloneInto(*o, *t->root, map);
    } else {
        o = place(cloneObjects(*t->root, map), parent, rootOut);
    }
    o->setName(newName);
    setWhere(src, *o, scope);
    if (!checkKeys(j, kInstanceKeys, "")) return nullptr;
    // The id belongs to the scope the instance is written in. Ids given inside the template are
    // not added to that scope.
    if (!readId(*o, j, scope)) return nullptr;
    std::vector<Override> overrides;
    if (!overrideProps(*o, ov, "overrides.", overrides)) return nullptr;
    std::vector<Component*> made;
    cloneComponents(*t->root, *o, map, made);
    remapClone(made, map);
    // Only queues the fields; runPending reads them later, so an overriding value is applied on
    // top of the copied and remapped one.
    if (!overrideComponents(overrides, scope, src)) return nullptr;
    setWhere(src, *o, scope);
    // The instance's own additions come after the overrides are matched, so an override cannot
    // select a component or child added here.
    if (j.contains("components") && !readComponents(*o, j["components"], scope, src)) return nullptr;
    if (j.contains("children") && !readChildren(*o, j["children"], scope, src, depth)) return nullptr;
    if (j.contains("blocks") && !expandBlocks(*o, j["blocks"], scope, src, depth)) return nullptr;
    return o;
}

// The object properties of an override (and of its children's overrides), before components exist.
// Collects every overridden object with its override, for overrideComponents.
bool Loader::overrideProps(GameObject& o, const json& ov, const std::string& prefix, std::vector<Override>& out) {
    // Lets checkKeys accept component type names beside the fixed keys.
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
        // The path starts at `o`, so a "children" inside a child's override is relative to that
        // child.
        GameObject* target = descendant(o, it.key());
        if (!target) {
            failText("a path of an object inside the instance", quote(it.key()));
            return false;
        }
        if (!it.value().is_object()) {
            fail("an object of overrides", it.value());
            return false;
        }
        // readProps does not handle "name". For the instance's root buildInstance has read it; for
        // the objects below it is done here.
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
            // checkKeys has let through only object properties and component types, so what
            // remains names a component.
            if (listed(kOverrideKeys, it.key())) continue;
            where_.field = ov.prefix + it.key();
            const ComponentType* type = registry_.find(it.key());
            Component* comp = nullptr;
            for (const auto& c : ov.object->components())
                if (c->type() == type) {
                    // With several components of the same type on one object, the override goes to
                    // the first.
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
            // Passing true makes readFields treat a "type" key as an ordinary field, because the
            // component was chosen by the key above it.
            if (!queueFields(*comp, it.value(), true, scope, src)) return false;
        }
    }
    return true;
}

}  // namespace engine::loader
