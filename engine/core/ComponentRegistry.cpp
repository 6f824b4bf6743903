/*
 * Looks up registered component types and uses their field, method and check tables to create,
 * clone, snapshot and validate components without knowing the concrete class. Types are found by
 * name or by type_index, both leading to the same ComponentType. Validation walks live objects,
 * then templates, then runs the scene checks, all appending to one list of problems. The helpers
 * at the end turn problems, floats, objects and types into the form used in messages and reports.
 */
#include "engine/core/ComponentRegistry.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/Scene.h"

namespace engine {

ComponentRegistry& ComponentRegistry::global() {
    static ComponentRegistry registry;
    return registry;
}

const ComponentType* ComponentRegistry::find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::find(std::type_index id) const {
    auto it = byTypeId_.find(id);
    return it == byTypeId_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [n, t] : types_) out.push_back(n);
    return out;
}

const ComponentType::Field* ComponentType::field(const std::string& name) const {
    for (const auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

bool ComponentType::callMethod(Component& c, const std::string& name) const {
    auto it = methods_.find(name);
    if (it == methods_.end()) return false;
    it->second(c);
    return true;
}

std::vector<std::string> ComponentType::methodNames() const {
    std::vector<std::string> out;
    for (const auto& [n, f] : methods_) out.push_back(n);
    return out;
}

std::unique_ptr<Component> ComponentType::create() const {
    auto c = factory_();
    // The factory only default-constructs, which leaves phases_ at 0, so the type's link and phase
    // mask are stamped on here.
    c->type_ = this;
    c->phases_ = phases_;
    return c;
}

std::unique_ptr<Component> ComponentType::cloneFrom(const Component& src) const {
    auto c = create();
    // Copied references still point at the source's targets; redirecting them into the clone is
    // the separate remap step of each field.
    for (const auto& f : fields_) f.copy(src, *c);
    c->enabled_ = src.enabled();
    return c;
}

nlohmann::json ComponentType::snapshot(const Component& c) const {
    nlohmann::json o = nlohmann::json::object();
    for (const auto& f : fields_) o[f.name] = f.write(c);
    return o;
}

void ComponentType::validate(const Component& c, std::vector<ValidationProblem>& out) const {
    for (const auto& check : validators_) {
        // The pairs belong to the temporary vector returned by check, so their strings can be
        // moved out.
        for (auto& [field, message] : check(c)) {
            ValidationProblem p;
            p.object = c.gameObject().path();
            p.component = name_;
            p.field = std::move(field);
            p.message = std::move(message);
            out.push_back(std::move(p));
        }
    }
}

std::vector<ValidationProblem> ComponentRegistry::validate(const Scene& scene, bool level) const {
    std::vector<ValidationProblem> out;
    // The first object of the scene that carries each singleton type.
    std::map<const ComponentType*, const GameObject*> singletons;
    const auto checkObject = [&](const GameObject& o, bool inTemplate) {
        for (const auto& c : o.components()) {
            // The dynamic type is looked up, and components of unregistered types are skipped.
            const Component& comp = *c;  // typeid of a plain reference: clang warns on *unique_ptr
            const ComponentType* t = find(std::type_index(typeid(comp)));
            if (!t) continue;
            if (t->isSingleton() && !inTemplate) {
                // try_emplace keeps the first holder, so three instances give two problems, both
                // naming the first object. Two on the same object count as well. Templates neither
                // count nor take the first place.
                auto [first, fresh] = singletons.try_emplace(t, &o);
                if (!fresh)
                    out.push_back({o.path(), false, t->name(), "",
                                   "expected one " + t->name() +
                                       " in the scene (the game keeps a single instance of it), "
                                       "found a second one (the first is on object \"" +
                                       first->second->path() + "\")"});
            }
            // The type's checks know nothing of templates, so the problems appended from this
            // index on are marked afterwards.
            const size_t before = out.size();
            t->validate(*c, out);
            for (size_t i = before; i < out.size(); ++i) out[i].inTemplate = inTemplate;
        }
    };
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(const GameObject&, bool)> walk = [&](const GameObject& o, bool inTemplate) {
        checkObject(o, inTemplate);
        for (const auto& ch : o.children()) walk(*ch, inTemplate);
    };
    for (const auto& root : scene.roots()) walk(*root, false);
    for (const auto& [name, root] : scene.templates()) walk(*root, true);
    for (const auto& [name, check] : sceneChecks_) check(scene, out);
    if (level)
        for (const auto& [name, check] : levelChecks_) check(scene, out);
    return out;
}

// Empty parts are left out: object "Track/Gate1" with component Door and no field gives `object
// "Track/Gate1", component Door: message`, and with no parts the message stands alone.
std::string describe(const ValidationProblem& p) {
    // A problem of the scene as a whole names no object.
    std::vector<std::string> parts;
    if (!p.object.empty())
        parts.push_back(std::string(p.inTemplate ? "template object" : "object") + " \"" + p.object + "\"");
    if (!p.component.empty()) parts.push_back("component " + p.component);
    if (!p.field.empty()) parts.push_back("field \"" + p.field + "\"");
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? ", " : "") + parts[i];
    return s.empty() ? p.message : s + ": " + p.message;
}

// Gives a double that prints briefly yet converts back to the same float, for which nine
// significant digits are enough. 0.1f widened directly is 0.10000000149..., while here it becomes
// 0.100000001. Infinities and NaN pass through unchanged.
double reportFloat(float v) {
    if (!std::isfinite(v)) return static_cast<double>(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return std::strtod(buf, nullptr);
}

nlohmann::json reportObject(const GameObject* o) {
    if (!o) return nullptr;
    return o->path();
}

// Prefers the registered name, then the demangled C++ name, then the raw type name if demangling
// fails.
std::string typeLabel(std::type_index type) {
    if (const ComponentType* t = ComponentRegistry::global().find(type)) return t->name();
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && readable) ? readable : type.name();
    // __cxa_demangle allocates its result with malloc, so it is freed here, after the copy into
    // out; freeing null does nothing.
    std::free(readable);
    const std::string ns = "engine::";
    // Only a leading namespace is cut: engine::Door becomes Door, but one inside template
    // arguments stays.
    if (out.rfind(ns, 0) == 0) out = out.substr(ns.size());
    return out;
}

}  // namespace engine
