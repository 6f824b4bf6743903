#pragma once
// The two-hook thrower: right and left hooks thrown in staggered cycles.
#include <cstdint>

#include "engine/core/Component.h"

class TwoHookPlayer : public engine::Component {
public:
    static TwoHookPlayer* GetInstance() { return instance; }
    static void registerType();

    float targetLenght = 5.0f;
    float attackSpeed = 1.0f;
    int32_t attackPower = 10;

    void Awake() override;
    // Starts the right and the left throw loops (entering Playing with two hooks).
    void hookStart();

private:
    static TwoHookPlayer* instance;
};
