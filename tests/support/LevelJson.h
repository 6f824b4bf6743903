#pragma once
// A shipped level as one JSON document that a test may change and load as text: the layers, tags,
// assets and templates of the files it includes (and theirs) are written into it, and its "include"
// goes. Paths name objects the way the loaded scene does ("Rig/Runner/Thrower").
#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

namespace detail {

inline nlohmann::json readJson(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    return nlohmann::json::parse(in);
}

// Adds what `doc` and its includes declare to `out`, included files first (as the loader reads them).
inline void mergeDeclarations(const std::string& assetDir, const nlohmann::json& doc, nlohmann::json& out,
                              std::set<std::string>& seen) {
    const auto list = [&](const nlohmann::json& j, const char* key) {
        return j.contains(key) ? j[key] : nlohmann::json::array();
    };
    const auto map = [&](const nlohmann::json& j, const char* key) {
        return j.contains(key) ? j[key] : nlohmann::json::object();
    };
    for (const auto& inc : list(doc, "include")) {
        const std::string rel = inc.get<std::string>();
        if (!seen.insert(rel).second) continue;
        mergeDeclarations(assetDir, readJson(assetDir + "/" + rel), out, seen);
    }
    const nlohmann::json layers = map(doc, "layers");
    const nlohmann::json names = map(layers, "names");
    for (const auto& [name, n] : names.items()) out["layers"]["names"][name] = n;
    for (const auto& c : list(layers, "collisions")) out["layers"]["collisions"].push_back(c);
    if (!out.contains("tags")) out["tags"] = nlohmann::json::array();
    for (const auto& t : list(doc, "tags"))
        if (std::find(out["tags"].begin(), out["tags"].end(), t) == out["tags"].end()) out["tags"].push_back(t);
    const nlohmann::json assets = map(doc, "assets");
    for (const auto& [kind, defs] : assets.items())
        for (const auto& [name, def] : defs.items()) out["assets"][kind][name] = def;
    const nlohmann::json templates = map(doc, "templates");
    for (const auto& [name, tree] : templates.items()) out["templates"][name] = tree;
}

}  // namespace detail

// `rel` is relative to `assetDir` ("levels/level1.json").
inline nlohmann::json inlinedLevel(const std::string& assetDir, const std::string& rel) {
    const nlohmann::json doc = detail::readJson(assetDir + "/" + rel);
    nlohmann::json out = nlohmann::json::object();
    if (doc.contains("name")) out["name"] = doc["name"];
    std::set<std::string> seen;
    detail::mergeDeclarations(assetDir, doc, out, seen);
    out["objects"] = doc.contains("objects") ? doc["objects"] : nlohmann::json::array();
    return out;
}

// A root object of the level by the name it gets in the scene: its own "name", the name its
// instance's overrides give it, or the name of the template it instances.
inline nlohmann::json& rootObject(nlohmann::json& level, const std::string& name) {
    for (auto& o : level["objects"]) {
        std::string n = o.value("name", "");
        if (o.contains("instance")) {
            n = o["instance"].get<std::string>();
            if (o.contains("overrides") && o["overrides"].contains("name")) n = o["overrides"]["name"];
        }
        if (n == name) return o;
    }
    throw std::runtime_error("no root object " + name);
}

// Removes the root object that rootObject would find.
inline void eraseRootObject(nlohmann::json& level, const std::string& name) {
    const nlohmann::json& found = rootObject(level, name);
    auto& objects = level["objects"];
    for (size_t i = 0; i < objects.size(); ++i)
        if (&objects[i] == &found) {
            objects.erase(i);
            return;
        }
}

// An object of a template by its path from the template's root ("Rig/Runner/Thrower"); the first
// part names the template.
inline nlohmann::json& templateObject(nlohmann::json& level, const std::string& path) {
    const size_t slash = path.find('/');
    nlohmann::json* o = &level["templates"].at(path.substr(0, slash));
    size_t from = slash;
    while (from != std::string::npos) {
        const size_t next = path.find('/', from + 1);
        const std::string part = path.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1);
        nlohmann::json* found = nullptr;
        for (auto& c : (*o)["children"])
            if (c.value("name", "") == part) found = &c;
        if (!found) throw std::runtime_error("no object " + path);
        o = found;
        from = next;
    }
    return *o;
}

// The first component of `type` on a level object (written as in the file).
inline nlohmann::json& componentOf(nlohmann::json& object, const std::string& type) {
    for (auto& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}

}  // namespace testsupport
