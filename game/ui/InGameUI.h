#pragma once
// The in-game interface: counters, screens, level flow, the shop and the hook-tier bar.
//
// One per level scene, on the screen canvas (with the canvas's CanvasScaler). It keeps nothing between
// scene loads: everything that lasts goes through SaveLoadManager.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Widgets.h"
#include "game/sound/AudioManager.h"
#include "game/state/GameManager.h"

class InGameUI : public engine::Component {
public:
    // One shop entry's widgets; its index in `incrementals` is the upgrade id (0 rate, 1 range, 2 power).
    struct Incremental {
        engine::Ref<engine::ui::Button> button;         // its object carries an animator with the trigger "pop"
        engine::Ref<engine::GameObject> disabledCover;  // shown while the button is not interactable
        engine::Ref<engine::ui::Text> priceText;        // price of the next level
        engine::Ref<engine::ui::Text> levelText;        // "Level " and the saved level + 1
    };

    // Strength at the bottom of the first tier of the hook-tier bar.
    static constexpr float kTierOneFloor = 12.0f;
    // Upgrade ids, the index of each entry in `incrementals`.
    static constexpr int kRate = 0;
    static constexpr int kRange = 1;
    static constexpr int kPower = 2;
    static constexpr int kUpgradeCount = 3;
    // Shown as the price of an upgrade whose saved level has no price left in `incrementalPrices`.
    static constexpr const char* kNoPriceText = "MAX";

    static InGameUI* GetInstance() { return instance; }
    static void registerType();
    // Problems of the interface's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const InGameUI& ui);
    static std::vector<std::pair<std::string, std::string>> validateScreens(const InGameUI& ui);

    // ---- level data, in declaration order
    engine::Ref<engine::ui::Text> moneyText;
    // Build index of the last level scene; the next level after it is build index 0.
    int32_t levelCountOfGame = 0;
    // Base prize of the level; burst cubes add their money to it.
    int32_t levelEndPrizeMoney = 0;
    engine::Ref<engine::GameObject> levelIndicator;  // hidden when the level ends
    engine::Ref<engine::ui::Text> levelText;         // the saved level number
    engine::Ref<engine::GameObject> pausePanel;
    engine::Ref<engine::GameObject> tapToStartPanel;
    engine::Ref<engine::GameObject> pauseButton;  // hidden when the level ends
    engine::Ref<engine::GameObject> levelCompletePanel;
    engine::Ref<engine::GameObject> confettiRain;
    // The coin: a screen object with an animator (trigger "pop"), an image and a disabled
    // MoneyUIMovement; cloned for every coin, and popped by every coin that lands.
    engine::Ref<engine::GameObject> moneyTemplate;
    engine::Ref<engine::GameObject> happyEmojisHolder;  // its children are the happy emojis
    engine::Ref<engine::ui::Text> prizeMoneyText;       // coins are made at its parent's position
    engine::Ref<engine::GameObject> levelFailPanel;
    engine::Ref<engine::GameObject> sadEmojisHolder;
    // Price of the next purchase by an upgrade's saved level, shared by the three upgrades.
    std::vector<int32_t> incrementalPrices;
    std::vector<Incremental> incrementals;  // exactly three, in id order
    engine::Ref<engine::ui::Image> soundIcon;
    std::string soundOnSprite;
    std::string soundOffSprite;
    engine::Ref<engine::ui::Slider> volumeSlider;      // range 0 to 1
    engine::Ref<engine::ui::Image> hapticHandleImage;  // the handles carry a RectTransform
    engine::Ref<engine::ui::Image> hapticFillImage;
    engine::Ref<engine::ui::Image> notificationHandleImage;
    engine::Ref<engine::ui::Image> notificationFillImage;
    std::string fillToggleOnSprite;
    std::string fillToggleOffSprite;
    std::string handleToggleOnSprite;
    std::string handleToggleOffSprite;
    engine::Ref<engine::Animator> transitionCircleAnim;  // boolean "on": the screen transition
    engine::Ref<engine::ui::Slider> progressSlider;      // its object is hidden when the level ends

    // Upgrade values by saved level: rate (upgrade 0), range (1), power (2). Each holds at least one
    // entry more than `incrementalPrices`.
    std::vector<float> RateList;
    std::vector<float> RangeList;
    std::vector<int32_t> PowerList;

