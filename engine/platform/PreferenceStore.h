#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/CurrentService.h"
#include "engine/platform/PlatformLog.h"

namespace engine {

enum class PreferenceType { Int, Float };

// "int" or "float".
const char* preferenceTypeName(PreferenceType type);

// One stored value, as listed by PreferenceStore::allEntries().
struct PreferenceEntry {
    std::string key;
    PreferenceType type = PreferenceType::Int;
    int32_t intValue = 0;     // meaningful when type == Int
    float floatValue = 0.0f;  // meaningful when type == Float
};

// {"key": ..., "type": "int" | "float", "value": ...}
void to_json(nlohmann::json& out, const PreferenceEntry& entry);

// What open() did. `ok` is false only when the folder could not be used at all (cannot be
// created, not writable, disk error); the store then keeps values in memory for this run.
// A damaged database file is not a failure: it is moved aside (damagedPath) and a fresh
// file is started. Damaged means: not a database, failing SQLite's checks of the file header,
// the schema and the pages of the table of values, or a table of values laid out otherwise
// than this store makes it. The check reads no value, so its time does not grow with them.
struct [[nodiscard]] PreferenceOpenResult {
    bool ok = true;
    std::string error;                   // why the folder could not be used, when !ok
    std::filesystem::path databasePath;  // the file in use; empty when in memory
    std::filesystem::path damagedPath;   // where a damaged file was moved; empty if none

    explicit operator bool() const { return ok; }
};

// Device preferences: 32-bit integers and floats under string keys, kept in an SQLite
// database. Each key holds one value; storing an int or a float under a key replaces
// whatever was there, whatever its type. Reading a key as the other type gives 0, as an
// absent key does.
//
// Every setter is one committed transaction: when it returns true the value is on disk
// and survives a crash of the process or of the device. Writes that belong together go in a
// Batch: they reach the disk together or not at all.
//
// Two processes may share one folder: each statement waits (up to two seconds) while the other
// holds the write lock, and a Batch takes that lock at its start, so a value read inside a
// batch cannot change under it before the batch writes.
//
// A freshly constructed store lives in memory until open() succeeds. Main thread only;
// a forked child must open its own store.
class PreferenceStore : public CurrentService<PreferenceStore> {
    struct Impl;

public:
    static constexpr const char* kFileName = "preferences.db";

    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens (or creates) `folder`/preferences.db, creating the folder if needed. Problems go
    // to `log` (stderr when empty), which the store keeps for later write errors.
    [[nodiscard]] PreferenceOpenResult open(const std::filesystem::path& folder, LogSink log = {});

    // open(defaultFolder()); without a default folder the store stays in memory and !ok.
    [[nodiscard]] PreferenceOpenResult openDefault(LogSink log = {});

    // Drops the database in use (the file stays) and starts an empty in-memory store.
    void openInMemory(LogSink log = {});

    // $XDG_DATA_HOME/hookrun, else $HOME/.local/share/hookrun; empty when neither is set.
    static std::filesystem::path defaultFolder();

    bool inMemory() const;
    const std::filesystem::path& databasePath() const;

    bool hasKey(std::string_view key) const;
    // 0 when absent or a float. A stored integer beyond 32 bits (never written by this store)
    // reads as the nearest 32-bit value, so a larger stored number never reads as a smaller one.
    int32_t getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;  // 0 when absent or an int

    // Return false (and log) when the write could not be committed.
    bool setInt(std::string_view key, int32_t value);
    bool setFloat(std::string_view key, float value);

    // Every stored value, sorted by key.
    std::vector<PreferenceEntry> allEntries() const;

    // Setters that must land together: from the start of the first live Batch to the end of the
    // last (batches nest), every setter of this store joins one transaction, which the outermost
    // batch commits. A crash before that commit leaves none of those values written, and so does
    // an outermost batch that ends without commit(): its writes are dropped (getters see them
    // until then). A batch that cannot take the write lock logs it, and its setters then commit
    // one by one as usual.
    class Batch {
    public:
        explicit Batch(PreferenceStore& store);
        ~Batch();  // drops the writes unless commit() was called (outermost batch only)
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Ends this batch; the outermost one commits. False (and logged) when what the batch wrote
        // could not be committed; true for an inner batch, whose writes the outer one commits.
        bool commit();

    private:
        std::weak_ptr<Impl> store_;
        uint64_t connection_;
        bool done_ = false;
        bool committed_ = false;
    };

    // current() is the store that the game's static save wrapper uses. Until setCurrent()
    // is given one, it is this process-wide in-memory store (which says so once on stderr),
    // so nothing ever writes to the user's folder by accident.
    static PreferenceStore& processDefault();

private:
    std::shared_ptr<Impl> impl_;  // shared with batches, which must not outlive it unknowingly
};

}  // namespace engine
