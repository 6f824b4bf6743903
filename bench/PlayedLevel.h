#pragma once
// A shipped level as a benchmark plays it: the services a headless run has (progress kept in memory,
// nothing read from or written to a data folder), the fixed-step driver and, optionally, the
// steering bot.
#include <optional>
#include <string>

#include "app/App.h"
#include "app/Autoplay.h"
#include "app/HeadlessDriver.h"
#include "app/Level.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/PublisherSdk.h"

namespace benchsupport {

struct PlayedLevel {
    static constexpr double kFps = 60.0;

    engine::PreferenceStore store;
    engine::Haptics haptics;
    engine::PublisherSdk sdk{[](const std::string&) {}};
    engine::Runtime runtime;
    std::optional<app::HeadlessDriver> driver;
    std::optional<app::Autoplay> bot;

    PlayedLevel() {
        engine::PreferenceStore::setCurrent(&store);
        engine::Haptics::setCurrent(&haptics);
        engine::PublisherSdk::setCurrent(&sdk);
    }
    ~PlayedLevel() {
        engine::PublisherSdk::setCurrent(nullptr);
        engine::Haptics::setCurrent(nullptr);
        engine::PreferenceStore::setCurrent(nullptr);
    }
    PlayedLevel(const PlayedLevel&) = delete;
    PlayedLevel& operator=(const PlayedLevel&) = delete;

    // Loads a scene of the scene list (0 unless told) at the given screen size and makes it the saved
    // level, so that the interface keeps it open; with the bot it taps start and steers.
    bool load(bool withBot, int width, int height, std::string& error, int32_t buildIndex = 0) {
        app::registerComponentTypes();
        engine::Log::setSink({});
        runtime.screenWidth = width;
        runtime.screenHeight = height;
        app::Options o;
        o.level = std::to_string(buildIndex);
        store.setInt("lastPlayedLevel", buildIndex);
        app::LevelLoad level = app::loadLevel(o, runtime);
        if (!level.scene) {
            error = level.error;
            return false;
        }
        runtime.setScene(std::move(level.scene));
        driver.emplace(runtime, kFps);
        if (withBot) {
            bot.emplace(kFps);
            driver->setBeforeFrame([this](engine::Runtime& rt, int64_t frame, app::FrameCalls& calls) {
                bot->beforeFrame(rt, frame, calls);
            });
        }
        return true;
    }
};

}  // namespace benchsupport
