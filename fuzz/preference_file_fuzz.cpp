// Feeds arbitrary bytes to the preference store as the file it finds in its folder. Whatever the file
// holds, opening must end with a usable file store (the file as found, or a fresh one after the
// damaged file was set aside), never in a crash, a hang, undefined behaviour or a silent fall-back
// to memory; every value must read as a 32-bit integer or a float, and what is written must read back
// after the store is opened again.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/platform/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// A private folder, emptied before every input.
const fs::path& folder() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "hookrun-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

void emptyFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) fs::remove_all(entry.path(), ec);
}

void quiet(const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emptyFolder();
    {
        std::FILE* f = std::fopen((folder() / engine::PreferenceStore::kFileName).c_str(), "wb");
        if (!f) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    {
        engine::PreferenceStore store;
        const engine::PreferenceOpenResult opened = store.open(folder(), quiet);
        if (!opened.ok || store.inMemory()) __builtin_trap();  // the folder is usable: so must the store be
        for (const engine::PreferenceEntry& e : store.allEntries()) {
            if (!store.hasKey(e.key)) __builtin_trap();
            if (e.type == engine::PreferenceType::Int && store.getInt(e.key) != e.intValue) __builtin_trap();
            if (e.type == engine::PreferenceType::Float) {
                const float f = store.getFloat(e.key);
                if (!(f == e.floatValue || (std::isnan(f) && std::isnan(e.floatValue)))) __builtin_trap();
            }
        }
        {
            engine::PreferenceStore::Batch together(store);
            if (!store.setInt("money", store.getInt("money") / 2 + 1)) __builtin_trap();
            if (!store.setInt("incremental1", 3)) __builtin_trap();
            if (!together.commit()) __builtin_trap();
        }
        if (!store.setFloat("soundVolume", 0.5f)) __builtin_trap();
    }
    {
        engine::PreferenceStore store;
        const engine::PreferenceOpenResult opened = store.open(folder(), quiet);
        if (!opened.ok || !opened.damagedPath.empty()) __builtin_trap();  // our own writes are never damaged
        if (store.getInt("incremental1") != 3 || store.getFloat("soundVolume") != 0.5f) __builtin_trap();
    }
    return 0;
}
