#include "engine/core/ComponentRegistry.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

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
    c->type_ = this;
    c->phases_ = phases_;
    return c;
}

std::unique_ptr<Component> ComponentType::cloneFrom(const Component& src) const {
    auto c = create();
    for (const auto& f : fields_) f.copy(src, *c);
    c->enabled_ = src.enabled();
    return c;
}

nlohmann::json ComponentType::snapshot(const Component& c) const {
    nlohmann::json o = nlohmann::json::object();
    for (const auto& f : fields_) o[f.name] = f.write(c);
    return o;
}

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

std::string typeLabel(std::type_index type) {
    if (const ComponentType* t = ComponentRegistry::global().find(type)) return t->name();
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && readable) ? readable : type.name();
    std::free(readable);
    const std::string ns = "engine::";
    if (out.rfind(ns, 0) == 0) out = out.substr(ns.size());
    return out;
}

}  // namespace engine
