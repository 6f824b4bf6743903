#pragma once
// Paths in scene files name files inside the asset folder and nothing else: no absolute paths, no
// ".." parts, and no link that leads out of the folder.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct AssetPath {
    std::optional<std::filesystem::path> path;  // the file, when allowed
    std::string problem;                        // why not, for the message ("an absolute path")
};

// Resolves `relative` inside `root`. With mustExist the file must exist and be a regular file.
AssetPath resolveAssetPath(const std::filesystem::path& root, const std::string& relative, bool mustExist = true);

}  // namespace engine
