/*
 * Runs a breakable cube at the end of the track. PopText takes each hit: it lowers health, then
 * either hit() sheds a group of pieces, or Explosion() takes the cube apart and the money goes to
 * InGameUI. Both throw pieces through throwOff, which moves them under the finalDump object that
 * Start finds by tag, so Start has to run before the first hit. Explosion also starts a waitMoney
 * coroutine per coin, which hands over to moneyMoveIE for the flight to the player. Whether the
 * cube has burst is kept solely in the enabled flag of its BoxCollider.
 */
#include "game/track/finalCube.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/WrapInt.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/AssetFields.h"
#include "game/GameEvents.h"
#include "game/ui/InGameUI.h"

namespace {
// Pushes of the pieces and spins of the coins.
constexpr float kPieceImpulse = 5.0f;
constexpr float kCoinSpin = 0.2f;
// Coin flight to the runner: timer step per tick 2 x fs, limit, easing factor, rise per tick fs x 5.
constexpr float kCoinTimeLimit = 0.69f;
constexpr float kCoinEase = 0.3f;
constexpr float kCoinRise = 5.0f;

// Six draws in the order x, y, z of the push, then x, y, z of the spin: x and z between -2 and 2,
// y between 1 and 2. Drawn one by one so that the order is fixed whatever the compiler.
engine::Vec3 drawKickVector() {
    const float x = engine::Rand::range(-2.0f, 2.0f);
    const float y = engine::Rand::range(1.0f, 2.0f);
    const float z = engine::Rand::range(-2.0f, 2.0f);
    return {x, y, z};
}
}  // namespace

void finalCube::registerType() {
    engine::ComponentRegistry::global()
        .add<finalCube>("finalCube")
        .field("health", &finalCube::health)
        .field("money", &finalCube::money)
        .field("text", &finalCube::text)
        .field("cubeParent", &finalCube::cubeParent)
        .field("cubeMaterial", &finalCube::cubeMaterial)
        .field("skinnedMeshRenderer", &finalCube::skinnedMeshRenderer)
        .field("moneyTemplate", &finalCube::moneyTemplate)
        .field("smokeTemplate", &finalCube::smokeTemplate)
        .field("group1", &finalCube::group1)
        .field("group2", &finalCube::group2)
        .field("group3", &finalCube::group3)
        .field("group4", &finalCube::group4)
        .field("group5", &finalCube::group5)
        .field("group6", &finalCube::group6)
        .field("group7", &finalCube::group7)
        .field("group8", &finalCube::group8)
        .field("group9", &finalCube::group9)
        .field("group10", &finalCube::group10)
        .validate(&finalCube::validate)
        .requiresTag("finalDump")
        .requiresTag("Player");
}

std::vector<std::pair<std::string, std::string>> finalCube::validate(const finalCube& c) {
    std::vector<std::pair<std::string, std::string>> problems;
    if (!c.gameObject().getComponent<engine::BoxCollider>())
        problems.emplace_back("", "the cube needs a BoxCollider (what the hooks and the runner meet)");
    if (!c.text) problems.emplace_back("text", "the number label is not set");
    else if (!c.text->gameObject().getComponent<engine::Animator>())
        problems.emplace_back("text", "the number label's object needs an Animator (trigger \"pop\")");
    if (!c.skinnedMeshRenderer) problems.emplace_back("skinnedMeshRenderer", "the cube's body is not set");
    if (!c.smokeTemplate) problems.emplace_back("smokeTemplate", "not set");
    if (!c.moneyTemplate) problems.emplace_back("moneyTemplate", "not set");
    else if (!c.moneyTemplate->getComponent<engine::Rigidbody>())
        problems.emplace_back("moneyTemplate", "the coin template needs a Rigidbody");
    const auto isPiece = [](const engine::GameObject& o) {
        return o.getComponent<engine::Rigidbody>() && o.getComponent<engine::BoxCollider>();
    };
    if (!c.cubeParent) {
        problems.emplace_back("cubeParent", "the holder of the pieces is not set");
    } else {
        for (const auto& piece : c.cubeParent->children())
            if (!isPiece(*piece))
                problems.emplace_back("cubeParent", "piece '" + piece->name() + "' needs a Rigidbody and a BoxCollider");
    }
    const std::vector<engine::Ref<engine::GameObject>>* groups[kGroups] = {
        &c.group1, &c.group2, &c.group3, &c.group4, &c.group5, &c.group6, &c.group7, &c.group8, &c.group9, &c.group10};
    for (int g = 0; g < kGroups; ++g) {
        const std::string field = "group" + std::to_string(g + 1);
        const auto& list = *groups[g];
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) problems.emplace_back(field, "entry " + std::to_string(i) + " is empty");
            else if (!isPiece(*list[i]))
                problems.emplace_back(field, "piece '" + list[i]->name() + "' needs a Rigidbody and a BoxCollider");
        }
    }
    return problems;
}

