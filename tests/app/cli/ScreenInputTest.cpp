// The shipped first level's screen played through input-script pointer actions, which land on the
// screen's widgets as a finger's press would: the shop, the pause panel's volume slider, tap-to-start
// and NEXT. Widgets are found by what they call, not by where the level places them.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/HeadlessDriver.h"
#include "app/Level.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/state/GameManager.h"
#include "game/state/SaveLoadManager.h"
#include "game/sound/AudioManager.h"
#include "game/ui/InGameUI.h"
#include "tests/support/GameServices.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

constexpr glm::vec2 kScreen{540.0f, 960.0f};

// A tap: down and up on the same frame, at a pixel.
std::string tap(double t, glm::vec2 p) {
    std::ostringstream s;
    s << R"({"t": )" << t << R"(, "pointer": "down", "x": )" << p.x << R"(, "y": )" << p.y << "},\n"
      << R"({"t": )" << t << R"(, "pointer": "up", "x": )" << p.x << R"(, "y": )" << p.y << "}";
    return s.str();
}
std::string pointer(double t, const char* phase, glm::vec2 p) {
    std::ostringstream s;
    s << R"({"t": )" << t << R"(, "pointer": ")" << phase << R"(", "x": )" << p.x << R"(, "y": )" << p.y << "}";
    return s.str();
}

// The button of `scene` that calls `onClick`.
engine::ui::Button* controlCalling(engine::Scene& scene, const std::string& onClick) {
    engine::ui::Button* found = nullptr;
    scene.visitAll([&](engine::GameObject& o) {
        if (auto* b = o.getComponent<engine::ui::Button>(); b && !found && b->onClick == onClick) found = b;
    });
    return found;
}

// The centre of `object` as the screen lays it out, shown for the measure if it is hidden now.
glm::vec2 centreOf(engine::Scene& scene, engine::GameObject& object) {
    std::vector<engine::GameObject*> hidden;
    for (engine::GameObject* o = &object; o; o = o->parent())
        if (!o->activeSelf()) hidden.push_back(o);
    for (engine::GameObject* o : hidden) o->SetActive(true);
    const std::optional<engine::ui::ScreenRect> r = engine::ui::screenRectOf(scene, kScreen, object);
    for (engine::GameObject* o : hidden) o->SetActive(false);
    EXPECT_TRUE(r) << object.path() << " is not on a canvas";
    return r ? r->centre : glm::vec2(-1.0f);
}

// The shipped level at a build index on a fresh save, after its first frame, driven by scripts.
class ShippedScreen : public ::testing::Test, protected testsupport::GameServices {
protected:
    explicit ShippedScreen() { app::registerComponentTypes(); }
    void open(int index) {
        if (index != 0) SaveLoadManager::SetLastPlayedLevel(index);
        app::Options o;
        o.level = std::to_string(index);
        app::LevelLoad level = app::loadLevel(o, runtime);
        ASSERT_TRUE(level.scene) << level.error;
        runtime.setScene(std::move(level.scene));
        driver.emplace(runtime, 60.0);
        driver->step();
        ASSERT_NE(InGameUI::GetInstance(), nullptr);
    }
    glm::vec2 centreOfControl(const std::string& onClick) {
        engine::ui::Button* b = controlCalling(runtime.scene(), onClick);
        EXPECT_NE(b, nullptr) << "no control calls " << onClick;
        return b ? centreOf(runtime.scene(), b->gameObject()) : glm::vec2(-1.0f);
    }
    // A pixel of the tap-to-start screen that no other widget covers.
    glm::vec2 startPixel() {
        const glm::vec2 p = kScreen * glm::vec2(0.5f, 0.3f);
        const engine::ui::WidgetHit hit = engine::ui::widgetAt(runtime.scene(), kScreen, p);
        EXPECT_TRUE(hit.button && hit.button->onClick == "StartLevel") << "the start screen is under the pixel";
        return p;
    }
    // Plays `actions` (times from now) for `seconds`.
    void play(const std::string& actions, double seconds) {
        auto parsed = app::parseInputScript(json::parse("[" + actions + "]"), "test");
        ASSERT_TRUE(parsed.script) << parsed.error;
        // Script times count from the driver's first frame.
        for (app::InputAction& a : parsed.script->actions) a.t += static_cast<double>(driver->framesRun()) / 60.0;
        driver->setScript(std::move(*parsed.script));
        driver->run(static_cast<int64_t>(seconds * 60.0));
    }
    GameManager::State state() const { return GameManager::GetInstance()->state; }

