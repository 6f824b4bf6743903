/*
 * Holds a selected copy at its place and size until pop is called, then shrinks it from double
 * size back to world scale 1. Two flags release LateUpdate's hold at different times: popAfter
 * frees the scale when the pop starts, endPop frees the position when it ends. After that the last
 * copy of a grab hands the group back to the active thrower.
 */
#include "game/hook/popHookable.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "game/hook/Player.h"
#include "game/state/GameManager.h"
#include "game/twohook/TwoHookPlayer.h"

namespace {
constexpr float kPopLimit = 0.6f;
constexpr float kPopRate = 5.0f;  // timer increment per step, in physics steps
constexpr float kEase = 0.3f;
constexpr float kEmissionSeconds = 0.1f;
const engine::Vec3 kOne{1.0f, 1.0f, 1.0f};
}  // namespace

void popHookable::registerType() {
    engine::ComponentRegistry::global()
        .add<popHookable>("popHookable")
        .field("startPoint", &popHookable::startPoint)
        .field("popAfter", &popHookable::popAfter)
        .field("endPop", &popHookable::endPop)
        .field("popTime", &popHookable::popTime);
}

void popHookable::LateUpdate() {
    if (popAfter) SetGlobalScale(kOne);
    if (endPop) gameObject().setPosition(startPoint);
}

void popHookable::pop(bool end, bool right) {
    SetGlobalScale(engine::Vec3(2.0f));
    if (auto* r = gameObject().getComponent<engine::MeshRenderer>())
        if (engine::MaterialPtr m = r->material()) m->enableKeyword(engine::kEmissionKeyword);
    StartCoroutine(PopIE(end, right));
    StartCoroutine(waitEmission());
    // From here LateUpdate leaves the scale alone; otherwise it would reset it to 1 and the pop
    // would not show.
    popAfter = false;
}

engine::Routine popHookable::waitEmission() {
    co_await engine::WaitForSeconds(kEmissionSeconds);
    if (auto* r = gameObject().getComponent<engine::MeshRenderer>())
        if (engine::MaterialPtr m = r->material()) m->disableKeyword(engine::kEmissionKeyword);
}

engine::Routine popHookable::PopIE(bool end, bool right) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (popTime > kPopLimit) break;
        popTime += kPopRate * engine::Time::fixedDeltaTime();
        // The share grows with the timer, and both lines below apply it. With a fixed step of 0.02
        // s and unscaled parents, the first pass has popTime 0.1 and f 0.03: the scale goes from 2
        // to 1.97, then to 1.9409.
        const float f = engine::clamp01(popTime * kEase);
        engine::GameObject& o = gameObject();
        o.setLocalScale(engine::lerp(o.localScale(), kOne, f));
        SetGlobalScale(engine::lerp(GetWorldScale(), kOne, f));
    }
    popTime = 0.0f;
    // The easing only comes near 1, so the end sets it exactly.
    SetGlobalScale(kOne);
    // Cleared before the hand-back, so that LateUpdate no longer pulls the copy to startPoint once
    // the thrower has the group.
    endPop = false;
    if (end) handBack(right);
}

// The last pop of a grab returns the group to the thrower that is active now.
void popHookable::handBack(bool right) {
    const GameManager* gm = GameManager::GetInstance();
    // Without a GameManager the grab goes to the single-hook thrower.
    if (gm && gm->TwoHookMode) {
        TwoHookPlayer* two = TwoHookPlayer::GetInstance();
        if (!two) {
            engine::Log::error(std::string("popHookable on '") + gameObject().path() +
                               "': no two-hook thrower to hand the grab back to");
            return;
        }
        if (right) two->endListR();
        else two->endListL();
        return;
    }
    if (Player* p = Player::GetInstance()) p->endList();
}

engine::Vec3 popHookable::GetWorldScale() const {
    engine::Vec3 s = gameObject().localScale();
    for (const engine::GameObject* o = gameObject().parent(); o; o = o->parent()) s *= o->localScale();
    return s;
}

void popHookable::SetGlobalScale(engine::Vec3 globalScale) {
    engine::GameObject& o = gameObject();
    // At local scale 1, lossyScale gives the ancestors' share alone: under a parent of scale 0.5,
    // a wanted 2 becomes local 4. The ancestors need a nonzero scale on each axis, since it is the
    // divisor.
    o.setLocalScale(kOne);
    const engine::Vec3 s = o.lossyScale();
    o.setLocalScale(engine::Vec3(globalScale.x / s.x, globalScale.y / s.y, globalScale.z / s.z));
}
