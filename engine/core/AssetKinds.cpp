/*
 * Keeps two maps: loaders by kind, shared by the whole process, and one scene's loaded assets by
 * kind and name. Assets are stored as shared_ptr<void> beside their type_index, which
 * SceneAssets::get compares before casting back.
 */
#include "engine/core/AssetKinds.h"

namespace engine {

AssetKinds& AssetKinds::global() {
    static AssetKinds kinds;
    return kinds;
}

void AssetKinds::addErased(const std::string& kind, std::type_index type, Loader load) {
    // Registering a kind again overwrites its entry in place, so a pointer from find then sees the
    // new loader.
    kinds_.insert_or_assign(kind, Kind{kind, type, std::move(load)});
}

const AssetKinds::Kind* AssetKinds::find(const std::string& kind) const {
    auto it = kinds_.find(kind);
    return it == kinds_.end() ? nullptr : &it->second;
}

std::vector<std::string> AssetKinds::names() const {
    std::vector<std::string> out;
    for (const auto& [n, k] : kinds_) out.push_back(n);
    return out;
}

void SceneAssets::put(const std::string& kind, const std::string& name, std::type_index type,
                      std::shared_ptr<void> asset) {
    assets_.insert_or_assign({kind, name}, Entry{type, std::move(asset)});
}

const SceneAssets::Entry* SceneAssets::entry(const std::string& kind, const std::string& name) const {
    auto it = assets_.find({kind, name});
    return it == assets_.end() ? nullptr : &it->second;
}

}  // namespace engine
