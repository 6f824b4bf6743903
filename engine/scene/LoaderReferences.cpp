// References from fields to objects and components: by path, by id or to a template.
#include "engine/scene/LoaderState.h"

namespace engine::loader {

// A descendant by a path relative to `o` ("Label" or "Body/Label").
GameObject* descendant(GameObject& o, const std::string& path) {
    // Takes one name per round: "Body/Label" finds Body, moves start to 5, then finds Label and
    // stops. A missing child ends the walk with null. After a trailing slash an empty name is
    // looked up as well.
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

// The first part of the path names a root and the rest is followed by descendant(). Inside a
// template only that template's root counts, so its paths cannot reach the scene's objects. Null
// means not found; the caller words the message.
GameObject* Loader::findPath(const Scope& s, const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    GameObject* cur = nullptr;
    if (s.isTemplate()) {
        if (s.root && s.root->name() == first) cur = s.root;
    } else {
        for (const auto& r : roots_)
            if (r && r->name() == first) {
                // When several roots share a name, the first in the list is taken.
                cur = r.get();
                break;
            }
    }
    if (!cur || slash == std::string::npos) return cur;
    return descendant(*cur, path.substr(slash + 1));
}

// Checks the shape of the reference first and looks the object up after that. A null
// `componentName` means the caller wants a plain object, and a "component" key is then refused
// like an unknown one.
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
    // Exactly one way of naming the object is allowed: {"id": "a", "ref": "B"} counts 2 and
    // {"component": "X"} counts 0, and both are refused.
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
    // Paths and ids are looked up in the current scope, or among the scene's own objects when none
    // is set. The "template" form ignores the scope.
    const Scope& s = scope_ ? *scope_ : sceneScope_;
    if (ref.contains("ref")) {
        out = findPath(s, ref["ref"].get<std::string>());
        if (!out)
            failText(expected, describe(ref) + " (no object at that path" +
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
            // Hands out the root without building the template, which lets templates refer to each
            // other; the root may still lack its content at this point.
            out = it->second.root;
        }
    }
    if (componentName && ref.contains("component")) *componentName = ref["component"].get<std::string>();
    return out != nullptr && !failed_;
}

// A JSON null is a valid "no object". Null also comes back after a failure, so only failed() tells
// the two apart.
GameObject* Loader::resolveObject(const json& ref) {
    if (ref.is_null()) return nullptr;
    GameObject* o = nullptr;
    refTarget(ref, std::string("object reference (") + kObjectRefForms + ")", nullptr, o);
    return failed_ ? nullptr : o;
}

// Finds the object as resolveObject() does, then takes the first of its components that fits. An
// object with several fitting components needs "component" to select a later one of another type.
Component* Loader::resolveComponent(const json& ref, const std::string& wanted,
                                    const std::function<bool(const Component*)>& accepts) {
    if (ref.is_null()) return nullptr;
    const std::string expected = "reference to a " + wanted + " component (" + kObjectRefForms +
                                 ", with an optional \"component\": type)";
    GameObject* o = nullptr;
    std::string typeName;
    if (!refTarget(ref, expected, &typeName, o)) return nullptr;
    const ComponentType* type = nullptr;
    // An empty "component" string counts as none given.
    if (!typeName.empty()) {
        type = registry_.find(typeName);
        if (!type) {
            failText(expected, describe(ref) + " (no component type of that name)");
            return nullptr;
        }
    }
    // A named type must match exactly, and accepts() is asked even then, so naming a type that
    // does not fit the field finds nothing.
    for (const auto& c : o->components())
        if ((!type || c->type() == type) && accepts(c.get())) return c.get();
    // Names both types when they differ: "the object has no X that is a Y".
    failText(expected, describe(ref) + " (the object has no " + (type ? type->name() : wanted) +
                           (type && type->name() != wanted ? " that is a " + wanted : std::string()) + ")");
    return nullptr;
}

}  // namespace engine::loader
