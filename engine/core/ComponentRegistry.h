#pragma once
// One field registry per component type: it drives scene loading, validation, cloning and the report
// snapshot, so a field that a level can set is declared exactly once.
//
//   ComponentRegistry::global().add<Door>("Door")
//       .field("doorMode", &Door::doorMode)
//       .field("number", &Door::number)
//       .method("hookHit", &Door::hookHit);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"

namespace engine {

class Scene;

// A problem that a type's own check finds in loaded level data, beyond the kinds of its fields.
struct ValidationProblem {
    std::string object;  // path of the object ("Track/Gate1"); inside a template, from the template's root
    bool inTemplate = false;
    std::string component;  // type name; empty for a check of the scene as a whole
    std::string field;      // empty when the problem concerns the component (or object) as a whole
    std::string message;
};
// `object "Track/Gate1", component Door, field "door": message` (the loader puts the file in front).
std::string describe(const ValidationProblem& p);

class ComponentType {
public:
    struct Field {
        std::string name;
        std::string typeName;  // what a level must give, for messages: "float", "object reference", ...
        std::function<void(Component&, const nlohmann::json&, FieldReader&)> read;
        std::function<nlohmann::json(const Component&)> write;
        std::function<void(const Component& src, Component& dst)> copy;
        std::function<void(Component&, const CloneMap&)> remap;
    };

    const std::string& name() const { return name_; }
    const std::vector<Field>& fields() const { return fields_; }
    const Field* field(const std::string& name) const;
    bool hasMethod(const std::string& name) const { return methods_.count(name) != 0; }
    bool callMethod(Component& c, const std::string& name) const;
    std::vector<std::string> methodNames() const;
    // Types whose one instance per scene the report snapshots.
    bool isSingleton() const { return singleton_; }
    // Tags and templates the type needs from a level, checked before the level starts.
    const std::vector<std::string>& requiredTags() const { return requiredTags_; }
    // The type's checks of one loaded component (see TypeBuilder::validate); appends what they find.
    void validate(const Component& c, std::vector<ValidationProblem>& out) const;

    std::unique_ptr<Component> create() const;
    // A new component of this type with the registered fields copied (runtime state starts fresh).
    std::unique_ptr<Component> cloneFrom(const Component& src) const;
    nlohmann::json snapshot(const Component& c) const;

private:
    template <class T>
    friend class TypeBuilder;
    friend class ComponentRegistry;
    std::string name_;
    std::function<std::unique_ptr<Component>()> factory_;
    uint32_t phases_ = 0;
    std::vector<Field> fields_;
    std::map<std::string, std::function<void(Component&)>> methods_;
    std::vector<std::string> requiredTags_;
    std::vector<std::function<std::vector<std::pair<std::string, std::string>>(const Component&)>> validators_;
    bool singleton_ = false;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : type_(t) {}

    template <class M>
    TypeBuilder& field(const std::string& name, M T::*member) {
        return fieldAt(name, [member](T& c) -> M& { return c.*member; });
    }

    // A field that lives in a member of the component (a struct that groups fields, such as one
    // hook's state), registered under a name of its own: `.field("armR", &Two::right, &Hook::arm)`.
    template <class S, class M>
    TypeBuilder& field(const std::string& name, S T::*outer, M S::*inner) {
        return fieldAt(name, [outer, inner](T& c) -> M& { return (c.*outer).*inner; });
    }

    // A field reached through `at`, which returns a reference into the component it is given; the
    // same storage must come back for the same component every time.
    template <class At>
    TypeBuilder& fieldAt(const std::string& name, At at) {
        using M = std::remove_reference_t<std::invoke_result_t<At&, T&>>;
        static_assert(!std::is_const_v<M>, "a registered field must be writable");
        // Reading through a const component goes through the same accessor: it only locates storage.
        auto get = [at](const Component& c) -> const M& { return at(const_cast<T&>(static_cast<const T&>(c))); };
        ComponentType::Field f;
        f.name = name;
        f.typeName = FieldCodec<M>::typeName();
        f.read = [at](Component& c, const nlohmann::json& j, FieldReader& r) {
            FieldCodec<M>::read(j, at(static_cast<T&>(c)), r);
        };
        f.write = [get](const Component& c) { return FieldCodec<M>::write(get(c)); };
        f.copy = [at, get](const Component& s, Component& d) { at(static_cast<T&>(d)) = get(s); };
        f.remap = [at](Component& c, const CloneMap& m) { FieldCodec<M>::remap(at(static_cast<T&>(c)), m); };
        type_.fields_.push_back(std::move(f));
        return *this;
    }

