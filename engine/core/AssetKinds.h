#pragma once
// Asset kinds: the "assets" section of a scene file is a map kind -> name -> definition, and each
// kind's module registers how a definition becomes an asset:
//
//   AssetKinds::global().add<Material>("material",
//       [](const std::string& name, const nlohmann::json& def, SceneReader& r) { ...return material; });
//
// A field codec then asks FieldReader::resolveAsset(typeid(Material), "material", j) for a named one.
// Every asset a scene declares is loaded (so a broken one is reported even if nothing uses it yet),
// and the loaded scene keeps them in its SceneAssets system for code that looks them up by name.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/SceneReader.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class Scene;

class AssetKinds {
public:
    // Returns null after reporting through the reader, or the asset.
    using Loader =
        std::function<std::shared_ptr<void>(const std::string& name, const nlohmann::json& def, SceneReader& reader)>;
    struct Kind {
        std::string name;
        std::type_index type;
        Loader load;
    };

    static AssetKinds& global();

    // `load` is any callable (name, def, reader) -> std::shared_ptr<T> (or something convertible).
    template <class T, class F>
    void add(const std::string& kind, F load) {
        addErased(kind, std::type_index(typeid(T)),
                  [load](const std::string& name, const nlohmann::json& def, SceneReader& r) -> std::shared_ptr<void> {
                      std::shared_ptr<T> a = load(name, def, r);
                      return a;
                  });
    }
    void addErased(const std::string& kind, std::type_index type, Loader load);
    const Kind* find(const std::string& kind) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Kind> kinds_;
};

// The assets of one loaded scene, by kind and name.
class SceneAssets : public SceneSystem {
public:
    explicit SceneAssets(Scene&) {}

    void put(const std::string& kind, const std::string& name, std::type_index type, std::shared_ptr<void> asset);
    // Null when the scene has no such asset or it is of another type.
    template <class T>
    std::shared_ptr<T> get(const std::string& kind, const std::string& name) const {
        const Entry* e = entry(kind, name);
        if (!e || e->type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(e->asset);
    }
    size_t size() const { return assets_.size(); }

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> asset;
    };
    const Entry* entry(const std::string& kind, const std::string& name) const;
    std::map<std::pair<std::string, std::string>, Entry> assets_;
};

}  // namespace engine
