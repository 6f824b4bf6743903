#pragma once
// The in-game interface: counters, screens, level flow, the shop and the hook-tier bar.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class InGameUI : public engine::Component {
public:
    static InGameUI* GetInstance() { return instance; }
    static void registerType();

    // Base prize of the level; burst cubes add their money to it.
    int32_t levelEndPrizeMoney = 0;

    void Awake() override;
    // The level-complete sequence (entering Win).
    engine::Routine LevelComplete();
    // Redraws the hook-tier bar from the active thrower's stats.
    void setPercent();

private:
    static InGameUI* instance;
};
