#pragma once
// A shipped level played through the program's own pieces (scene list, headless driver, autoplay bot)
// on services of the test's own: saved progress in a fresh data folder, a recording audio device and
// haptics. Frames run at 60 per second; the scene is reached through runtime.scene().
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/Autoplay.h"
#include "app/HeadlessDriver.h"
#include "app/Level.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/SceneList.h"
#include "game/GameEvents.h"
#include "game/state/GameManager.h"
#include "tests/support/TempDir.h"

namespace leveltest {

constexpr double kFps = 60.0;

// The scene files of the list, in build-index order ("levels/level1.json", ...).
inline std::vector<std::string> shippedLevelFiles() {
    std::vector<std::string> out;
    engine::SceneListResult list = engine::SceneList::open(HOOKRUN_ASSET_DIR);
    if (!list.ok()) return out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->path(i));
    return out;
}

// The program's own headless run with the bot (hookrun --headless --autoplay --level LEVEL --seconds
// SECONDS --data-dir DATA), and its JSON report.
inline nlohmann::json playReport(const std::string& level, double seconds, const std::filesystem::path& data) {
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.level = level;
    o.seconds = seconds;
    o.dataDir = data.string();
    o.report = (data / "report.json").string();
    std::ostringstream out, err;
    EXPECT_EQ(app::runApp(o, out, err), 0) << err.str();
    std::ifstream in(*o.report);
    return nlohmann::json::parse(in);
}

// The report's events of one kind, in order.
inline std::vector<nlohmann::json> reportEvents(const nlohmann::json& report, const std::string& kind) {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& e : report["events"])
        if (e["kind"] == kind) out.push_back(e);
    return out;
}

class LevelRun {
public:
    LevelRun() {
        engine::Log::setSink({});
        engine::Log::clear();
        GameEvents::clear();
        app::registerComponentTypes();
        EXPECT_TRUE(store.open(data.path()).ok);
        engine::PreferenceStore::setCurrent(&store);
        engine::Haptics::setCurrent(&haptics);
        engine::AudioDevice::setCurrent(&audio);
        driver.setBeforeFrame([this](engine::Runtime& rt, int64_t f, app::FrameCalls& c) {
            if (autoplay) bot.beforeFrame(rt, f, c);
        });
    }
    ~LevelRun() {
        engine::AudioDevice::setCurrent(nullptr);
        engine::Haptics::setCurrent(nullptr);
        engine::PreferenceStore::setCurrent(nullptr);
    }
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    // Opens build index `index` as a player who has reached it: it is the saved level. A test may
    // also set a scene of its own on `runtime`.
    bool open(int index) {
        store.setInt("lastPlayedLevel", index);
        app::Options o;
        o.level = std::to_string(index);
        app::LevelLoad level = app::loadLevel(o, runtime);
        if (!level.scene) {
            ADD_FAILURE() << level.error;
            return false;
        }
        runtime.setScene(std::move(level.scene));
        return true;
    }
    // Runs frames until `done` holds (checked after each frame) or `maxSeconds` of frames have run;
    // true when `done` held.
    bool runUntil(const std::function<bool()>& done, double maxSeconds) {
        bool held = false;
        driver.run(static_cast<int64_t>(maxSeconds * kFps), [&] { return held = done(); });
        return held;
    }
    bool won() const {
        const GameManager* gm = GameManager::GetInstance();
        return gm && gm->state == GameManager::State::Win;
    }
    // Events of one kind recorded so far.
    static std::vector<const GameEvents::Event*> events(const std::string& kind) {
        std::vector<const GameEvents::Event*> out;
        for (const auto& e : GameEvents::events())
            if (e.kind == kind) out.push_back(&e);
        return out;
    }
    // Clips played by the audio device so far, as "object: clip".
    std::vector<std::string> played() const {
        std::vector<std::string> out;
        for (const auto& e : audio.events())
            if (e.kind == engine::AudioEvent::Kind::Play) out.push_back(e.object + ": " + e.clip);
        return out;
    }

    testsupport::TempDir data;
    engine::PreferenceStore store;
    engine::Haptics haptics;
    engine::AudioDevice audio;
    engine::Runtime runtime;
    app::HeadlessDriver driver{runtime, kFps};
    app::Autoplay bot{kFps};
    bool autoplay = true;  // the bot taps start and steers before every frame
};

}  // namespace leveltest
