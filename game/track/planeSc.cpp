/*
 * Keeps a ground strip matched to the range of the thrower in use and scrolls its texture. Update
 * first shifts the texture offset, then reads targetLenght from TwoHookPlayer or Player and turns
 * it into the plane's z scale and the texture's repeats. Both steps get the material through
 * stripMaterial, which looks at the plane's first child.
 */
#include "game/track/planeSc.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "game/hook/Player.h"
#include "game/state/GameManager.h"
#include "game/twohook/TwoHookPlayer.h"

namespace {
// The material of the plane's first child, this renderer's own instance; null when the level lacks it.
engine::MaterialPtr stripMaterial(engine::GameObject& plane) {
    if (plane.childCount() == 0) return nullptr;
    auto* r = plane.child(0)->getComponent<engine::MeshRenderer>();
    return r ? r->material() : nullptr;
}
}  // namespace

void planeSc::registerType() {
    engine::ComponentRegistry::global().add<planeSc>("planeSc").validate(&planeSc::validate);
}

std::vector<std::pair<std::string, std::string>> planeSc::validate(const planeSc& p) {
    std::vector<std::pair<std::string, std::string>> problems;
    const engine::GameObject& o = p.gameObject();
    const engine::MeshRenderer* r = o.childCount() > 0 ? o.child(0)->getComponent<engine::MeshRenderer>() : nullptr;
    // Looks at the shared material, so the check does not ask the renderer for an instance of its
    // own.
    if (!r || !r->sharedMaterial())
        problems.emplace_back("", "the range plane needs a first child with a MeshRenderer and its textured material");
    return problems;
}

void planeSc::Update() {
    anim();
    lenghtCalculate();
}

void planeSc::anim() {
    // Scaled frame time: 1 unit per second of game time, still while paused.
    if (engine::MaterialPtr m = stripMaterial(gameObject()))
        m->mainTextureOffset.y = m->mainTextureOffset.y - engine::Time::deltaTime();
}

void planeSc::lenghtCalculate() {
    const GameManager* gm = GameManager::GetInstance();
    if (gm && gm->TwoHookMode) {
        const TwoHookPlayer* two = TwoHookPlayer::GetInstance();
        if (!two) return;  // no active thrower to show
        targetLenght = two->targetLenght;
    } else {
        const Player* one = Player::GetInstance();
        if (!one) return;
        targetLenght = one->targetLenght;
    }
    const engine::Vec3 s = gameObject().localScale();
    // A range of 25 gives a z scale of 2.5 and, below, 15 repeats along. Both grow in proportion,
    // so the pattern is not stretched. When no thrower exists, the early returns above leave the
    // last size in place.
    gameObject().setLocalScale({s.x, s.y, targetLenght / kLengthPerRange});
    if (engine::MaterialPtr m = stripMaterial(gameObject()))
        m->mainTextureScale = {kTilesAcross, targetLenght / kLengthPerRange * kTilesAlong};
}
