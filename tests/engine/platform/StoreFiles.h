#pragma once
// The store's file as a test sees it: its bytes, and a store opened on a folder with what it logs.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"

namespace storetest {

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The page size that an SQLite file's header gives.
inline size_t pageSizeOf(const std::string& bytes) {
    return (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
}

// Opens a store in `folder` and collects what it logs.
struct OpenedStore {
    std::vector<std::string> log;
    engine::PreferenceStore store;
    engine::PreferenceOpenResult result;

    explicit OpenedStore(const std::filesystem::path& folder)
        : result(store.open(folder, [this](const std::string& line) { log.push_back(line); })) {}
};

}  // namespace storetest
