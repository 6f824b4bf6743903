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

// Set when the store reported a damaged file, found at start-up or by a later statement.
bool damageReported = false;
void noteDamage(const std::string& line) {
    if (line.find(" is damaged (") != std::string::npos) damageReported = true;
}

// Names the broken promise on stderr, then stops the run as a finding.
void expect(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", promise);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emptyFolder();
    bool batchKept = true;
    {
        std::FILE* f = std::fopen((folder() / engine::PreferenceStore::kFileName).c_str(), "wb");
        if (!f) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    {
        engine::PreferenceStore store;
        const engine::PreferenceOpenResult opened = store.open(folder(), noteDamage);
        expect(opened.ok && !store.inMemory(), "the folder is usable: so must the store be");
        damageReported = false;
        for (const engine::PreferenceEntry& e : store.allEntries()) {
            expect(store.hasKey(e.key), "a listed key is found");
            if (e.type == engine::PreferenceType::Int)
                expect(store.getInt(e.key) == e.intValue, "an int reads as listed");
            if (e.type == engine::PreferenceType::Float) {
                const float f = store.getFloat(e.key);
                expect(f == e.floatValue || (std::isnan(f) && std::isnan(e.floatValue)), "a float reads as listed");
            }
        }
        {
            engine::PreferenceStore::Batch together(store);
            expect(store.setInt("money", store.getInt("money") / 2 + 1), "a write in a batch succeeds");
            expect(store.setInt("incremental1", 3), "a write in a batch succeeds");
            // Damage met inside the batch replaces the file, and the batch's earlier writes with it.
            expect(together.commit() || damageReported, "the batch commits unless it met a damaged file");
        }
        expect(store.setFloat("soundVolume", 0.5f), "a write succeeds");
        expect(!store.inMemory(), "a damaged file is replaced by a fresh file, not by memory");
        // Damage that a statement meets after the start-up check sets the file aside with what it held.
        batchKept = !damageReported;
    }
    {
        engine::PreferenceStore store;
        const engine::PreferenceOpenResult opened = store.open(folder(), quiet);
        expect(opened.ok && opened.damagedPath.empty(), "the store's own file opens again as it is");
        expect(store.getFloat("soundVolume") == 0.5f, "the last write reads back");
        if (batchKept) expect(store.getInt("incremental1") == 3, "what was written reads back");
    }
    return 0;
}
