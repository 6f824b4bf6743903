#include "game/ui/InGameUI.h"

#include <cstdio>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PrefixedFieldReader.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/WrapInt.h"
#include "engine/platform/Haptics.h"
#include "game/GameEvents.h"
#include "game/hook/Player.h"
#include "game/state/GameManager.h"
#include "game/state/SaveLoadManager.h"
#include "game/twohook/TwoHookPlayer.h"
#include "game/ui/MoneyUIMovement.h"

InGameUI* InGameUI::instance = nullptr;

namespace {

// Frame rate asked of the platform on every level's first frame.
constexpr int32_t kTargetFrameRate = 60;
// Time scale of the speed-up control, and how many presses it takes.
constexpr float kFastTimeScale = 3.0f;
constexpr int32_t kPressesPerSpeedUp = 5;
// Scaled seconds before the pause panel closes after a resume.
constexpr float kClosePauseDelay = 0.2f;
// Real seconds of the screen transition before the next level loads; scaled seconds before a restart.
constexpr float kNextLevelDelay = 0.5f;
constexpr float kRestartDelay = 1.0f;
// Scaled seconds before the level-complete or level-fail screen shows.
constexpr float kEndScreenDelay = 0.2f;
// The prize count-up: "0" for this long, then a rise over 1/kCountUpRate seconds, then a last wait.
constexpr float kPrizeHold = 0.7f;
constexpr float kCountUpRate = 5.0f;
constexpr float kPrizeTail = 0.25f;
// One coin per this much prize; after each group of coins a wait of up to kCoinGroupWait seconds.
constexpr int32_t kMoneyPerCoin = 10;
constexpr int32_t kCoinsPerGroup = 5;
constexpr float kCoinGroupWait = 0.025f;
// A slider value below this shows the muted sound icon.
constexpr float kMutedVolume = 0.05f;
// Anchored positions of a toggle's handle.
constexpr glm::vec2 kHandleOn{45.0f, -5.4f};
constexpr glm::vec2 kHandleOff{-45.0f, -5.4f};
constexpr const char* kButtonClick = "buttonClick";

std::string shortNumber(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

void selectionHaptic() { engine::Haptics::current().play(engine::HapticType::Selection); }

void show(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

void setText(engine::ui::Text* t, std::string text) {
    if (t) t->text = std::move(text);
}

// The entry of a value list for a saved level. Levels past the list's end get its last entry: saved
// progress may come from a scene whose tables are longer than this one's.
template <class V>
const V* valueAt(const std::vector<V>& list, int32_t level) {
    if (list.empty()) return nullptr;
    const size_t i = level < 0 ? 0 : static_cast<size_t>(level);
    return &list[i < list.size() ? i : list.size() - 1];
}

// The thrower's upgrade setters write the stat and then recompute the hook stage (which redraws the
// hook-tier bar). A thrower without them gets the stat written, and its stage check if it has one.
template <class T, class V>
void writeStat(T& t, V T::*stat, V v) {
    t.*stat = v;
    if constexpr (requires { t.HookEvoControl(); }) t.HookEvoControl();
}
template <class T>
void setRate(T& t, float v) {
    if constexpr (requires { t.IncrementealRate(v); }) t.IncrementealRate(v);
    else writeStat(t, &T::attackSpeed, v);
}
template <class T>
void setRange(T& t, float v) {
    if constexpr (requires { t.IncrementalRange(v); }) t.IncrementalRange(v);
    else writeStat(t, &T::targetLenght, v);
}
template <class T>
void setPower(T& t, int32_t v) {
    if constexpr (requires { t.IncrementalPower(v); }) t.IncrementalPower(v);
    else writeStat(t, &T::attackPower, v);
}

template <class T>
void readEntryField(const nlohmann::json& value, const std::string& key, T& out, engine::FieldReader& r) {
    engine::PrefixedFieldReader named(r, "shop entry field \"" + key + "\"");
    engine::FieldCodec<T>::read(value, out, named);
}

}  // namespace

namespace engine {

void FieldCodec<InGameUI::Incremental>::read(const nlohmann::json& j, InGameUI::Incremental& v, FieldReader& r) {
    if (!j.is_object()) {
        r.fail(typeName(), j);
        return;
    }
    for (const auto& [key, value] : j.items()) {
        if (key == "button") readEntryField(value, key, v.button, r);
        else if (key == "disabledCover") readEntryField(value, key, v.disabledCover, r);
        else if (key == "priceText") readEntryField(value, key, v.priceText, r);
        else if (key == "levelText") readEntryField(value, key, v.levelText, r);
        else r.fail("shop entry field among \"button\", \"disabledCover\", \"priceText\", \"levelText\"", key);
    }
}

nlohmann::json FieldCodec<InGameUI::Incremental>::write(const InGameUI::Incremental& v) {
    return nlohmann::json{{"button", FieldCodec<Ref<ui::Button>>::write(v.button)},
                          {"disabledCover", FieldCodec<Ref<GameObject>>::write(v.disabledCover)},
                          {"priceText", FieldCodec<Ref<ui::Text>>::write(v.priceText)},
                          {"levelText", FieldCodec<Ref<ui::Text>>::write(v.levelText)}};
}

void FieldCodec<InGameUI::Incremental>::remap(InGameUI::Incremental& v, const CloneMap& m) {
    v.button.reset(m.remap(v.button.get()));
    v.disabledCover.reset(m.remap(v.disabledCover.get()));
    v.priceText.reset(m.remap(v.priceText.get()));
    v.levelText.reset(m.remap(v.levelText.get()));
}

}  // namespace engine

void InGameUI::registerType() {
    auto type = engine::ComponentRegistry::global().add<InGameUI>("InGameUI");
    type.singleton()
        .field("moneyText", &InGameUI::moneyText)
        .field("levelCountOfGame", &InGameUI::levelCountOfGame)
        .field("levelEndPrizeMoney", &InGameUI::levelEndPrizeMoney)
        .field("levelIndicator", &InGameUI::levelIndicator)
        .field("levelText", &InGameUI::levelText)
        .field("pausePanel", &InGameUI::pausePanel)
        .field("tapToStartPanel", &InGameUI::tapToStartPanel)
        .field("pauseButton", &InGameUI::pauseButton)
        .field("levelCompletePanel", &InGameUI::levelCompletePanel)
        .field("confettiRain", &InGameUI::confettiRain)
        .field("moneyTemplate", &InGameUI::moneyTemplate)
        .field("happyEmojisHolder", &InGameUI::happyEmojisHolder)
        .field("prizeMoneyText", &InGameUI::prizeMoneyText)
        .field("levelFailPanel", &InGameUI::levelFailPanel)
        .field("sadEmojisHolder", &InGameUI::sadEmojisHolder)
        .field("incrementalPrices", &InGameUI::incrementalPrices)
        .field("incrementals", &InGameUI::incrementals)
        .field("soundIcon", &InGameUI::soundIcon)
        .field("soundOnSprite", &InGameUI::soundOnSprite)
        .field("soundOffSprite", &InGameUI::soundOffSprite)
        .field("volumeSlider", &InGameUI::volumeSlider)
        .field("hapticHandleImage", &InGameUI::hapticHandleImage)
        .field("hapticFillImage", &InGameUI::hapticFillImage)
        .field("notificationHandleImage", &InGameUI::notificationHandleImage)
        .field("notificationFillImage", &InGameUI::notificationFillImage)
        .field("fillToggleOnSprite", &InGameUI::fillToggleOnSprite)
        .field("fillToggleOffSprite", &InGameUI::fillToggleOffSprite)
        .field("handleToggleOnSprite", &InGameUI::handleToggleOnSprite)
        .field("handleToggleOffSprite", &InGameUI::handleToggleOffSprite)
        .field("transitionCircleAnim", &InGameUI::transitionCircleAnim)
        .field("progressSlider", &InGameUI::progressSlider)
        .field("RateList", &InGameUI::RateList)
        .field("RangeList", &InGameUI::RangeList)
        .field("PowerList", &InGameUI::PowerList)
        .field("hook1Sprite", &InGameUI::hook1Sprite)
        .field("hook2Sprite", &InGameUI::hook2Sprite)
        .field("hook2Dark", &InGameUI::hook2Dark)
        .field("hook3Sprite", &InGameUI::hook3Sprite)
        .field("hook3Dark", &InGameUI::hook3Dark)
        .field("hook1Image", &InGameUI::hook1Image)
        .field("hook2Image", &InGameUI::hook2Image)
        .field("slider", &InGameUI::slider)
        .field("Hook2", &InGameUI::Hook2)
        .field("Hook3", &InGameUI::Hook3)
        .field("Hook4", &InGameUI::Hook4)
        // Screen controls, input scripts and delayed calls reach these by name.
        .method("StartLevel", &InGameUI::StartLevel)
        .method("PauseGame", &InGameUI::PauseGame)
        .method("ResumeGame", &InGameUI::ResumeGame)
        .method("ClosePausePanel", &InGameUI::ClosePausePanel)
        .method("IncreaseTimeScale", &InGameUI::IncreaseTimeScale)
        .method("LevelComp", &InGameUI::LevelComp)
        .method("LoadNextLevel", &InGameUI::LoadNextLevel)
        .method("RestartLevel", &InGameUI::RestartLevel)
        .method("startIncrementalForce", &InGameUI::startIncrementalForce)
        .method("startIncrementalForce2", &InGameUI::startIncrementalForce2)
        .method("ToggleHaptic", &InGameUI::ToggleHaptic)
        .method("ToggleNotification", &InGameUI::ToggleNotification)
        .validate(&InGameUI::validate)
        .validate(&InGameUI::validateScreens);
    // A shop button fixes its upgrade id: "BuyIncremental(0)" rate, "(1)" range, "(2)" power.
    for (int32_t id = 0; id < kUpgradeCount; ++id)
        type.method("BuyIncremental(" + std::to_string(id) + ")",
                    std::function<void(InGameUI&)>([id](InGameUI& ui) { ui.BuyIncremental(id); }));
}

std::vector<std::pair<std::string, std::string>> InGameUI::validate(const InGameUI& ui) {
    std::vector<std::pair<std::string, std::string>> problems;
    if (!ui.slider) problems.emplace_back("slider", "the hook-tier bar is not set");
    else if (!ui.slider->gameObject().getComponent<engine::Animator>())
        problems.emplace_back("slider", "the bar's object needs an Animator (trigger \"pop\")");
    if (!ui.hook1Image) problems.emplace_back("hook1Image", "not set");
    if (!ui.hook2Image) problems.emplace_back("hook2Image", "not set");
    // Each tier divides by its width: equal or reversed thresholds would draw nonsense.
    if (!(kTierOneFloor < ui.Hook2 && ui.Hook2 < ui.Hook3 && ui.Hook3 < ui.Hook4))
        problems.emplace_back("Hook2", "the tier thresholds must keep 12 < Hook2 < Hook3 < Hook4; found Hook2 " +
                                           shortNumber(ui.Hook2) + ", Hook3 " + shortNumber(ui.Hook3) + ", Hook4 " +
                                           shortNumber(ui.Hook4));
    return problems;
}

// Screens, counters, shop and settings: every widget the interface writes must be there, and the
// tables must cover every level the shop can reach.
std::vector<std::pair<std::string, std::string>> InGameUI::validateScreens(const InGameUI& ui) {
    std::vector<std::pair<std::string, std::string>> problems;
    const auto need = [&](const char* field, bool set) {
        if (!set) problems.emplace_back(field, "not set");
    };
    need("moneyText", ui.moneyText != nullptr);
    if (ui.levelCountOfGame < 0)
        problems.emplace_back("levelCountOfGame", "must be the build index of the last level scene (0 or more), found " +
                                                      std::to_string(ui.levelCountOfGame));
    need("levelIndicator", ui.levelIndicator != nullptr);
    need("levelText", ui.levelText != nullptr);
    need("pausePanel", ui.pausePanel != nullptr);
    need("tapToStartPanel", ui.tapToStartPanel != nullptr);
    need("pauseButton", ui.pauseButton != nullptr);
    need("levelCompletePanel", ui.levelCompletePanel != nullptr);
    need("confettiRain", ui.confettiRain != nullptr);
    if (!ui.moneyTemplate) {
        problems.emplace_back("moneyTemplate", "not set");
    } else {
        const engine::GameObject& coin = *ui.moneyTemplate;
        if (!coin.getComponent<MoneyUIMovement>() || !coin.getComponent<engine::Animator>() ||
            !coin.getComponent<engine::ui::Image>())
            problems.emplace_back("moneyTemplate",
                                  "the coin needs a MoneyUIMovement, an Animator (trigger \"pop\") "
                                  "and an Image on its object");
    }
    for (const auto& [field, holder] : {std::pair{"happyEmojisHolder", ui.happyEmojisHolder.get()},
                                        std::pair{"sadEmojisHolder", ui.sadEmojisHolder.get()}}) {
        if (!holder) problems.emplace_back(field, "not set");
        else if (holder->childCount() == 0)
            problems.emplace_back(field, "needs at least one child (the emojis, one shown at random)");
    }
    if (!ui.prizeMoneyText) problems.emplace_back("prizeMoneyText", "not set");
    else if (!ui.prizeMoneyText->gameObject().parent())
        problems.emplace_back("prizeMoneyText", "needs a parent object: coins are made at its position");
    need("levelFailPanel", ui.levelFailPanel != nullptr);

    const size_t prices = ui.incrementalPrices.size();
    if (prices == 0) problems.emplace_back("incrementalPrices", "needs at least one price");
    if (ui.incrementals.size() != static_cast<size_t>(kUpgradeCount)) {
        problems.emplace_back("incrementals", "needs exactly 3 shop entries (rate, range, power), found " +
                                                  std::to_string(ui.incrementals.size()));
    }
    for (size_t i = 0; i < ui.incrementals.size(); ++i) {
        const Incremental& e = ui.incrementals[i];
        const std::string at = "entry " + std::to_string(i) + ": ";
        if (!e.button) problems.emplace_back("incrementals", at + "button not set");
        else if (!e.button->gameObject().getComponent<engine::Animator>())
            problems.emplace_back("incrementals", at + "the button's object needs an Animator (trigger \"pop\")");
        if (!e.disabledCover) problems.emplace_back("incrementals", at + "disabledCover not set");
        if (!e.priceText) problems.emplace_back("incrementals", at + "priceText not set");
        if (!e.levelText) problems.emplace_back("incrementals", at + "levelText not set");
    }
    // P prices reach level P with the last purchase, so each value list covers levels 0 to P.
    const auto coversLevels = [&](const char* field, size_t size) {
        if (size < prices + 1)
            problems.emplace_back(field, "needs at least " + std::to_string(prices + 1) +
                                             " entries (one per upgrade level, 0 up to the number of prices), found " +
                                             std::to_string(size));
    };
    coversLevels("RateList", ui.RateList.size());
    coversLevels("RangeList", ui.RangeList.size());
    coversLevels("PowerList", ui.PowerList.size());

    need("soundIcon", ui.soundIcon != nullptr);
    need("volumeSlider", ui.volumeSlider != nullptr);
    for (const auto& [field, handle] : {std::pair{"hapticHandleImage", ui.hapticHandleImage.get()},
                                        std::pair{"notificationHandleImage", ui.notificationHandleImage.get()}}) {
        if (!handle) problems.emplace_back(field, "not set");
        else if (!handle->gameObject().getComponent<engine::ui::RectTransform>())
            problems.emplace_back(field, "the handle's object needs a RectTransform (the toggle moves it)");
    }
    need("hapticFillImage", ui.hapticFillImage != nullptr);
    need("notificationFillImage", ui.notificationFillImage != nullptr);
    need("transitionCircleAnim", ui.transitionCircleAnim != nullptr);
    need("progressSlider", ui.progressSlider != nullptr);
    if (!ui.gameObject().getComponent<engine::ui::CanvasScaler>())
        problems.emplace_back("", "the interface's object needs a CanvasScaler (the canvas it scales)");
    return problems;
}

void InGameUI::Awake() { instance = this; }

void InGameUI::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void InGameUI::Start() {
    engine::Time::setTargetFrameRate(kTargetFrameRate);
    audioManager.reset(scene().findObjectOfType<AudioManager>());
    engine::Time::setTimeScale(1.0f);
    // A scene outside the scene list (a level file played on its own) has no build index to correct.
    const int32_t saved = SaveLoadManager::GetLastPlayedLevel();
    const int32_t active = scene().buildIndex();
    if (active >= 0 && saved != active) requestScene(saved, "saved");
    // The rest still runs in this scene, which the load then replaces.
    showMoney();
    setText(levelText, std::to_string(SaveLoadManager::GetFakeLevel()));
    RescaleCanvas();
    if (volumeSlider) {
        engine::Ref<InGameUI> self(this);
        volumeSlider->addListener([self](float) {
            if (self) self->HandleVolume();
        });
    }
    HandleSoundandHapticStates();
    UpdateIncrementalUI();
    const GameManager* gm = GameManager::GetInstance();
    if (gm && gm->TwoHookMode) startIncrementalForce2();
    else startIncrementalForce();
}

void InGameUI::Update() {
    if (engine::Input::keyPressed(engine::Key::C)) {
        show(levelCompletePanel, false);
        StartCoroutine(LevelComplete());
    }
    if (engine::Input::keyPressed(engine::Key::F)) {
        show(levelFailPanel, false);
        StartCoroutine(LevelFail());
    }
    if (engine::Input::keyPressed(engine::Key::Space)) {
        SaveLoadManager::AddMoney(10000);
        GameEvents::record("money", {{"added", 10000}, {"money", SaveLoadManager::GetMoney()}, {"by", "key"}});
        showMoney();
        UpdateIncrementalUI();
    }
}

// ---- level flow

void InGameUI::StartLevel() {
    show(tapToStartPanel, false);
    if (GameManager* gm = GameManager::GetInstance()) gm->UpdateGameState(GameManager::State::Playing);
    else engine::Log::error("InGameUI: no GameManager in this level; the level cannot start");
}

void InGameUI::PauseGame() {
    show(pausePanel, true);
    if (GameManager* gm = GameManager::GetInstance()) {
        // A second press while paused keeps what the first one interrupted.
        if (!paused) stateBeforePause = gm->state;
        paused = true;
        gm->UpdateGameState(GameManager::State::Stop);
    }
    selectionHaptic();
    engine::Time::setTimeScale(0.0f);
}

void InGameUI::ResumeGame() {
    engine::Time::setTimeScale(1.0f);
    Invoke("ClosePausePanel", kClosePauseDelay);
    if (GameManager* gm = GameManager::GetInstance()) {
        if (!paused || stateBeforePause == GameManager::State::Playing) {
            // Coming from Stop, no second throw loop starts: the paused one carries on.
            gm->UpdateGameState(GameManager::State::Playing);
        } else if (gm->state == GameManager::State::Stop) {
            // A pause before the tap, at the final wall or after the win goes back to that state, stored
            // as the pause stored Stop: playing from there would run the level behind its start or
            // level-complete panel. A state that moved on while paused (the win) stays.
            gm->state = stateBeforePause;
        }
    }
    paused = false;
    selectionHaptic();
}

void InGameUI::ClosePausePanel() { show(pausePanel, false); }

void InGameUI::IncreaseTimeScale() {
    ++timescalePressCount;
    if (timescalePressCount < kPressesPerSpeedUp) return;
    engine::Time::setTimeScale(kFastTimeScale);
    timescalePressCount = 0;
    show(pausePanel, false);
}

void InGameUI::LevelComp() { StartCoroutine(LevelComplete()); }

void InGameUI::showOneEmoji(engine::GameObject* holder) {
    if (!holder || holder->childCount() == 0) return;
    for (size_t i = 0; i < holder->childCount(); ++i) holder->child(i)->SetActive(false);
    const int32_t pick = engine::Rand::range(0, static_cast<int32_t>(holder->childCount()));
    holder->child(static_cast<size_t>(pick))->SetActive(true);
}

engine::Routine InGameUI::LevelComplete() {
    // The prize is owed from here on, whenever the level is left.
    ++unsavedPrizes;
    showOneEmoji(happyEmojisHolder);
    co_await engine::WaitForSeconds(kEndScreenDelay);
    DisableUIObjs();
    show(confettiRain, true);
    show(levelCompletePanel, true);
    StartCoroutine(GeneratePrizeMoney());
}

engine::Routine InGameUI::LevelFail() {
    showOneEmoji(sadEmojisHolder);
    co_await engine::WaitForSeconds(kEndScreenDelay);
    DisableUIObjs();
    show(levelFailPanel, true);
}

void InGameUI::DisableUIObjs() {
    show(pauseButton, false);
    show(levelIndicator, false);
    if (progressSlider) progressSlider->gameObject().SetActive(false);
}

void InGameUI::LoadNextLevel() {
    if (!isLoading) StartCoroutine(Load());
}

void InGameUI::RestartLevel() {
    if (!isLoading) StartCoroutine(Restart());
}

engine::Routine InGameUI::Load() {
    isLoading = true;
    while (unsavedPrizes > 0) savePrize();
    engine::Time::setTimeScale(1.0f);
    selectionHaptic();
    if (transitionCircleAnim) transitionCircleAnim->SetBool("on", true);
    // The shown level is written now and the level to play when the scene changes; both reach the
    // disk together then, so a crash during the wait leaves neither (and a replay of the same level
    // under the same number), never the next number on the old level.
    auto nextLevel = SaveLoadManager::SaveTogether();
    SaveLoadManager::IncreaseFakeLevel();
    co_await engine::WaitForSecondsRealtime(kNextLevelDelay);
    const int32_t i = scene().buildIndex();
    // After the last level comes the first. A scene list shorter than levelCountOfGame says wraps at its
    // own end: a build index past the list would leave the player on a finished level.
    const int32_t count = engine::Runtime::current().sceneCount();
    if (i == levelCountOfGame || (count > 0 && i + 1 >= count)) {
        SaveLoadManager::SetLastPlayedLevel(0);
        requestScene(0, "next");
    } else {
        requestScene(i + 1, "next");
        SaveLoadManager::SetLastPlayedLevel(i + 1);
    }
    nextLevel.commit();
}

engine::Routine InGameUI::Restart() {
    isLoading = true;
    while (unsavedPrizes > 0) savePrize();
    engine::Time::setTimeScale(1.0f);
    selectionHaptic();
    if (transitionCircleAnim) transitionCircleAnim->SetBool("on", true);
    co_await engine::WaitForSeconds(kRestartDelay);
    const int32_t i = scene().buildIndex();
    if (i < 0) {
        engine::Log::error("InGameUI: scene \"" + scene().name() +
                           "\" is not in the scene list, so it cannot be loaded again; list it in scenes.json");
        co_return;
    }
    requestScene(i, "restart");
}

void InGameUI::requestScene(int32_t buildIndex, const char* why) {
    GameEvents::record("levelLoad", {{"from", scene().buildIndex()}, {"to", buildIndex}, {"why", why}});
    engine::Runtime::current().requestLoad(buildIndex);
}

// ---- prize and money

void InGameUI::showMoney() { setText(moneyText, std::to_string(SaveLoadManager::GetMoney())); }

engine::Routine InGameUI::GeneratePrizeMoney() {
    setText(prizeMoneyText, "0");
    co_await engine::WaitForSeconds(kPrizeHold);
    float t = 0.0f;
    bool coinsStarted = false;
    while (t < 1.0f) {
        // Single precision, truncated toward zero: a prize of 7 at t = 0.5 shows +3.
        const auto shown = static_cast<int32_t>(engine::clamp01(t) * static_cast<float>(levelEndPrizeMoney));
        setText(prizeMoneyText, "+" + std::to_string(shown));
        t += engine::Time::deltaTime() * kCountUpRate;
        co_await engine::NextFrame{};
        // Tested after every frame, also the one that ends the loop, so the coins always start.
        if (!coinsStarted && t > 0.5f) {
            coinsStarted = true;
            StartCoroutine(CreateMoney());
        }
    }
    savePrize();
    setText(prizeMoneyText, "+" + std::to_string(levelEndPrizeMoney));
    co_await engine::WaitForSeconds(kPrizeTail);
}

void InGameUI::savePrize() {
    if (unsavedPrizes <= 0) return;
    --unsavedPrizes;
    SaveLoadManager::AddMoney(levelEndPrizeMoney);
    GameEvents::record("prize", {{"saved", levelEndPrizeMoney}, {"money", SaveLoadManager::GetMoney()}});
}

engine::Routine InGameUI::CreateMoney() {
    const int32_t count = levelEndPrizeMoney / kMoneyPerCoin;
    for (int32_t i = 0; i < count; ++i) {
        if (!moneyTemplate || !prizeMoneyText) co_return;
        engine::GameObject* at = prizeMoneyText->gameObject().parent();
        const engine::Vec3 where = at ? at->position() : prizeMoneyText->gameObject().position();
        engine::GameObject* coin = scene().instantiate(*moneyTemplate, where, moneyTemplate->rotation(), &gameObject());
        if (auto* anim = coin->getComponent<engine::Animator>()) anim->setEnabled(false);
        if (auto* mover = coin->getComponent<MoneyUIMovement>()) mover->setEnabled(true);
        // The first coin comes alone, the others in groups of five.
        if (i % kCoinsPerGroup == 0) {
            const float wait = engine::Rand::range(0.0f, kCoinGroupWait);
            co_await engine::WaitForSeconds(wait);
        }
    }
}

void InGameUI::AddMoney(int32_t add) {
    SaveLoadManager::AddMoney(add);
    GameEvents::record("money", {{"added", add}, {"money", SaveLoadManager::GetMoney()}, {"by", "AddMoney"}});
    showMoney();
    UpdateIncrementalUI();
}

// ---- shop

const int32_t* InGameUI::priceAt(int32_t level) const {
    if (level < 0 || static_cast<size_t>(level) >= incrementalPrices.size()) return nullptr;
    return &incrementalPrices[static_cast<size_t>(level)];
}

void InGameUI::UpdateIncrementalUI() {
    for (size_t i = 0; i < incrementals.size(); ++i) {
        Incremental& e = incrementals[i];
        const int32_t level = SaveLoadManager::GetIncrementalLevel(static_cast<int32_t>(i));
        const int32_t* price = priceAt(level);
        // An upgrade past the last price is complete: nothing more to buy.
        setText(e.priceText, price ? std::to_string(*price) : kNoPriceText);
        setText(e.levelText, "Level " + std::to_string(engine::wrapAdd(level, 1)));
        const bool affordable = price && SaveLoadManager::GetMoney() >= *price;
        if (e.button) e.button->interactable = affordable;
        show(e.disabledCover, !affordable);
    }
}

void InGameUI::BuyIncremental(int32_t id) {
    if (id < 0 || id >= kUpgradeCount || static_cast<size_t>(id) >= incrementals.size()) {
        engine::Log::error("InGameUI: there is no upgrade " + std::to_string(id) + " (0 rate, 1 range, 2 power)");
        return;
    }
    // The money and the upgrade level are saved together: a crash never keeps one without the other.
    auto purchase = SaveLoadManager::SaveTogether();
    const int32_t level = SaveLoadManager::GetIncrementalLevel(id);
    const int32_t* price = priceAt(level);
    if (!price) return;  // complete: no price, nothing to buy
    // The money test is the button's: it is not interactable while the money is short.
    SaveLoadManager::UseMoney(*price);
    showMoney();
    SaveLoadManager::IncreaseIncrementalLevel(id);
    purchase.commit();
    GameEvents::record("upgrade", {{"id", id},
                                   {"level", SaveLoadManager::GetIncrementalLevel(id)},
                                   {"price", *price},
                                   {"money", SaveLoadManager::GetMoney()}});
    if (const Incremental& e = incrementals[static_cast<size_t>(id)]; e.button)
        if (auto* pop = e.button->gameObject().getComponent<engine::Animator>()) pop->SetTrigger("pop");
    UpdateIncrementalUI();
    selectionHaptic();
    const GameManager* gm = GameManager::GetInstance();
    if (gm && gm->TwoHookMode) updateIncrementalForce2(id);
    else updateIncrementalForce(id);
}

template <class Thrower>
void InGameUI::pushUpgrade(Thrower& thrower, int32_t id) {
    const int32_t level = SaveLoadManager::GetIncrementalLevel(id);
    if (id == kRate) {
        if (const float* v = valueAt(RateList, level)) setRate(thrower, *v);
    } else if (id == kRange) {
        if (const float* v = valueAt(RangeList, level)) setRange(thrower, *v);
    } else if (id == kPower) {
        if (const int32_t* v = valueAt(PowerList, level)) setPower(thrower, *v);
    }
}

void InGameUI::updateIncrementalForce(int32_t id) {
    if (Player* p = Player::GetInstance()) pushUpgrade(*p, id);
}

void InGameUI::updateIncrementalForce2(int32_t id) {
    if (TwoHookPlayer* p = TwoHookPlayer::GetInstance()) pushUpgrade(*p, id);
}

// A level without its thrower is reported by GameManager when play starts.
void InGameUI::startIncrementalForce() {
    for (int32_t id : {kRate, kRange, kPower}) updateIncrementalForce(id);
}

void InGameUI::startIncrementalForce2() {
    for (int32_t id : {kRate, kRange, kPower}) updateIncrementalForce2(id);
}

// ---- settings and canvas

void InGameUI::RescaleCanvas() {
    auto* scaler = gameObject().getComponent<engine::ui::CanvasScaler>();
    if (!scaler) return;
    const float r = static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width());
    if (r < 1.6f) scaler->referenceResolution = {4100.0f, 1440.0f};
    else if (r < 1.95f) scaler->referenceResolution = {3000.0f, 1440.0f};
    else scaler->referenceResolution = {2560.0f, 1440.0f};
}

void InGameUI::drawSoundIcon() {
    if (soundIcon && volumeSlider)
        soundIcon->sprite = volumeSlider->value() < kMutedVolume ? soundOffSprite : soundOnSprite;
}

void InGameUI::drawToggle(engine::ui::Image* fill, engine::ui::Image* handle, bool on) {
    if (fill) fill->sprite = on ? fillToggleOnSprite : fillToggleOffSprite;
    if (!handle) return;
    handle->sprite = on ? handleToggleOnSprite : handleToggleOffSprite;
    if (auto* rect = handle->gameObject().getComponent<engine::ui::RectTransform>())
        rect->anchoredPosition = on ? kHandleOn : kHandleOff;
}

void InGameUI::HandleSoundandHapticStates() {
    hapticIsOn = SaveLoadManager::GetHapticState();
    // The listener is attached: a saved volume other than the slider's runs HandleVolume here, once.
    if (volumeSlider) volumeSlider->setValue(SaveLoadManager::getSoundVolume());
    drawSoundIcon();
    engine::Haptics::current().setEnabled(hapticIsOn);
    drawToggle(hapticFillImage, hapticHandleImage, hapticIsOn);
}

void InGameUI::HandleVolume() {
    if (volumeSlider) SaveLoadManager::SetSoundVolume(volumeSlider->value());
    drawSoundIcon();
    selectionHaptic();
}

void InGameUI::ToggleHaptic() {
    const bool on = !SaveLoadManager::GetHapticState();
    hapticIsOn = on;
    SaveLoadManager::SetHapticState(on ? 1 : 0);
    engine::Haptics::current().setEnabled(on);
    drawToggle(hapticFillImage, hapticHandleImage, on);
    // After the flag: switching haptics off gives no pulse.
    selectionHaptic();
    if (audioManager) audioManager->Play(kButtonClick);
}

// The notification toggle keeps no setting of its own; it shows the haptic one.
void InGameUI::ToggleNotification() {
    drawToggle(notificationFillImage, notificationHandleImage, hapticIsOn);
    selectionHaptic();
}

// ---- hook-tier bar

void InGameUI::setPercent(float value) {
    if (slider)
        if (auto* a = slider->gameObject().getComponent<engine::Animator>()) a->SetTrigger("pop");
    float bar = 0.0f;
    const std::string* bright = &hook1Sprite;
    const std::string* dark = &hook2Dark;
    if (value > Hook3) {
        bar = (value - Hook3) / (Hook4 - Hook3);
        bright = &hook3Sprite;
        dark = &hook3Dark;
    } else if (value > Hook2) {
        bar = (value - Hook2) / (Hook3 - Hook2);
        bright = &hook2Sprite;
        dark = &hook3Dark;
    } else {
        bar = (value - kTierOneFloor) / (Hook2 - kTierOneFloor);
    }
    if (slider) slider->setValue(bar);
    if (hook1Image) hook1Image->sprite = *bright;
    if (hook2Image) hook2Image->sprite = *dark;
}
