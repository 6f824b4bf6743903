// Assets: declared by kind and name, loaded once each (every declared one), found by name.
#include "engine/scene/LoaderState.h"

#include "engine/scene/AssetPath.h"

namespace engine::loader {

// Only records where each definition stands; ensureAsset() does the loading. The entries point
// into src and its JSON document, so both must outlive assets_.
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
            // The key is the pair of kind and name, so two kinds may share a name. assets_ is
            // common to all sources, so a name used in an included file cannot be defined again in
            // the file that includes it.
            auto [it, fresh] = assets_.try_emplace({k.key(), a.key()});
            if (!fresh) {
                failText("a " + k.key() + " name not defined before",
                         quote(a.key()) + " (defined in " + it->second.src->label + ")");
                return;
            }
            it->second.def = &a.value();
            it->second.src = &src;
            it->second.kind = kind;
        }
    }
}

// Each entry is loaded at most once. Later calls share the stored value, and a broken entry gives
// null without a new message, because the failure that broke it is already recorded.
std::shared_ptr<void> Loader::ensureAsset(const std::string& kind, const std::string& name, AssetEntry& e) {
    switch (e.state) {
        case AssetEntry::State::Loaded: return e.value;
        case AssetEntry::State::Broken: return nullptr;
        case AssetEntry::State::Loading:
            failText("an asset that does not depend on itself", quote(kind + " " + name) + " (a cycle)");
            return nullptr;
        case AssetEntry::State::Declared: break;
    }
    // Set before the loader runs: if it asks for this same asset again, directly or through
    // another one, the call ends in the Loading case instead of recursing without end.
    e.state = AssetEntry::State::Loading;
    std::shared_ptr<void> value;
    {
        // Messages from the loader point at the asset's definition; the end of the block puts back
        // the place of the field that asked for it.
        Guard g(*this, Where{e.src, "", "", "assets." + kind + "." + name});
        // A count and not a flag, because assets may load other assets: with A loading B it goes
        // 1, 2, 1, 0. While it is above zero, refTarget() refuses references to objects.
        ++inAsset_;
        value = e.kind->load(name, *e.def, *this);
        --inAsset_;
        if (!failed_ && !value) failText("a " + kind + " definition", describe(*e.def) + " (its loader made nothing)");
    }
    // A value returned by a loader that also reported a failure is dropped here.
    if (failed_) {
        e.state = AssetEntry::State::Broken;
        return nullptr;
    }
    e.state = AssetEntry::State::Loaded;
    e.value = std::move(value);
    return e.value;
}

// A JSON null means "no asset" and is no failure, so a caller has to look at failed() to tell it
// from an error.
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
    // Values travel as shared_ptr<void>, which carries no type, so the kind's registered type is
    // compared with the field's before anything is handed out.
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

}  // namespace engine::loader
