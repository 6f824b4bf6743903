/*
 * Builds a complete interface as a tree of objects, wires its fields, and steps it frame by frame
 * for the tests. A test puts saved values into the store, calls start(), which builds the tree
 * into the runtime's scene and runs one frame, and then acts through the raw pointers in
 * Interface. The scene owns the objects, so those pointers last no longer than the objects do.
 * Because the first frame reads the saved values, the store must be filled before it runs; a test
 * that needs more objects by then calls buildInterface() and frames() itself.
 */
#pragma once
// The level's interface built in code, as a level file would set it: the canvas with its scaler and
// InGameUI, counters, panels, emojis, the coin template and its destination, three shop entries,
// settings widgets and the hook-tier bar; beside it the state machine, a sound registry with the
// button click and, on request, the single thrower. The services of testsupport::GameServices (an
// in-memory preference store, a recording haptics service) and a silent audio device stand in for the
// phone's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AudioDevice.h"
#include "engine/ui/Widgets.h"
#include "game/GameEvents.h"
#include "game/GameRegistry.h"
#include "game/hook/Player.h"
#include "game/sound/AudioManager.h"
#include "game/state/GameManager.h"
#include "game/ui/InGameUI.h"
#include "game/ui/MoneyUIMovement.h"
#include "tests/support/GameServices.h"

// Read access to the interface's runtime state.
struct InGameUIInspector {
    // A reference, not a copy: the readers show the state at the moment of the call, and the
    // inspector must not outlive the interface.
    const InGameUI& ui;
    bool hapticIsOn() const { return ui.hapticIsOn; }
    bool isLoading() const { return ui.isLoading; }
    int32_t timescalePressCount() const { return ui.timescalePressCount; }
    const AudioManager* audioManager() const { return ui.audioManager.get(); }
};

// The same kind of live view for one coin's mover; it must not be used after that coin is
// destroyed.
struct MoneyUIMovementInspector {
    const MoneyUIMovement& m;
    engine::Vec3 firstTarget() const { return m.firstTarget; }
    bool isMovingToTarget() const { return m.isMovingToTarget; }
    bool moneyAdded() const { return m.moneyAdded; }
    const engine::ui::RectTransform* screenRect() const { return m.screenRect.get(); }
};

