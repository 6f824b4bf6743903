#pragma once
// One flying coin of the level-complete screen: made by InGameUI at the prize display, it scatters and
// grows, pauses, then glides to `targetPosition`; when it is there horizontally it sets the money
// counter to the saved money, pops the coin template and goes.
//
// Disabled on the coin template; InGameUI enables it on each clone, whose first frame starts the flight.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Widgets.h"

class InGameUI;

class MoneyUIMovement : public engine::Component {
public:
    // Horizontal world distance below which a gliding coin has landed.
    static constexpr float kLandingDistance = 0.02f;
    // Seconds between a landing and the coin's destruction.
    static constexpr float kDestroyDelay = 0.1f;

    static void registerType();

    // ---- level data (set on the template; every clone copies it)
    engine::Ref<InGameUI> inGameUI;                  // whose counter and coin template a landing updates
    engine::Ref<engine::GameObject> targetPosition;  // where the coin glides; without it, it stays put
    int32_t scatterRange = 0;                        // half-width of the scatter, in local units of the coin's parent

    void Start() override;
    // The glide and the landing.
    void Update() override;

private:
    friend struct MoneyUIMovementInspector;  // read access to the runtime state for tests

    // The scatter: grows toward twice the unit scale while moving toward `firstTarget`.
    engine::Routine FirstMove();

    engine::Vec3 firstTarget{0.0f};  // scatter destination, local, z 0
    bool isMovingToTarget = false;
    engine::Ref<engine::ui::RectTransform> screenRect;
    bool moneyAdded = false;
};
