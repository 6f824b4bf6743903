/*
 * Reads and writes the saved progress through whichever preference store is current at the call.
 * Plain setters write one key, while the methods that add or subtract read and write inside a
 * batch, which they must commit or the change is lost.
 */
#include "game/state/SaveLoadManager.h"

#include <cstdint>

#include "engine/core/WrapInt.h"
#include "engine/platform/PreferenceStore.h"

namespace {

// These strings are the save format: after a change to one, values stored under the old key are no
// longer read.
constexpr const char* kLastPlayedLevel = "lastPlayedLevel";
constexpr const char* kMoney = "money";
constexpr const char* kFakeLevel = "fakeLevel";
constexpr const char* kHapticState = "hapticState";
constexpr const char* kSoundVolume = "soundVolume";
// Indexed by upgrade id, so id 0 uses "incremental1"; isUpgradeId must admit no id beyond the last
// entry.
constexpr const char* kIncremental[] = {"incremental1", "incremental2", "incremental3"};
constexpr const char* kRateUs = "rateUs";

engine::PreferenceStore& store() { return engine::PreferenceStore::current(); }

int intOr(const char* key, int absent) { return store().hasKey(key) ? store().getInt(key) : absent; }

// Ids are compared as unsigned numbers, so negative ids fall outside 0..2 as well.
bool isUpgradeId(int id) { return static_cast<uint32_t>(id) <= 2u; }

}  // namespace

engine::PreferenceStore::Batch SaveLoadManager::SaveTogether() { return engine::PreferenceStore::Batch(store()); }

int SaveLoadManager::GetLastPlayedLevel() { return intOr(kLastPlayedLevel, 0); }

void SaveLoadManager::SetLastPlayedLevel(int i) { store().setInt(kLastPlayedLevel, i); }

int SaveLoadManager::GetMoney() { return intOr(kMoney, 0); }

void SaveLoadManager::AddMoney(int amount) {
    auto readAndWrite = SaveTogether();
    store().setInt(kMoney, engine::wrapAdd(GetMoney(), amount));
    readAndWrite.commit();
}

// Inside a caller's own SaveTogether batch, as in a purchase, the write waits for that outer
// commit.
void SaveLoadManager::UseMoney(int amount) {
    auto readAndWrite = SaveTogether();
    store().setInt(kMoney, engine::wrapSub(GetMoney(), amount));
    readAndWrite.commit();
}

int SaveLoadManager::GetFakeLevel() { return intOr(kFakeLevel, 1); }

// With nothing stored yet the first call writes 2, since the getter starts at 1.
void SaveLoadManager::IncreaseFakeLevel() {
    auto readAndWrite = SaveTogether();
    store().setInt(kFakeLevel, engine::wrapAdd(GetFakeLevel(), 1));
    readAndWrite.commit();
}

bool SaveLoadManager::GetHapticState() { return !store().hasKey(kHapticState) || store().getInt(kHapticState) == 1; }

void SaveLoadManager::SetHapticState(int i) { store().setInt(kHapticState, i); }

float SaveLoadManager::getSoundVolume() { return store().hasKey(kSoundVolume) ? store().getFloat(kSoundVolume) : 1.0f; }

void SaveLoadManager::SetSoundVolume(float i) { store().setFloat(kSoundVolume, i); }

int SaveLoadManager::GetIncrementalLevel(int id) {
    // The range test has to come before the array access: id 3 returns 0 here instead of indexing
    // past kIncremental.
    if (!isUpgradeId(id)) return 0;
    return store().getInt(kIncremental[id]);
}

void SaveLoadManager::IncreaseIncrementalLevel(int id) {
    if (!isUpgradeId(id)) return;
    auto readAndWrite = SaveTogether();
    store().setInt(kIncremental[id], engine::wrapAdd(GetIncrementalLevel(id), 1));
    readAndWrite.commit();
}

void SaveLoadManager::SetRateUsShowed() { store().setInt(kRateUs, 1); }

bool SaveLoadManager::IsRateUsShowed() { return store().hasKey(kRateUs) && store().getInt(kRateUs) == 1; }