    engine::Runtime runtime;
    std::optional<app::HeadlessDriver> driver;
};

TEST_F(ShippedScreen, AGreyedShopCardTakesThePressAndStartsNothing) {
    open(0);
    InGameUI& ui = *InGameUI::GetInstance();
    ASSERT_EQ(ui.incrementals.size(), 3u);
    for (const auto& card : ui.incrementals) ASSERT_FALSE(card.button->interactable) << "a fresh save greys every card";
    const glm::vec2 rate = centreOf(runtime.scene(), ui.incrementals[0].button->gameObject());

    play(tap(0.1, rate) + "," + tap(0.3, centreOf(runtime.scene(), ui.incrementals[2].button->gameObject())), 1.0);
    EXPECT_EQ(state(), GameManager::State::WaitToTap) << "the press did not fall through to tap-to-start";
    EXPECT_TRUE(ui.tapToStartPanel->activeSelf());
    EXPECT_EQ(SaveLoadManager::GetMoney(), 0);
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(0), 0);

    // With money the same card buys, and still nothing starts.
    play(R"({"t": 0.1, "key": "Space"},)" + tap(0.3, rate), 1.0);
    ASSERT_TRUE(ui.incrementals[0].button->interactable);
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(0), 1);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 10000 - ui.incrementalPrices.at(0));
    EXPECT_EQ(state(), GameManager::State::WaitToTap);

    play(tap(0.1, startPixel()), 0.5);
    EXPECT_EQ(state(), GameManager::State::Playing);
    EXPECT_FALSE(ui.tapToStartPanel->activeSelf());

    // The bars that only show a value (progress, hook tier) take a press and keep their value.
    for (engine::ui::Slider* bar : {ui.progressSlider.get(), ui.slider.get()}) {
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->interactable) << bar->gameObject().path();
        const float before = bar->value();
        const auto r = engine::ui::screenRectOf(runtime.scene(), kScreen, bar->gameObject());
        ASSERT_TRUE(r);
        const glm::vec2 leftEnd(r->centre.x - r->size.x * 0.45f, r->centre.y);
        play(pointer(0.1, "down", leftEnd) + "," + pointer(0.2, "move", leftEnd + glm::vec2(r->size.x * 0.9f, 0.0f)) +
                 "," + pointer(0.3, "up", leftEnd),
             0.5);
        EXPECT_EQ(bar->value(), before) << bar->gameObject().path();
    }
}

TEST_F(ShippedScreen, TheVolumeSliderFollowsADragAndTheVolumeIsSaved) {
    open(0);
    InGameUI& ui = *InGameUI::GetInstance();
    ASSERT_TRUE(ui.volumeSlider);
    EXPECT_EQ(ui.volumeSlider->value(), 1.0f);
    play(tap(0.1, startPixel()) + "," + tap(0.5, centreOfControl("PauseGame")), 1.0);
    ASSERT_EQ(state(), GameManager::State::Stop);
    ASSERT_TRUE(ui.pausePanel->activeSelf());

    const auto bar = engine::ui::screenRectOf(runtime.scene(), kScreen, ui.volumeSlider->gameObject());
    ASSERT_TRUE(bar);
    const float left = bar->centre.x - bar->size.x * 0.5f, y = bar->centre.y;
    const auto at = [&](float t) { return glm::vec2(left + bar->size.x * t, y); };
    play(pointer(0.1, "down", at(0.9f)) + "," + pointer(0.2, "move", at(0.5f)) + "," + pointer(0.3, "move", at(0.25f)) +
             "," + pointer(0.4, "up", at(0.25f)),
         0.6);
    EXPECT_NEAR(ui.volumeSlider->value(), 0.25f, 1e-4f);
    EXPECT_NEAR(SaveLoadManager::getSoundVolume(), 0.25f, 1e-4f) << "HandleVolume saved the dragged value";
    EXPECT_EQ(ui.soundIcon->sprite, ui.soundOnSprite);
    EXPECT_FALSE(runtime.input().pointerHeld) << "the drag never reached the game's pointer";

    play(pointer(0.1, "down", at(0.5f)) + "," + pointer(0.2, "move", at(-0.5f)) + "," + pointer(0.3, "up", at(-0.5f)),
         0.5);
    EXPECT_EQ(ui.volumeSlider->value(), 0.0f);
    EXPECT_EQ(SaveLoadManager::getSoundVolume(), 0.0f);
    EXPECT_EQ(ui.soundIcon->sprite, ui.soundOffSprite);
    EXPECT_EQ(state(), GameManager::State::Stop);

    play(tap(0.1, centreOfControl("ResumeGame")), 0.5);
    EXPECT_EQ(state(), GameManager::State::Playing);
}