    // An operation that screen controls, input scripts and delayed calls may call by name.
    TypeBuilder& method(const std::string& name, void (T::*fn)()) {
        type_.methods_[name] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
    TypeBuilder& method(const std::string& name, std::function<void(T&)> fn) {
        type_.methods_[name] = [fn](Component& c) { fn(static_cast<T&>(c)); };
        return *this;
    }
    TypeBuilder& singleton() {
        type_.singleton_ = true;
        return *this;
    }
    TypeBuilder& requiresTag(const std::string& tag) {
        type_.requiredTags_.push_back(tag);
        return *this;
    }
    // A check of a loaded component that its fields' kinds cannot express (a list too short for what
    // the code reads, a reference whose object lacks what the code calls). `check` returns
    // (field, message) pairs; an empty field means the component as a whole.
    TypeBuilder& validate(std::function<std::vector<std::pair<std::string, std::string>>(const T&)> check) {
        type_.validators_.push_back(
            [check = std::move(check)](const Component& c) { return check(static_cast<const T&>(c)); });
        return *this;
    }

private:
    ComponentType& type_;
};

class ComponentRegistry {
public:
    static ComponentRegistry& global();

    template <class T>
    TypeBuilder<T> add(const std::string& name) {
        auto& t = types_[name];
        if (!t) t = std::make_unique<ComponentType>();
        t->name_ = name;
        t->factory_ = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        t->phases_ = phasesOf<T>();
        t->fields_.clear();
        t->validators_.clear();
        byTypeId_[std::type_index(typeid(T))] = t.get();
        return TypeBuilder<T>(*t);
    }

    const ComponentType* find(const std::string& name) const;
    const ComponentType* find(std::type_index id) const;
    template <class T>
    const ComponentType* typeOf() const {
        return find(std::type_index(typeid(T)));
    }
    std::vector<std::string> names() const;

    // A check of a whole loaded scene that no single component can make (an object tagged "door" with
    // no gate above it). Registering a check under a name again replaces it.
    using SceneCheck = std::function<void(const Scene&, std::vector<ValidationProblem>&)>;
    void addSceneCheck(const std::string& name, SceneCheck check) { sceneChecks_[name] = std::move(check); }
    // A check that only a level (a scene the game plays from its start to its end) must pass: that it
    // holds the state machine, the final wall, the sound registry. Scenes that are not levels (test
    // fixtures, pieces of levels) skip them.
    void addLevelCheck(const std::string& name, SceneCheck check) { levelChecks_[name] = std::move(check); }
    // Runs the checks of every registered component type on the scene's objects and templates, then
    // every scene check, and, for a level, every level check. Every scene also holds at most one
    // component of each singleton type among its objects. Empty when the scene holds what the code
    // needs. Meant for the scene loader, after the fields are read and before anything wakes up.
    std::vector<ValidationProblem> validate(const Scene& scene, bool level = false) const;

private:
    std::map<std::string, SceneCheck> sceneChecks_;
    std::map<std::string, SceneCheck> levelChecks_;
    std::map<std::string, std::unique_ptr<ComponentType>> types_;
    std::unordered_map<std::type_index, ComponentType*> byTypeId_;
};

}  // namespace engine

// ---- references to objects and components (need the complete GameObject)
#include "engine/core/GameObject.h"

namespace engine {

template <>
struct FieldCodec<Ref<GameObject>> {
    static std::string typeName() { return "object reference"; }
    static void read(const nlohmann::json& j, Ref<GameObject>& v, FieldReader& r) { v.reset(r.resolveObject(j)); }
    static nlohmann::json write(const Ref<GameObject>& v) { return reportObject(v.get()); }
    static void remap(Ref<GameObject>& v, const CloneMap& m) { v.reset(m.remap(v.get())); }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string typeName() { return "component reference"; }
    static void read(const nlohmann::json& j, Ref<T>& v, FieldReader& r) {
        Component* c = r.resolveComponent(j, typeLabel(std::type_index(typeid(T))),
                                          [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
        v.reset(dynamic_cast<T*>(c));
    }
    static nlohmann::json write(const Ref<T>& v) { return reportObject(v ? v->object() : nullptr); }
    static void remap(Ref<T>& v, const CloneMap& m) { v.reset(m.remap(v.get())); }
};

}  // namespace engine
