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
// file is started.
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
// and survives a crash of the process or of the device.
//
// A freshly constructed store lives in memory until open() succeeds. Main thread only;
// a forked child must open its own store.
class PreferenceStore : public CurrentService<PreferenceStore> {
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
    int32_t getInt(std::string_view key) const;  // 0 when absent or a float
    float getFloat(std::string_view key) const;  // 0 when absent or an int

    // Return false (and log) when the write could not be committed.
    bool setInt(std::string_view key, int32_t value);
    bool setFloat(std::string_view key, float value);

    // Every stored value, sorted by key.
    std::vector<PreferenceEntry> allEntries() const;

    // current() is the store that the game's static save wrapper uses. Until setCurrent()
    // is given one, it is this process-wide in-memory store (which says so once on stderr),
    // so nothing ever writes to the user's folder by accident.
    static PreferenceStore& processDefault();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