namespace uitest {

inline void registerAll() {
    // The static initializer runs the registrations once per process, however many fixtures are
    // constructed. The function is inline, so all test files that include this header share the
    // one flag.
    static const bool once = [] {
        engine::registerAnimComponents();
        engine::ui::registerUiComponents();
        registerGameComponents();
        return true;
    }();
    (void)once;
}

// Widgets of one built interface.
struct Interface {
    // The pointers here own nothing. They start null and are filled by buildInterface();
    // destroying an object in a test leaves its pointer dangling.
    engine::GameObject* canvas = nullptr;
    InGameUI* ui = nullptr;
    engine::ui::CanvasScaler* scaler = nullptr;
    GameManager* manager = nullptr;
    AudioManager* audio = nullptr;
    // Stays null when Options::withPlayer is false.
    Player* player = nullptr;
    // The pattern for the flying coins, not one of them; coins() skips it by comparing with this
    // pointer.
    engine::GameObject* coinTemplate = nullptr;
    engine::GameObject* coinTarget = nullptr;
    engine::GameObject* prizeHolder = nullptr;
    engine::Animator* coinPop = nullptr;
    engine::Animator* barPop = nullptr;
    engine::ui::Button* startButton = nullptr;
    // Filled in id order, so the index is the upgrade id, as it is for covers.
    std::vector<engine::ui::Button*> shopButtons;
    std::vector<engine::GameObject*> covers;
};

// What a test may vary about the interface. The value lists are one longer than the prices, since
// level 0 has a value before anything is bought: three prices lead through levels 0 to 3.
struct Options {
    int32_t levelCountOfGame = 2;
    int32_t prize = 100;
    // Indexed by the level already reached and shared by the three upgrades: going from level 1 to
    // 2 costs prices[1] = 200.
    std::vector<int32_t> prices{100, 200, 300};
    std::vector<float> rates{1.0f, 1.5f, 2.0f, 2.5f};
    std::vector<float> ranges{5.0f, 6.0f, 7.0f, 8.0f};
    std::vector<int32_t> powers{10, 12, 14, 16};
    float sliderValue = 1.0f;  // the volume slider's level-data value
    int32_t scatterRange = 0;
    // Goes to the state machine only; a test in this mode adds the two-hook thrower itself.
    bool twoHookMode = false;
    bool withPlayer = true;
    engine::Vec3 prizeAt{0.0f, 2.0f, 0.0f};
    engine::Vec3 coinTargetAt{3.0f, 5.0f, 0.0f};
};

using engine::GameObject;

// Sets the active flag before the object joins its parent, so a hidden panel is never active in
// the tree. The parent owns the object; the returned pointer is for wiring.
inline GameObject* add(GameObject* parent, const std::string& name, bool active = true) {
    auto o = std::make_unique<GameObject>(name);
    o->SetActive(active);
    return parent->addChild(std::move(o));
}

inline engine::ui::Text* text(GameObject* parent, const std::string& name) {
    return add(parent, name)->addComponent<engine::ui::Text>();
}

// Builds the interface into `scene`; everything wakes up when the trees join it. The first frame
// after this runs the interface's start-up.
inline Interface buildInterface(engine::Scene& scene, const Options& o = {}) {
    Interface it;
    {
        // The state machine, the sounds and the thrower join the scene ahead of the canvas, so
        // they are already there when the interface wakes up.
        auto gm = std::make_unique<GameObject>("GameManager");
        it.manager = gm->addComponent<GameManager>();
        // Set before adopt(), because joining the scene wakes the component up.
        it.manager->TwoHookMode = o.twoHookMode;
        scene.adopt(std::move(gm));
    }
    {
        auto audio = std::make_unique<GameObject>("Audio");
        it.audio = audio->addComponent<AudioManager>();
        Sound click;
        click.name = "buttonClick";
        // The samples are zero-initialized, so the clip is silent. Its name is what clicks() looks
        // for in the device's events, so the two must stay the same.
        click.clip = std::make_shared<engine::AudioClip>("buttonClick", 1, 8000, std::vector<int16_t>(800));
        it.audio->sounds.push_back(click);
        scene.adopt(std::move(audio));
    }
    if (o.withPlayer) {
        auto hand = std::make_unique<GameObject>("Hand");
        it.player = hand->addComponent<Player>();
        it.player->backMachine = true;  // no conveyor in this scene
        scene.adopt(std::move(hand));
    }

    auto root = std::make_unique<GameObject>("Canvas");
    // Stays valid after root is moved into the scene at the end, since the move hands over
    // ownership and leaves the object where it is.
    GameObject* c = root.get();
    it.scaler = c->addComponent<engine::ui::CanvasScaler>();
    InGameUI* ui = c->addComponent<InGameUI>();
    it.ui = ui;
    ui->levelCountOfGame = o.levelCountOfGame;
    ui->levelEndPrizeMoney = o.prize;
    ui->moneyText = text(c, "MoneyText");
    GameObject* indicator = add(c, "LevelIndicator");
    ui->levelIndicator = indicator;
    ui->levelText = text(indicator, "LevelText");
    // Added inactive, like the complete and fail panels and the confetti, so a test can tell that
    // the interface has shown them.
    ui->pausePanel = add(c, "PausePanel", false);
    ui->tapToStartPanel = add(c, "TapToStart");
    it.startButton = ui->tapToStartPanel->addComponent<engine::ui::Button>();
    it.startButton->target = ui;
    // The button finds its operation by this text on the target, so it must match a name InGameUI
    // knows; the level checks report one that does not.
    it.startButton->onClick = "StartLevel";
    ui->pauseButton = add(c, "PauseButton");
    GameObject* complete = add(c, "LevelCompletePanel", false);
    ui->levelCompletePanel = complete;
    it.prizeHolder = add(complete, "Prize");
    it.prizeHolder->setLocalPosition(o.prizeAt);
    ui->prizeMoneyText = text(it.prizeHolder, "PrizeText");
    ui->confettiRain = add(c, "Confetti", false);

    it.coinTarget = add(c, "CoinTarget");
    it.coinTarget->setLocalPosition(o.coinTargetAt);
    it.coinTemplate = add(c, "Coin");
    it.coinPop = it.coinTemplate->addComponent<engine::Animator>();
    it.coinTemplate->addComponent<engine::ui::Image>()->sprite = "coin";
    it.coinTemplate->addComponent<engine::ui::RectTransform>();
    auto* mover = it.coinTemplate->addComponent<MoneyUIMovement>();
    mover->inGameUI = ui;
    mover->targetPosition = it.coinTarget;
    mover->scatterRange = o.scatterRange;
    // Switched off on the template, which is a pattern and must not set off for the target itself.
    mover->setEnabled(false);
    ui->moneyTemplate = it.coinTemplate;

    GameObject* happy = add(c, "HappyEmojis");
    // The emojis start hidden, so one that is active later was shown by the interface.
    for (int i = 0; i < 3; ++i) add(happy, "Happy" + std::to_string(i), false);
    ui->happyEmojisHolder = happy;
    ui->levelFailPanel = add(c, "LevelFailPanel", false);
    GameObject* sad = add(c, "SadEmojis");
    for (int i = 0; i < 2; ++i) add(sad, "Sad" + std::to_string(i), false);
    ui->sadEmojisHolder = sad;

    ui->incrementalPrices = o.prices;
    GameObject* shop = add(c, "Shop");
    // The order carries meaning: entry 0 is rate, 1 is range and 2 is power. The same id goes into
    // the object's name, the button's operation and the position in incrementals.
    for (int id = 0; id < 3; ++id) {
        GameObject* entry = add(shop, "Entry" + std::to_string(id));
        auto* button = entry->addComponent<engine::ui::Button>();
        // Sits on the button's own object, where the purchase test counts the "pop" trigger.
        entry->addComponent<engine::Animator>();
        button->target = ui;
        // The argument is part of the operation's name, giving "BuyIncremental(0)" to
        // "BuyIncremental(2)".
        button->onClick = "BuyIncremental(" + std::to_string(id) + ")";
        InGameUI::Incremental inc;
        inc.button = button;
        // Starts active, whatever the money; the interface's start-up brings it in line with the
        // button.
        inc.disabledCover = add(entry, "Cover");
        inc.priceText = text(entry, "Price");
        inc.levelText = text(entry, "Level");
        ui->incrementals.push_back(inc);
        it.shopButtons.push_back(button);
        it.covers.push_back(inc.disabledCover.get());
    }
    ui->RateList = o.rates;
    ui->RangeList = o.ranges;
    ui->PowerList = o.powers;

    GameObject* settings = add(c, "Settings");
    ui->soundIcon = add(settings, "SoundIcon")->addComponent<engine::ui::Image>();
    ui->soundOnSprite = "soundOn";
    ui->soundOffSprite = "soundOff";
    auto* volume = add(settings, "Volume")->addComponent<engine::ui::Slider>();
    // Puts the level-data value in place without reporting a change, so building the slider does
    // not look like a player moving it.
    volume->setValueWithoutNotify(o.sliderValue);
    ui->volumeSlider = volume;
    // Both toggles have the same parts and differ only in the fields they are wired to.
    for (const char* name : {"Haptic", "Notification"}) {
        GameObject* toggle = add(settings, name);
        GameObject* handle = add(toggle, "Handle");
        // The toggle moves its handle through this component, and the level checks report a
        // notification handle without one.
        handle->addComponent<engine::ui::RectTransform>();
        auto* handleImage = handle->addComponent<engine::ui::Image>();
        auto* fillImage = add(toggle, "Fill")->addComponent<engine::ui::Image>();
        // Compared as std::string, because == on two const char* would compare addresses.
        if (std::string(name) == "Haptic") {
            ui->hapticHandleImage = handleImage;
            ui->hapticFillImage = fillImage;
        } else {
            ui->notificationHandleImage = handleImage;
            ui->notificationFillImage = fillImage;
        }
    }
    ui->fillToggleOnSprite = "fillOn";
    ui->fillToggleOffSprite = "fillOff";
    ui->handleToggleOnSprite = "handleOn";
    ui->handleToggleOffSprite = "handleOff";
    ui->transitionCircleAnim = add(c, "Transition")->addComponent<engine::Animator>();
    ui->progressSlider = add(c, "Progress")->addComponent<engine::ui::Slider>();

    GameObject* bar = add(c, "HookTierBar");
    // Counts the bar's pops: its "pop" trigger shows how often the bar was redrawn.
    it.barPop = bar->addComponent<engine::Animator>();
    ui->slider = bar->addComponent<engine::ui::Slider>();
    ui->hook1Image = add(bar, "Hook1")->addComponent<engine::ui::Image>();
    ui->hook2Image = add(bar, "Hook2")->addComponent<engine::ui::Image>();
    ui->hook1Sprite = "hook1";
    ui->hook2Sprite = "hook2";
    ui->hook2Dark = "hook2dark";
    ui->hook3Sprite = "hook3";
    ui->hook3Dark = "hook3dark";
    ui->Hook2 = 20.0f;
    ui->Hook3 = 30.0f;
    ui->Hook4 = 40.0f;

    // Adopted last, so the interface wakes up with all its fields wired and its children in place.
    it.canvas = scene.adopt(std::move(root));
    return it;
}

// A runtime stepped at 1/60 s with the services of a test's own.
class UiFixture : public ::testing::Test, protected testsupport::GameServices {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    UiFixture() {
        // Component types are registered before the scene exists, and the silent device is made
        // current before anything can play a sound.
        registerAll();
        engine::AudioDevice::setCurrent(&device);
        runtime.screenWidth = 1080;
        runtime.screenHeight = 1920;
        runtime.setScene(std::make_unique<engine::Scene>("ui"));
    }
    // The body of a destructor runs before the members go, so the global pointer is cleared while
    // the device still exists.
    ~UiFixture() override { engine::AudioDevice::setCurrent(nullptr); }

