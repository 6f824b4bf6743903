/*
 * Flies one coin in two phases that share a flag. Start picks a random scatter point and starts
 * FirstMove, which moves and scales the coin in local space while isMovingToTarget holds Update
 * back. When its pause ends the flag drops, and Update glides the coin in world space until its x
 * is close enough to the target, then refreshes the counter and schedules the destruction. Without
 * a target neither phase runs.
 */
#include "game/ui/MoneyUIMovement.h"

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "game/state/SaveLoadManager.h"
#include "game/ui/InGameUI.h"

using engine::Vec3;

void MoneyUIMovement::registerType() {
    engine::ComponentRegistry::global()
        .add<MoneyUIMovement>("MoneyUIMovement")
        .field("inGameUI", &MoneyUIMovement::inGameUI)
        .field("targetPosition", &MoneyUIMovement::targetPosition)
        .field("scatterRange", &MoneyUIMovement::scatterRange);
}

void MoneyUIMovement::Start() {
    screenRect.reset(gameObject().getComponent<engine::ui::RectTransform>());
    // Integer draws exclude the high end: a range of 3 scatters by -3 to +2.
    const int32_t dx = engine::Rand::range(-scatterRange, scatterRange);
    const int32_t dy = engine::Rand::range(-scatterRange, scatterRange);
    const Vec3 local = gameObject().localPosition();
    firstTarget = Vec3(local.x + static_cast<float>(dx), local.y + static_cast<float>(dy), 0.0f);
    if (targetPosition) StartCoroutine(FirstMove());
}

engine::Routine MoneyUIMovement::FirstMove() {
    isMovingToTarget = true;
    float t = 0.0f;
    const Vec3 start = gameObject().localPosition();
    const float limit = engine::Rand::range(0.8f, 1.0f);
    while (t < 1.0f) {
        const Vec3 scale = gameObject().localScale();
        // The factor applies to what is left of the gap to 2, and it reaches 1 at t = 0.2, about
        // 0.07 s in, from where the scale is exactly 2.
        gameObject().setLocalScale(scale + (Vec3(2.0f) - scale) * engine::clamp01(5.0f * t));
        gameObject().setLocalPosition(start + (firstTarget - start) * engine::clamp01(t));
        t += engine::Time::deltaTime() * 3.0f;
        co_await engine::NextFrame{};
        if (t > limit) break;
    }
    const float pause = engine::Rand::range(0.05f, 0.15f);
    co_await engine::WaitForSeconds(pause);
    isMovingToTarget = false;
}

void MoneyUIMovement::Update() {
    if (!targetPosition || isMovingToTarget) return;
    engine::GameObject& self = gameObject();
    const Vec3 here = self.position();
    const Vec3 there = targetPosition->position();
    // Covers a share of the remaining gap, a sixth at 60 frames per second; the clamp keeps a
    // frame longer than 0.1 s from overshooting.
    self.setPosition(here + (there - here) * engine::clamp01(engine::Time::deltaTime() * 10.0f));
    // Only the horizontal coordinate decides the landing; the coin glides on, hidden, until it goes.
    if (std::fabs(self.position().x - there.x) >= kLandingDistance || moneyAdded) return;
    // Update keeps running until the delayed destruction, so this flag makes the landing happen
    // once.
    moneyAdded = true;
    if (inGameUI) {
        if (inGameUI->moneyText) inGameUI->moneyText->text = std::to_string(SaveLoadManager::GetMoney());
        if (inGameUI->moneyTemplate)
            if (auto* pop = inGameUI->moneyTemplate->getComponent<engine::Animator>()) pop->SetTrigger("pop");
    }
    if (auto* image = self.getComponent<engine::ui::Image>()) image->setEnabled(false);
    scene().destroy(&self, kDestroyDelay);
}
