#pragma once

#include "engine/platform/PreferenceStore.h"

// The game's saved progress: static getters and setters, one or two per key, each going
// straight to the device preference store (engine::PreferenceStore::current()). Nothing is
// cached; every getter reads anew and every setter writes one key at once.
//
// Save format (key: type, value when absent):
//   "lastPlayedLevel" int 0    build index of the level scene to play next
//   "money"           int 0    the player's money
//   "fakeLevel"       int 1    level number shown to the player
//   "hapticState"     int on   1 on, 0 off; anything but 1 reads as off
//   "soundVolume"     float 1  volume factor of every sound
//   "incremental1..3" int 0    levels of upgrades 0 (rate), 1 (range), 2 (power)
//   "rateUs"          int      1 once the rate-us prompt was shown
// "highscore" (float, best depth at a finish) is read and written directly in the store.
//
// Each read-modify-write (AddMoney, UseMoney, IncreaseFakeLevel, IncreaseIncrementalLevel) is
// one batch of the store: a second copy of the game on the same folder cannot write between the
// read and the write, so two prizes added at once both count.
class SaveLoadManager {
public:
    SaveLoadManager() = delete;

    // Saves that belong together (a purchase: money and upgrade level; the next-level step: the
    // shown level and the level to play): every setter called while the returned batch lives
    // reaches the disk with the others at its commit(); after a crash, or when the batch ends
    // without commit(), none of them does.
    [[nodiscard]] static engine::PreferenceStore::Batch SaveTogether();

    static int GetLastPlayedLevel();
    static void SetLastPlayedLevel(int i);

    static int GetMoney();
    static void AddMoney(int amount);  // any amount, negative too; no bound
    static void UseMoney(int amount);  // no floor: the shop's buttons guard purchases

    static int GetFakeLevel();
    static void IncreaseFakeLevel();

    static bool GetHapticState();
    static void SetHapticState(int i);

    static float getSoundVolume();
    static void SetSoundVolume(float i);

    // Upgrade ids: 0 rate, 1 range, 2 power. Other ids read 0 and store nothing.
    static int GetIncrementalLevel(int id);
    static void IncreaseIncrementalLevel(int id);

    static void SetRateUsShowed();
    static bool IsRateUsShowed();
};
