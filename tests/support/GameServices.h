#pragma once
// What a game test needs around its scene: a quiet, empty debug log and event list, saved progress
// kept in memory (never the user's data folder), and a haptics service that records requests.
// A fixture derives from it before its Runtime member, so the services outlive the scene.
#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameEvents.h"

namespace testsupport {

class GameServices {
public:
    GameServices() {
        engine::Log::setSink({});
        engine::Log::clear();
        GameEvents::clear();
        store.openInMemory();
        engine::PreferenceStore::setCurrent(&store);
        engine::Haptics::setCurrent(&haptics);
    }
    ~GameServices() {
        engine::PreferenceStore::setCurrent(nullptr);
        engine::Haptics::setCurrent(nullptr);
    }
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    engine::PreferenceStore store;
    engine::Haptics haptics;
};

}  // namespace testsupport
