// The top level of a scene file and of the files it includes: includes, layers and tags.
#include "engine/scene/LoaderState.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/LayerTable.h"

namespace engine::loader {

namespace {

const std::vector<std::string> kMainKeys = {"name", "include", "layers", "tags", "assets", "templates", "objects"};
const std::vector<std::string> kIncludedKeys = {"include", "layers", "tags", "assets", "templates"};

}  // namespace

// Includes are read first, so their layers, tags, assets and templates are known before this
// file's own are added. Only the main file may have "name" and "objects"; the objects are accepted
// here but not read. Every step stops at the first failure.
void Loader::readTop(const Source& src, bool main, int includeDepth) {
    setWhere(src, "", "", "");
    const json& doc = src.doc;
    if (!doc.is_object()) {
        failText("a JSON object at the top", describe(doc));
        return;
    }
    if (!checkKeys(doc, main ? kMainKeys : kIncludedKeys, "")) return;
    if (doc.contains("include")) {
        readIncludes(src, doc["include"], includeDepth);
        if (failed_) return;
        // Reading the includes moved the location to other places, and the "name" step below sets
        // only the field, so the source must be put back.
        setWhere(src, "", "", "");
    }
    if (main && doc.contains("name")) {
        where_.field = "name";
        if (!read(doc["name"], sceneName_)) return;
    }
    if (doc.contains("layers")) readLayers(src, doc["layers"]);
    if (!failed_ && doc.contains("tags")) {
        setWhere(src, "", "", "tags");
        readTags(doc["tags"]);
    }
    if (!failed_ && doc.contains("assets")) declareAssets(src, doc["assets"]);
    if (!failed_ && doc.contains("templates")) declareTemplates(src, doc["templates"]);
}

// Calls readTop() for each listed file, which may come back here for that file's own includes.
// Files are therefore taken in depth first, and each path is read once however often it is listed.
void Loader::readIncludes(const Source& src, const json& list, int includeDepth) {
    setWhere(src, "", "", "include");
    if (!list.is_array()) {
        fail("an array of file paths", list);
        return;
    }
    for (size_t i = 0; i < list.size() && !failed_; ++i) {
        setWhere(src, "", "", "include[" + std::to_string(i) + "]");
        // Tested for each entry, so an empty list is still accepted at the deepest level.
        if (includeDepth >= kMaxIncludeDepth) {
            failText("includes nested at most " + std::to_string(kMaxIncludeDepth) + " deep", "deeper nesting");
            return;
        }
        const auto path = resolvePath(list[i]);
        if (!path) return;
        // The stack holds the files still being read. If B includes C and C includes B, B is still
        // on it and the load fails. If B and C both include D, D has left the stack and is found
        // in included_ below, so it is skipped.
        if (std::find(includeStack_.begin(), includeStack_.end(), *path) != includeStack_.end()) {
            failText("a file that does not include itself", describe(list[i]) + " (an include cycle)");
            return;
        }
        if (included_.count(*path)) continue;  // already read through another include
        // The error_code form reports a failure without throwing, and asking for the size first
        // keeps an oversized file from being read into memory.
        std::error_code ec;
        const auto bytes = fs::file_size(*path, ec);
        if (ec || bytes > kMaxSceneFileBytes) {
            failText("a readable file of at most " + std::to_string(kMaxSceneFileBytes) + " bytes", describe(list[i]));
            return;
        }
        std::ifstream in(*path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            failText("a readable file", describe(list[i]));
            return;
        }
        auto inc = parse(text.str(), list[i].get<std::string>());
        if (!inc) return;
        // Taken before the move. The Source itself stays in place on the heap while nested
        // includes make sources_ grow, so this pointer, and those that assets_ keeps into the
        // document, remain valid.
        const Source* s = inc.get();
        sources_.push_back(std::move(inc));
        // On the stack only while its own content is read; it joins included_ afterwards.
        includeStack_.push_back(*path);
        readTop(*s, false, includeDepth + 1);
        includeStack_.pop_back();
        included_.insert(*path);
    }
}

// Names given by the scene come first. "Default" also means layer 0 unless that layer has another
// name: with {"Ground": 3} it gives 0, with {"Ground": 0} it gives nothing.
std::optional<int32_t> Loader::layerByName(const std::string& name) const {
    auto it = layerNames_.find(name);
    if (it != layerNames_.end()) return it->second;
    if (name == "Default") {
        for (const auto& [n, l] : layerNames_)
            if (l == 0) return std::nullopt;  // the scene named layer 0 otherwise
        return 0;
    }
    return std::nullopt;
}

// Adds to what earlier files declared. Names are handled before collisions, so a collision entry
// may use a name from the same section.
void Loader::readLayers(const Source& src, const json& v) {
    setWhere(src, "", "", "layers");
    if (!v.is_object()) {
        fail("an object with \"names\" and \"collisions\"", v);
        return;
    }
    if (!checkKeys(v, {"names", "collisions"}, "layers.")) return;
    if (v.contains("names")) {
        const json& names = v["names"];
        where_.field = "layers.names";
        if (!names.is_object()) {
            fail("an object of layer name -> layer number", names);
            return;
        }
        for (auto it = names.begin(); it != names.end(); ++it) {
            where_.field = "layers.names." + it.key();
            int32_t n = 0;
            if (!read(it.value(), n)) return;
            if (n < 0 || n >= LayerTable::kLayers) {
                fail("layer number 0 to 31", it.value());
                return;
            }
            if (it.key().empty()) {
                failText("a layer name", "an empty name");
                return;
            }
            auto known = layerNames_.find(it.key());
            // Repeating a name with the same number is fine, so two files may both say {"Ground":
            // 3}; 3 in one and 4 in the other is refused.
            if (known != layerNames_.end() && known->second != n) {
                fail("the number it had before (" + std::to_string(known->second) + ")", it.value());
                return;
            }
            // Keeps the table one to one, so that a number has at most one name. The entry of the
            // name itself is passed over to allow the repeat above.
            for (const auto& [other, l] : layerNames_) {
                if (l == n && other != it.key()) {
                    failText("a layer number no other name has",
                             describe(it.value()) + " (already named " + quote(other) + ")");
                    return;
                }
            }
            layerNames_[it.key()] = n;
        }
    }
    if (v.contains("collisions")) {
        const json& list = v["collisions"];
        where_.field = "layers.collisions";
        if (!list.is_array()) {
            fail("an array of [layer, layer, collide]", list);
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const json& e = list[i];
            where_.field = "layers.collisions[" + std::to_string(i) + "]";
            if (!e.is_array() || e.size() != 3) {
                fail("[layer, layer, true or false]", e);
                return;
            }
            int32_t a = 0, b = 0;
            bool on = true;
            if (!readLayerValue(e[0], a) || !readLayerValue(e[1], b) || !read(e[2], on)) return;
            // Names are turned into numbers here, and the entries are kept in reading order.
            collisions_.emplace_back(a, b, on);
        }
    }
}

// Accepts a layer number or a known name. Everything else, such as -1, 3.0, a number out of range
// or an unknown name, falls through to one message, and `out` stays untouched.
bool Loader::readLayerValue(const json& v, int32_t& out) {
    if (v.is_number_unsigned()) {
        // Compared in 64 bits before narrowing; otherwise 4294967297 would turn into layer 1.
        if (v.get<uint64_t>() < static_cast<uint64_t>(LayerTable::kLayers)) {
            out = static_cast<int32_t>(v.get<uint64_t>());
            return true;
        }
    } else if (v.is_string()) {
        if (auto l = layerByName(v.get<std::string>())) {
            out = *l;
            return true;
        }
    }
    // Number before name in the pair, so that sorting lists the names in layer order. "Default" is
    // added only where layerByName() would accept it without a declaration.
    std::vector<std::pair<int32_t, std::string>> named;
    for (const auto& [n, l] : layerNames_) named.emplace_back(l, n);
    if (!layerNames_.count("Default") && layerByName("Default")) named.emplace_back(0, "Default");
    std::sort(named.begin(), named.end());
    std::vector<std::string> names;
    for (const auto& [l, n] : named) names.push_back(n);
    fail("layer number 0 to 31 or a layer name of this scene (" + join(names) + ")", v);
    return false;
}

void Loader::readTags(const json& v) {
    if (!v.is_array()) {
        fail("an array of tag names", v);
        return;
    }
    // Created even for an empty list, so a scene with "tags": [] differs from one without the key.
    // Further files add to the same set, and duplicates merge.
    if (!tags_) tags_.emplace();
    for (size_t i = 0; i < v.size(); ++i) {
        where_.field = "tags[" + std::to_string(i) + "]";
        if (!v[i].is_string() || v[i].get_ref<const std::string&>().empty()) {
            fail("a tag name", v[i]);
            return;
        }
        tags_->insert(v[i].get<std::string>());
    }
}

}  // namespace engine::loader