// Integer division decides the small cases: 10 gives 2 coins, 3 gives a quotient of 0 and so 1
// coin, -3 also gives 0 and 1 coin, while -4 gives -1 and no coin.
int32_t finalCube::coinCount(int32_t money) {
    const int32_t q = money / 4;  // truncates toward zero
    if (q == 0) return 1;
    return q < 0 ? 0 : q;
}

void finalCube::Start() {
    player.reset(scene().findWithTag("Player"));
    finalDump.reset(scene().findWithTag("finalDump"));
    createMaterial();
}

void finalCube::createMaterial() {
    if (skinnedMeshRenderer) skinnedMeshRenderer->setSharedMaterial(cubeMaterial);
}

// A cube without a BoxCollider counts as burst, so PopText ignores hits on it. Switching the
// collider off for any other reason would have the same effect.
bool finalCube::burst() const {
    const auto* box = gameObject().getComponent<engine::BoxCollider>();
    return !box || !box->enabled();
}

void finalCube::PopText(int32_t value) {
    if (burst()) return;
    if (text)
        if (auto* a = text->gameObject().getComponent<engine::Animator>()) a->SetTrigger("pop");
    // With health 5, a hit of 3 leaves 2: the label shows 2 and a group comes off. A second hit of
    // 3 leaves -1 and bursts the cube; the label is not rewritten then, because Explosion hides
    // it.
    health = engine::wrapSub(health, value);
    GameEvents::record("cube", {{"what", "hit"}, {"cube", gameObject().path()}, {"power", value}, {"health", health}});
    if (health > 0) {
        hit();
        if (text) text->text = std::to_string(health);
        return;
    }
    // Explosion switches the collider off, so later calls stop at the burst() check and the money
    // is added once. When InGameUI is missing only the prize is lost, as the cube has already come
    // apart.
    Explosion();
    InGameUI* ui = InGameUI::GetInstance();
    if (!ui) {
        engine::Log::error("finalCube '" + gameObject().path() + "': no InGameUI in this level; the cube's money " +
                           std::to_string(money) + " is not added to the prize");
        return;
    }
    ui->levelEndPrizeMoney = engine::wrapAdd(ui->levelEndPrizeMoney, money);
    GameEvents::record("prize", {{"added", money}, {"levelEndPrizeMoney", ui->levelEndPrizeMoney}});
}

std::vector<engine::Ref<engine::GameObject>>* finalCube::group(int32_t index) {
    std::vector<engine::Ref<engine::GameObject>>* groups[kGroups] = {&group1, &group2, &group3, &group4, &group5,
                                                                     &group6, &group7, &group8, &group9, &group10};
    // Index 0 and anything below it give group1, 9 gives group10, and 10 or more gives null, which
    // hit() takes as nothing left to shed.
    if (index <= 0) return groups[0];
    if (index >= kGroups) return nullptr;
    return groups[index];
}

void finalCube::throwOff(engine::GameObject& piece, bool makeTrigger) {
    auto* body = piece.getComponent<engine::Rigidbody>();
    if (body) body->setIsKinematic(false);
    if (makeTrigger)
        if (auto* box = piece.getComponent<engine::BoxCollider>()) box->setIsTrigger(true);
    // The vector is drawn even when there is no body, so a piece uses six random numbers either
    // way and later draws do not shift. Scaled by 5, the push is 5 to 10 upward and between -10
    // and 10 along x and z.
    const engine::Vec3 push = drawKickVector();
    if (body) body->AddForce(push * kPieceImpulse);
    const engine::Vec3 spin = drawKickVector();
    if (body) body->AddTorque(spin * kPieceImpulse);
    piece.setParent(finalDump.get(), true);
}