    // Hook-tier bar: icons, the two images that show them, the bar, and the tier thresholds
    // (12 < Hook2 < Hook3 < Hook4). Hook2 and Hook3 are also the throwers' stage thresholds.
    std::string hook1Sprite;
    std::string hook2Sprite;
    std::string hook2Dark;
    std::string hook3Sprite;
    std::string hook3Dark;
    engine::Ref<engine::ui::Image> hook1Image;  // the current tier, bright
    engine::Ref<engine::ui::Image> hook2Image;  // the next tier, dark
    engine::Ref<engine::ui::Slider> slider;     // its object carries an animator with the trigger "pop"
    float Hook2 = 0.0f;
    float Hook3 = 0.0f;
    float Hook4 = 0.0f;

    void Awake() override;
    void Start() override;
    // The developer keys C, F and Space.
    void Update() override;
    void OnDestroy() override;

    // ---- level flow (screen controls)
    void StartLevel();
    void PauseGame();
    void ResumeGame();
    // Every fifth press: time scale 3, and the pause panel goes.
    void IncreaseTimeScale();
    void LevelComp();
    void LoadNextLevel();
    void RestartLevel();
    // The level-complete sequence (entering Win, LevelComp, developer key C).
    engine::Routine LevelComplete();
    // The level-fail screen (developer key F).
    engine::Routine LevelFail();

    // ---- money and shop
    // Adds to the saved money (negative amounts too), shows it and refreshes the shop.
    void AddMoney(int32_t add);
    // Spends the price of the upgrade's next level and raises it (0 rate, 1 range, 2 power).
    void BuyIncremental(int32_t id);
    // The values of the saved upgrade levels into the single thrower, or the two-hook thrower.
    void startIncrementalForce();
    void startIncrementalForce2();
    // One upgrade's value of its saved level into the single thrower, or the two-hook thrower.
    void updateIncrementalForce(int32_t id);
    void updateIncrementalForce2(int32_t id);

    // ---- settings
    void ToggleHaptic();
    void ToggleNotification();

    // Redraws the hook-tier bar for a hook strength (range + power + rate of the active thrower).
    void setPercent(float value);

private:
    friend struct InGameUIInspector;  // read access to the runtime state for tests

    void ClosePausePanel();
    void DisableUIObjs();
    engine::Routine Load();
    engine::Routine Restart();
    // Hides every child of `holder` and shows one drawn at random.
    void showOneEmoji(engine::GameObject* holder);

    engine::Routine GeneratePrizeMoney();
    engine::Routine CreateMoney();
    // Saves the prize of one level-complete sequence that has not saved it yet (none: nothing).
    void savePrize();

    void UpdateIncrementalUI();
    // The price of the next purchase from a saved level; null when the table has none.
    const int32_t* priceAt(int32_t level) const;
    // Sets one stat of a thrower to its value-list entry for the upgrade's saved level (the list's last
    // entry for levels past its end; nothing for an empty list).
    template <class Thrower>
    void pushUpgrade(Thrower& thrower, int32_t id);

    void RescaleCanvas();
    void HandleSoundandHapticStates();
    void HandleVolume();
    // Fill and handle artwork of a toggle for on or off.
    void drawToggle(engine::ui::Image* fill, engine::ui::Image* handle, bool on);
    void drawSoundIcon();
    void showMoney();
    // Loads a build index at the end of the frame, noting why.
    void requestScene(int32_t buildIndex, const char* why);

    static InGameUI* instance;

    // ---- runtime state
    bool hapticIsOn = false;
    engine::Ref<AudioManager> audioManager;
    bool isLoading = false;
    int32_t timescalePressCount = 0;
    // The state that the pause came in on, for the resume to return to.
    bool paused = false;
    GameManager::State stateBeforePause = GameManager::State::Playing;
    // Level-complete sequences whose prize is not saved yet; leaving the level saves them.
    int32_t unsavedPrizes = 0;
};

namespace engine {

// A shop entry in a level file: {"button": {...}, "disabledCover": {...}, "priceText": {...},
// "levelText": {...}}, each a reference; every key optional.
template <>
struct FieldCodec<InGameUI::Incremental> {
    static std::string typeName() {
        return "shop entry (object with button, disabledCover, priceText, levelText references)";
    }
    static void read(const nlohmann::json& j, InGameUI::Incremental& v, FieldReader& r);
    static nlohmann::json write(const InGameUI::Incremental& v);
    static void remap(InGameUI::Incremental& v, const CloneMap& m);
};

}  // namespace engine
