/*
 * Resolves a relative asset path to a canonical one below the asset folder, or reports in words
 * why it was refused. Checks on the text run first and the file system is asked afterwards; the
 * path is filled in only on success.
 */
#include "engine/scene/AssetPath.h"

#include <algorithm>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {
// True when `p` is `root` or lies below it (both canonical).
bool inside(const fs::path& root, const fs::path& p) {
    // Compares whole components, so "/assets2" does not count as lying in "/assets".
    auto r = root.begin(), re = root.end();
    auto q = p.begin(), qe = p.end();
    for (; r != re; ++r, ++q) {
        if (r->empty() && std::next(r) == re) break;  // a trailing separator of the root
        if (q == qe || *r != *q) return false;
    }
    return true;
}
}  // namespace

AssetPath resolveAssetPath(const fs::path& root, const std::string& relative, bool mustExist) {
    AssetPath out;
    if (root.empty()) {
        out.problem = "a path, but this scene has no asset folder";
        return out;
    }
    if (relative.empty()) {
        out.problem = "an empty path";
        return out;
    }
    if (relative.find('\0') != std::string::npos) {
        out.problem = "a path with a NUL character";
        return out;
    }
    const fs::path rel(relative);
    // On Windows "C:x" is not absolute yet has a root name, and joining it could replace the base.
    if (rel.is_absolute() || rel.has_root_directory() || rel.has_root_name()) {
        out.problem = "an absolute path";
        return out;
    }
    for (const auto& part : rel) {
        // Matches a full component: "a/../b" is refused, "a..b" passes.
        if (part == "..") {
            out.problem = "a path that leaves the asset folder (\"..\")";
            return out;
        }
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) {
        out.problem = "a path, but the asset folder cannot be read";
        return out;
    }
    // Links in the existing part are resolved before the comparison, while a missing tail is
    // allowed, so paths of files yet to be created work when mustExist is false.
    const fs::path full = fs::weakly_canonical(base / rel, ec);
    if (ec || !inside(base, full)) {
        out.problem = "a path through a link that leads out of the asset folder";
        return out;
    }
    if (mustExist) {
        const auto st = fs::status(full, ec);
        if (ec || !fs::exists(st)) {
            out.problem = "a file that does not exist";
            return out;
        }
        if (!fs::is_regular_file(st)) {
            out.problem = "a path that is not a regular file";
            return out;
        }
    }
    out.path = full;
    return out;
}

}  // namespace engine