// The level data binds the volume slider to the sound registry's ChangeVolume: a drag saves the volume
// (HandleVolume, the interface's own listener) and the registry's sources follow it.
TEST_F(ShippedScreen, TheSoundRegistryFollowsTheDraggedVolume) {
    open(0);
    InGameUI& ui = *InGameUI::GetInstance();
    AudioManager* sounds = nullptr;
    runtime.scene().visitAll([&](engine::GameObject& o) {
        if (!sounds) sounds = o.getComponent<AudioManager>();
    });
    ASSERT_NE(sounds, nullptr) << "the level holds its sound registry";
    ASSERT_EQ(ui.volumeSlider->target.get(), sounds);
    EXPECT_EQ(ui.volumeSlider->onValueChanged, "ChangeVolume");
    ASSERT_FALSE(sounds->sounds.empty());
    for (const Sound& s : sounds->sounds) ASSERT_NE(s.source, nullptr) << s.name;

    play(tap(0.1, startPixel()) + "," + tap(0.5, centreOfControl("PauseGame")), 1.0);
    const auto bar = engine::ui::screenRectOf(runtime.scene(), kScreen, ui.volumeSlider->gameObject());
    ASSERT_TRUE(bar);
    const auto at = [&](float t) { return glm::vec2(bar->centre.x + bar->size.x * (t - 0.5f), bar->centre.y); };
    play(pointer(0.1, "down", at(0.9f)) + "," + pointer(0.2, "move", at(0.4f)) + "," + pointer(0.3, "up", at(0.4f)),
         0.5);
    EXPECT_NEAR(SaveLoadManager::getSoundVolume(), 0.4f, 1e-4f);
    for (const Sound& s : sounds->sounds)
        EXPECT_NEAR(s.source->volume(), s.volume * 0.4f, 1e-4f) << s.name << " follows the saved volume";
}

// An input script's call of a screen control is a press of that control: a greyed card buys nothing.
TEST_F(ShippedScreen, ACallOfAControlIsAPressOfIt) {
    open(0);
    play(R"js({"t": 0.1, "call": "InGameUI.BuyIncremental(0)"})js", 0.5);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 0) << "no money below 0";
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(0), 0);
    bool said = false;
    for (const std::string& line : engine::Log::lines())
        said = said || line ==
                           "input: InGameUI.BuyIncremental(0) was not called: its control "
                           "'" +
                               controlCalling(runtime.scene(), "BuyIncremental(0)")->gameObject().path() +
                               "' cannot be pressed now (not interactable)";
    EXPECT_TRUE(said) << testing::PrintToString(engine::Log::lines());

    play(R"js({"t": 0.1, "key": "Space"}, {"t": 0.2, "call": "InGameUI.BuyIncremental(0)"},
              {"t": 0.3, "call": "InGameUI.StartLevel"}, {"t": 0.4, "call": "InGameUI.BuyIncremental(1)"})js",
         0.6);
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(0), 1);
    EXPECT_EQ(state(), GameManager::State::Playing);
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(1), 0) << "the shop is hidden once the level runs";
}

}  // namespace