void finalCube::hit() {
    if (auto* pieces = group(activeInt)) {
        // Copy: a piece that was destroyed meanwhile is skipped, and the list itself stays as the level gave it.
        const std::vector<engine::Ref<engine::GameObject>> list = *pieces;
        for (const auto& piece : list)
            if (piece) throwOff(*piece, true);
    }
    // Keeps counting past the tenth group, so surviving() tells the hits survived, not the groups
    // shed.
    activeInt += 1;
}

void finalCube::Explosion() {
    if (auto* box = gameObject().getComponent<engine::BoxCollider>()) box->setEnabled(false);
    if (text) text->gameObject().SetActive(false);

    if (cubeParent) {
        // Half of the pieces fly off with solid colliders; the rest vanish.
        const size_t n = cubeParent->childCount();
        // Each pass takes child 0, because throwOff moves that piece to another parent and the
        // next one takes its place. n is read before the loop since the count shrinks: with 7
        // pieces left, 3 fly off and 4 are removed.
        for (size_t i = 0; i < n / 2 && cubeParent->childCount() > 0; ++i) throwOff(*cubeParent->child(0), false);
        while (cubeParent->childCount() > 0) {
            engine::GameObject* rest = cubeParent->child(0);
            // Moving the piece out first shortens the child list, so the loop ends no matter when
            // destroy takes effect.
            rest->setParent(finalDump.get(), true);
            scene().destroy(rest);
        }
    }

    const engine::Vec3 at = gameObject().position();
    if (smokeTemplate)
        scene().instantiate(*smokeTemplate, at + engine::Vec3(0.0f, 0.5f, 0.0f), engine::identityRotation(),
                            finalDump.get());

    const int32_t coins = coinCount(money);
    // The event carries the computed coin count even if no coin template is set and no coin
    // appears.
    GameEvents::record("cube", {{"what", "burst"}, {"cube", gameObject().path()}, {"money", money}, {"coins", coins}});
    if (!moneyTemplate) return;
    for (int32_t i = 0; i < coins; ++i) {
        const float x = engine::Rand::range(-0.75f, 0.75f);
        const float y = engine::Rand::range(0.0f, 2.0f);
        const float z = engine::Rand::range(-1.0f, 1.0f);
        engine::GameObject* coin = scene().instantiate(*moneyTemplate, at + engine::Vec3(x, y, z),
                                                       engine::identityRotation(), finalDump.get());
        const engine::Vec3 spin = drawKickVector();
        if (auto* body = coin->getComponent<engine::Rigidbody>()) body->AddTorque(spin * kCoinSpin);
        StartCoroutine(waitMoney(engine::Ref<engine::GameObject>(coin)));
    }
}

engine::Routine finalCube::waitMoney(engine::Ref<engine::GameObject> coin) {
    const float pause = engine::Rand::range(0.3f, 0.7f);
    co_await engine::WaitForSeconds(pause);
    if (!coin) co_return;
    // Without its body the coin stops falling and spinning; the flight moves it from here on.
    if (auto* body = coin->getComponent<engine::Rigidbody>()) scene().destroy(body);
    StartCoroutine(moneyMoveIE(coin, 0.0f));
}

// Each fixed step lifts the coin and then closes a part of the gap to the player that grows with
// time. With a step of 0.02 s, time grows by 0.04, reaches 0.72 after 18 moves and so passes 0.69;
// the 19th wake-up removes the coin.
engine::Routine finalCube::moneyMoveIE(engine::Ref<engine::GameObject> coin, float time) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (!coin) co_return;
        // Read anew each step so that the coin follows a moving runner. Without a player the
        // target is the coin's own place before the lift, so it just climbs a little per step
        // until its time is up.
        const engine::Vec3 target = player ? player->position() : coin->position();
        // Near the limit a step still closes only about a fifth of the gap, so the coin is set
        // onto the target instead of being left short of it.
        if (time > kCoinTimeLimit) {
            coin->setPosition(target);
            scene().destroy(coin.get());
            co_return;
        }
        const float fs = engine::Time::fixedDeltaTime();
        time += 2.0f * fs;
        coin->translate(engine::Vec3(0.0f, fs * kCoinRise, 0.0f), engine::Space::World);
        const engine::Vec3 p = coin->position();
        coin->setPosition(p + (target - p) * engine::clamp01(time * kCoinEase));
    }
}
