#pragma once
// The in-game interface: counters, screens, level flow, the shop and the hook-tier bar.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Widgets.h"

class InGameUI : public engine::Component {
public:
    // Strength at the bottom of the first tier of the hook-tier bar.
    static constexpr float kTierOneFloor = 12.0f;

    static InGameUI* GetInstance() { return instance; }
    static void registerType();
    // Problems of the interface's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const InGameUI& ui);

    // Base prize of the level; burst cubes add their money to it.
    int32_t levelEndPrizeMoney = 0;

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
    void OnDestroy() override;
    // The level-complete sequence (entering Win).
    engine::Routine LevelComplete();
    // Redraws the hook-tier bar for a hook strength (range + power + rate of the active thrower).
    void setPercent(float value);

private:
    static InGameUI* instance;
};