namespace {

// Where a finger taps on the shipped level at `index`: a pixel of its tap-to-start screen and the centre
// of its NEXT control, as laid out after the first frame.
struct Taps {
    glm::vec2 start, next;
};
Taps tapsOf(int index) {
    testsupport::GameServices services;
    app::registerComponentTypes();
    engine::Runtime runtime;
    if (index != 0) SaveLoadManager::SetLastPlayedLevel(index);
    app::Options o;
    o.level = std::to_string(index);
    app::LevelLoad level = app::loadLevel(o, runtime);
    EXPECT_TRUE(level.scene) << level.error;
    if (!level.scene) return {};
    runtime.setScene(std::move(level.scene));
    runtime.frame(1.0 / 60.0);
    Taps taps;
    taps.start = kScreen * glm::vec2(0.5f, 0.3f);
    const engine::ui::WidgetHit hit = engine::ui::widgetAt(runtime.scene(), kScreen, taps.start);
    EXPECT_TRUE(hit.button && hit.button->onClick == "StartLevel");
    engine::ui::Button* next = controlCalling(runtime.scene(), "LoadNextLevel");
    EXPECT_NE(next, nullptr);
    if (next) taps.next = centreOf(runtime.scene(), next->gameObject());
    return taps;
}

// The report's events of `kind`; for "prize", the saved prize only (a cube's burst that raises the
// prize is a "prize" event too).
std::vector<json> eventsOf(const json& report, const std::string& kind) {
    std::vector<json> out;
    for (const json& e : report["events"])
        if (e["kind"] == kind && (kind != "prize" || e["data"].contains("saved"))) out.push_back(e);
    return out;
}

class PointerTapsPlay : public ::testing::Test {
protected:
    // Runs the program's --input path on a fresh data folder of its own and returns the report.
    json run(int index, const std::string& actions, double seconds) {
        testsupport::TempDir data;
        const auto script = data.path() / "taps.json";
        std::ofstream(script) << "[" << actions << "]";
        app::Options o;
        o.headless = true;
        o.level = std::to_string(index);
        o.seconds = seconds;
        o.dataDir = (data.path() / "save").string();
        o.inputScript = script.string();
        std::ostringstream out, err;
        EXPECT_EQ(app::runApp(o, out, err), 0) << err.str();
        return json::parse(out.str());
    }
};

// A finger's taps alone, no call and no bot: tap-to-start, the level played to its win with no
// steering, and NEXT once the prize is saved.
TEST_F(PointerTapsPlay, TapsAlonePlayALevelFromTapToStartToNext) {
    constexpr int kLevel = 0;
    const Taps taps = tapsOf(kLevel);
    const json first = run(kLevel, tap(0.5, taps.start), 300.0);
    ASSERT_EQ(first["singletons"]["GameManager"]["state"], "Win");
    const double won = eventsOf(first, "win").at(0)["time"].get<double>();
    ASSERT_EQ(eventsOf(first, "prize").size(), 1u);
    EXPECT_TRUE(eventsOf(first, "levelLoad").empty()) << "nothing pressed NEXT";

    // The same run, and NEXT tapped 2.5 s after the win (game and real time agree at time scale 1).
    const json r = run(kLevel, tap(0.5, taps.start) + "," + tap(won + 2.5, taps.next), won + 4.0);
    const auto prize = eventsOf(r, "prize");
    const auto loads = eventsOf(r, "levelLoad");
    ASSERT_EQ(prize.size(), 1u);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["data"]["from"], kLevel);
    EXPECT_EQ(loads[0]["data"]["to"], kLevel + 1);
    EXPECT_EQ(r["scene"]["buildIndex"], kLevel + 1);
    EXPECT_EQ(r["singletons"]["GameManager"]["state"], "WaitToTap") << "the next level waits for its tap";
    EXPECT_EQ(r["preferences"]["money"], prize[0]["data"]["saved"]);
    EXPECT_GT(prize[0]["data"]["saved"].get<int>(), 0);
    EXPECT_EQ(r["preferences"]["lastPlayedLevel"], kLevel + 1);
    EXPECT_EQ(r["preferences"]["fakeLevel"], 2);
}

}  // namespace
