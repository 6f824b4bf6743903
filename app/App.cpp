#include "app/App.h"

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "app/HeadlessDriver.h"
#include "app/InputScript.h"
#include "app/Level.h"
#include "app/Report.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/PublisherSdk.h"
#include "engine/present/Present.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/render/SceneRender.h"
#include "engine/rig/RigComponents.h"
#include "engine/ui/Widgets.h"
#include "game/GameEvents.h"
#include "game/GameRegistry.h"
#include "game/state/GameManager.h"
#include "game/state/SaveLoadManager.h"
#include "game/ui/InGameUI.h"

namespace app {

namespace {

enum class Mode { Headless, Window, Screenshot };

const char* modeName(Mode m) {
    switch (m) {
        case Mode::Window: return "window";
        case Mode::Screenshot: return "screenshot";
        default: return "headless";
    }
}

// The platform services of one run, current while it lasts.
struct Services {
    engine::PreferenceStore store;
    engine::Haptics haptics;
    engine::PublisherSdk sdk{[](const std::string& line) { engine::Log::debug(line); }};
    // Records every play and stop; a window run also opens the sound device on top.
    engine::AudioDevice audio;

    Services() {
        engine::AudioDevice::setCurrent(&audio);
        engine::PreferenceStore::setCurrent(&store);
        engine::Haptics::setCurrent(&haptics);
        engine::PublisherSdk::setCurrent(&sdk);
    }
    ~Services() {
        engine::PublisherSdk::setCurrent(nullptr);
        engine::Haptics::setCurrent(nullptr);
        engine::PreferenceStore::setCurrent(nullptr);
        engine::AudioDevice::setCurrent(nullptr);
    }
};

// True when a display server is named to open a window on.
bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Opens the saved progress; a folder that cannot be used leaves it in memory for this run.
void openStore(engine::PreferenceStore& store, const std::string& dataDir, std::ostream& err) {
    engine::LogSink toLog = [](const std::string& line) { engine::Log::error(line); };
    const engine::PreferenceOpenResult opened = dataDir.empty() ? store.openDefault(toLog) : store.open(dataDir, toLog);
    if (!opened) err << "hookrun: saved progress is kept in memory for this run: " << opened.error << '\n';
}

}  // namespace

void registerComponentTypes() {
    engine::registerPhysicsComponents();
    engine::registerAudioComponents();
    engine::registerRenderComponents();
    engine::registerAnimComponents();
    engine::registerRigComponents();
    engine::ui::registerUiComponents();
    registerGameComponents();
}

int runApp(const Options& given, std::ostream& out, std::ostream& err, const AppHooks& hooks) {
    Options o = given;
    registerComponentTypes();
    engine::Log::clear();
    GameEvents::clear();

    Mode mode = !o.screenshot.empty() ? Mode::Screenshot : o.headless ? Mode::Headless : Mode::Window;
    InputScript script;
    if (!o.inputScript.empty()) {
        InputScriptResult loaded = loadInputScript(o.inputScript);
        if (!loaded.script) {
            err << "hookrun: " << loaded.error << '\n';
            return 2;
        }
        if (std::string bad = checkCalls(*loaded.script, engine::ComponentRegistry::global(), o.inputScript);
            !bad.empty()) {
            err << "hookrun: " << bad << '\n';
            return 2;
        }
        script = std::move(*loaded.script);
    }

    if (mode == Mode::Window && !displayAvailable()) {
        err << "hookrun: no display found; playing headless\n";
        mode = Mode::Headless;
        o.headless = true;  // and so the headless length and report
    }

    Services services;
    openStore(services.store, o.dataDir, err);

    engine::Runtime runtime;
    runtime.seed = o.seed;
    runtime.screenWidth = o.width;
    runtime.screenHeight = o.height;

    if (hooks.makeScene) {
        runtime.setScene(hooks.makeScene());
    } else {
        LevelLoad level = loadLevel(o, runtime);
        if (!level.scene) {
            err << "hookrun: " << level.error << '\n';
            return 2;
        }
        runtime.setScene(std::move(level.scene));
        // The interface opens the saved level on its first frame; a level of the scene list asked for
        // (by build index, or by its file) becomes the saved level, so that it is the one played.
        if (const int32_t index = runtime.scene().buildIndex(); !o.level.empty() && index >= 0) {
            SaveLoadManager::SetLastPlayedLevel(index);
            err << "hookrun: --level " << o.level << ": the saved level (\"lastPlayedLevel\") is now " << index << '\n';
        }
    }

    HeadlessDriver driver(runtime, o.fps);
    driver.setScript(std::move(script));
    std::optional<Autoplay> bot;
    if (o.autoplay) {
        bot.emplace(o.fps);
        driver.setBeforeFrame(
            [&](engine::Runtime& rt, int64_t frame, FrameCalls& calls) { bot->beforeFrame(rt, frame, calls); });
    }
    // Autoplay ends the run 3 s of game time after the level is won, and not before the level's prize is
    // saved (the level-complete sequence counts it up and saves it about 1.1 s after Win) when the
    // level has an interface to save it. Game time, not frames: at a low frame rate each frame's delta
    // is capped, so a count of frames would end the run before the prize is saved.
    constexpr double kSecondsAfterWin = 3.0;
    std::optional<double> wonAt;  // game time when Win was first seen
    size_t eventsSeen = 0;        // events already looked through for the saved prize
    bool prizeSaved = false;
    auto stopAfter = [&](int64_t) {
        if (!o.autoplay) return false;
        const GameManager* gm = GameManager::GetInstance();
        const double now = runtime.time().time;
        const auto& events = GameEvents::events();
        if (!wonAt) {
            if (!gm || gm->state != GameManager::State::Win) return false;
            wonAt = now;
            eventsSeen = events.size();
        }
        for (; eventsSeen < events.size(); ++eventsSeen) {
            const GameEvents::Event& e = events[eventsSeen];
            prizeSaved = prizeSaved || (e.kind == "prize" && e.data.is_object() && e.data.contains("saved"));
        }
        return now - *wonAt >= kSecondsAfterWin - 1e-9 && (prizeSaved || InGameUI::GetInstance() == nullptr);
    };
    auto stopDriver = [&] { return stopAfter(driver.framesRun()); };

    int64_t framesRun = 0;
    const auto started = std::chrono::steady_clock::now();
    std::optional<int64_t> planned = o.plannedFrames();
    const bool scripted = o.autoplay || !o.inputScript.empty();
    switch (mode) {
        case Mode::Window: {
            engine::WindowOptions window;
            window.width = o.width;
            window.height = o.height;
            window.frames = planned;
            // A scripted run keeps its fixed delta in the window too.
            if (scripted) window.step = [&](double) { driver.step(); };
            window.stop = stopAfter;
            // Ask SDL for a display server only: when none answers it would otherwise fall back to its
            // offscreen driver and play unseen. A driver the user chose is kept.
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            setenv("SDL_VIDEODRIVER", (wayland && *wayland) ? "wayland,x11" : "x11", /*overwrite=*/0);
            // Sound is heard in a window only; without a sound card the game plays on, silently.
            (void)services.audio.openOutput(engine::AudioDriver::System,
                                            [](const std::string& line) { engine::Log::debug(line); });
            const engine::WindowResult shown = engine::runWindowed(runtime, window);
            if (shown.ok) {
                framesRun = shown.frames;
                break;
            }
            err << "hookrun: cannot open a window (" << shown.error << "); playing headless\n";
            mode = Mode::Headless;
            o.headless = true;
            planned = o.plannedFrames();
            runtime.screenWidth = o.width;
            runtime.screenHeight = o.height;
            [[fallthrough]];
        }
        case Mode::Headless:
            runtime.framesDrawn = false;
            driver.run(planned.value_or(0), stopDriver);
            framesRun = driver.framesRun();
            break;
        case Mode::Screenshot: {
            engine::CaptureOptions capture;
            capture.step = [&] { driver.step(); };
            capture.stop = stopAfter;
            std::string error;
            const bool ok = engine::captureFrames(runtime, planned.value_or(1), o.fps, {o.width, o.height},
                                                  o.screenshot, error, capture);
            framesRun = driver.framesRun();
            if (!ok) {
                err << "hookrun: no screenshot: " << error << '\n';
                return 1;
            }
            break;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (const std::optional<std::string> target = o.reportTarget()) {
        RunFacts facts;
        facts.frames = framesRun;
        facts.wallSeconds = wall;
        facts.fps = o.fps;
        facts.seed = o.seed;
        if (!o.level.empty()) facts.level = o.level;
        facts.mode = modeName(mode);
        if (!writeReport(buildReport(facts, runtime, services.store, services.haptics, services.audio), *target, out,
                         err))
            return 1;
    }
    return 0;
}

}  // namespace app
