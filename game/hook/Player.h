#pragma once
// The single-hook thrower: the hand on the runner that throws its hook at what lies straight ahead.
#include <cstdint>

#include "engine/core/Component.h"

class Player : public engine::Component {
public:
    static Player* GetInstance() { return instance; }
    static void registerType();

    // Hook stats: range, rate, power.
    float targetLenght = 5.0f;
    float attackSpeed = 1.0f;
    int32_t attackPower = 10;

    void Awake() override;
    // Starts the automatic throw loop (entering Playing).
    void hookMoveStart();

private:
    static Player* instance;
};