    engine::Scene& scene() { return runtime.scene(); }
    // Runs n frames of dt seconds. At the default step 60 frames make one second; a larger dt
    // covers a long wait in fewer frames.
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runtime.frame(dt);
    }
    // Builds the interface and runs its first frame.
    Interface& start(const Options& o = {}) {
        // Replaces the pointers in `it` but does not clear the scene, so a second call in one test
        // would leave two interfaces side by side.
        it = buildInterface(scene(), o);
        frames(1);
        return it;
    }
    // The key stays down until keyUp() is called; frameWithKey() does both.
    void press(engine::Key k) { runtime.input().keyDown(k); }
    // One frame with a developer key pressed down in it.
    void frameWithKey(engine::Key k) {
        press(k);
        frames(1);
        // Released after the frame, so later frames do not see the key as held.
        runtime.input().keyUp(k);
    }
    // A running total, so a test that checks one action takes the count before and after it.
    int selections() const { return static_cast<int>(haptics.playedCount(engine::HapticType::Selection)); }
    int clicks() const {
        int n = 0;
        // Counts the starts of the click sound; other sounds and other kinds of device events are
        // passed over.
        for (const auto& e : device.events())
            if (e.kind == engine::AudioEvent::Kind::Play && e.clip == "buttonClick") ++n;
        return n;
    }
    std::vector<GameEvents::Event> eventsOf(const std::string& kind) const {
        // Copies the matching events in the order they were recorded, so the result stays valid
        // when later play adds more.
        std::vector<GameEvents::Event> out;
        for (const auto& e : GameEvents::events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    std::vector<MoneyUIMovement*> coins() {
        std::vector<MoneyUIMovement*> out;
        // Searches the scene afresh at each call, so coins that have since been added or destroyed
        // are reflected. Do not keep the pointers across frames in which a coin may go.
        for (MoneyUIMovement* m : scene().findObjectsOfType<MoneyUIMovement>())
            if (m->object() != it.coinTemplate) out.push_back(m);
        return out;
    }
    // Dereferences it.ui, so the interface must have been built first.
    InGameUIInspector inspect() const { return InGameUIInspector{*it.ui}; }

    // Declared before the runtime, so it is destroyed after it: the scene's objects can still
    // refer to the device while they are taken down.
    engine::AudioDevice device;  // records, plays nothing
    engine::Runtime runtime;
    Interface it;
};

}  // namespace uitest
