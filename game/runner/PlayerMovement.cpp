/*
 * Drives the runner through a level: it moves forward at the current speed, follows the pointer
 * sideways and draws the camera target after it. Modes change the speed gradually through routines
 * on the fixed step, while movement itself runs per rendered frame and only in the Playing state.
 * Trigger contacts end the run: "final" sets the closing speed, and the first "finalCube" stops
 * the game, stores the depth reached and announces the win a second later.
 */
#include "game/runner/PlayerMovement.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameEvents.h"
#include "game/hook/Player.h"
#include "game/runner/camManager.h"
#include "game/state/GameManager.h"

PlayerMovement* PlayerMovement::instance = nullptr;

namespace {
constexpr const char* kHighScoreKey = "highscore";

// False as well while there is no GameManager, so the runner then stands still.
bool playing() {
    const GameManager* gm = GameManager::GetInstance();
    return gm && gm->state == GameManager::State::Playing;
}
}  // namespace

void PlayerMovement::registerType() {
    engine::ComponentRegistry::global()
        .add<PlayerMovement>("PlayerMovement")
        .singleton()
        .requiresTag("final")
        .field("speed", &PlayerMovement::speed)
        .field("swerveRange", &PlayerMovement::swerveRange)
        .field("swerveSpeed", &PlayerMovement::swerveSpeed)
        .field("camTarget", &PlayerMovement::camTarget)
        .field("mode", &PlayerMovement::mode)
        .validate([](const PlayerMovement& m) {
            std::vector<std::pair<std::string, std::string>> problems;
            if (!m.camTarget)
                problems.emplace_back("camTarget", "names no object; the camera target trails the runner");
            return problems;
        });
    // The runner rig carries the thrower, its hooks and the hanging cluster, whose code divides by
    // world scales: a rig flattened to nothing on an axis (its own scale or a parent's) cannot play.
    engine::ComponentRegistry::global().addSceneCheck(
        "PlayerMovement: runner scale", [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
            scene.visitAll([&](engine::GameObject& runner) {
                if (!runner.getComponent<PlayerMovement>()) return;
                // World scale is the product along the parents, so a zero on any ancestor flattens
                // the rig as surely as its own.
                for (const engine::GameObject* o = &runner; o; o = o->parent()) {
                    const engine::Vec3 s = o->localScale();
                    if (s.x != 0.0f && s.y != 0.0f && s.z != 0.0f) continue;
                    // Room enough: %g writes at most 13 characters for a double, so three numbers
                    // with brackets and separators take 45.
                    char found[80];
                    std::snprintf(found, sizeof found, "[%g, %g, %g]", static_cast<double>(s.x),
                                  static_cast<double>(s.y), static_cast<double>(s.z));
                    out.push_back({o->path(), false, "", "scale",
                                   std::string("expected a scale with no zero axis (the runner rig '") + runner.path() +
                                       "' plays under it), found " + found});
                    // Leaves the visit of this runner only, so each runner reports its nearest
                    // flattened object and the scene visit goes on.
                    return;
                }
            });
        });
}

// With several runners, the one that woke last is the instance.
void PlayerMovement::Awake() { instance = this; }

// A scene that is torn down must not leave later scenes a dangling runner.
void PlayerMovement::OnDestroy() {
    // The comparison keeps a newer runner registered when an older one is destroyed after it.
    if (instance == this) instance = nullptr;
}

void PlayerMovement::Start() {
    finalParent = scene().findWithTag("final");
    if (!finalParent)
        engine::Log::error("PlayerMovement on '" + gameObject().path() +
                           "': the level has no active object tagged \"final\"; the finish cannot measure its depth");
    if (!camTarget)
        engine::Log::error("PlayerMovement on '" + gameObject().path() +
                           "': field 'camTarget' names no object; the camera target will not follow the runner");
    // Replaces whatever mode the level file gave, so a run begins with the ramp to speed 3.
    UpdateMode(Mode::playMode);
}

void PlayerMovement::Update() {
    if (playing()) HandleMovement();
}

void PlayerMovement::HandleMovement() {
    engine::GameObject& rig = gameObject();
    const float dt = engine::Time::deltaTime();

    // World space keeps the course along z however the rig is turned.
    rig.translate(engine::Vec3(0.0f, 0.0f, 1.0f) * speed * dt, engine::Space::World);

    if (engine::Input::pointerHeld()) {
        const float p = engine::Input::pointerX();
        // The first frame of a touch starts from its own position, so the difference is zero and
        // the runner does not jump.
        if (!lastPos) lastPos = p;
        const float prev = *lastPos;
        lastPos = p;
        const float width = static_cast<float>(engine::Screen::width());
        engine::Vec3 pos = rig.position();
        // A drag across the whole screen moves the runner 2 * swerveRange * swerveSpeed units.
        // With range 2, swerve speed 1 and a width of 1000, a drag of 250 pixels gives 250 / (1000
        // / 4) = 1 unit.
        float x = pos.x + (p - prev) / (width / (2.0f * swerveRange * swerveSpeed));
        if (x < -swerveRange) x = -swerveRange;
        else if (x > swerveRange) x = swerveRange;
        pos.x = x;
        rig.setPosition(pos);
    }
    // Forgotten on release, so the next touch is not measured from where the last one ended.
    if (engine::Input::pointerReleased()) lastPos.reset();

    if (engine::GameObject* target = camTarget.get()) {
        const engine::Vec3 r = rig.position();
        const engine::Vec3 c = target->position();
        // Closes part of the gap per frame, faster sideways than forward: at dt 0.02 it covers
        // 0.18 of x and 0.1 of z. The clamp prevents overshoot on long frames, as dt 0.25 would
        // otherwise give 1.25 on z. Height is held at 0.
        target->setPosition(
            {c.x + (r.x - c.x) * engine::clamp01(dt * 9.0f), 0.0f, c.z + (r.z - c.z) * engine::clamp01(dt * 5.0f)});
    }
}

void PlayerMovement::UpdateMode(Mode newMode) {
    mode = newMode;
    // Recorded before the routine starts, so the event marks the request and not the moment the
    // new speed is reached.
    GameEvents::record("mode", {{"mode", engine::FieldCodec<Mode>::write(newMode)}});
    switch (newMode) {
        case Mode::playMode: StartCoroutine(playIE()); break;
        case Mode::voxelMode: StartCoroutine(voxelIE()); break;
        case Mode::midMode: StartCoroutine(midIE()); break;
        default: engine::Log::debug("hata!"); break;
    }
}

engine::Routine PlayerMovement::playIE() { return ramp(playTime, 5.0f, 3.0f); }

engine::Routine PlayerMovement::voxelIE() { return ramp(voxelTime, 5.0f, 1.0f); }

engine::Routine PlayerMovement::midIE() { return ramp(midTime, 3.0f, 10.0f); }

// Eases speed toward the target by a growing share of the gap, then sets it exactly. With
// increment 5, target 3 and a fixed step of 0.02 s, a start from 0 gives 0.09 and then 0.2646. A
// smaller increment makes a longer ramp. The timer is a reference held across waits, so it must be
// a member that outlives the routine; each mode passes its own, so ramps do not advance each
// other's timers.
engine::Routine PlayerMovement::ramp(float& timer, float increment, float target) {
    for (;;) {
        co_await engine::WaitForFixedUpdate{};
        if (timer > 0.7f) {
            // Back to zero, so the next ramp of this mode starts from its gentle beginning.
            timer = 0.0f;
            speed = target;
            co_return;
        }
        timer += increment * engine::Time::fixedDeltaTime();
        speed = speed + (target - speed) * engine::clamp01(timer * 0.3f);
    }
}

void PlayerMovement::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& touched = other.gameObject();
    if (touched.compareTag("final")) {
        // Once only: the trigger stays off for the rest of the level.
        if (auto* box = touched.getComponent<engine::BoxCollider>()) box->setEnabled(false);
        finalMode();
    } else if (touched.compareTag("finalCube")) {
        // Several cubes may be touched in one physics step; only the first contact is the finish.
        if (finished_) return;
        finished_ = true;
        GameManager* gm = GameManager::GetInstance();
        // Stop comes first: Update moves the runner only while Playing, so it stays at the place
        // of contact.
        if (gm) gm->UpdateGameState(GameManager::State::Stop);
        if (gm && !gm->TwoHookMode)
            if (Player* thrower = Player::GetInstance()) thrower->finalDead();  // the hand's finish pose
        // Measured now, at the contact, and not after the wait for the win.
        highScoreSet();
        StartCoroutine(waitWin());
        engine::Haptics::current().play(engine::HapticType::Success);
    }
}

void PlayerMovement::finalMode() {
    // Set at once, without a ramp.
    speed = 2.0f;
    GameEvents::record("final", {{"speed", engine::reportFloat(speed)}});
    if (camManager* cam = camManager::GetInstance()) cam->finalMode();
}

void PlayerMovement::highScoreSet() {
    engine::PreferenceStore& store = engine::PreferenceStore::current();
    // Read before anything is stored, so that a first finish counts whatever its depth, even a
    // negative one.
    const bool had = store.hasKey(kHighScoreKey);
    const engine::GameObject* frame = finalParent.get();
    if (!frame) {
        engine::Log::error("PlayerMovement on '" + gameObject().path() +
                           "': no object tagged \"final\" to measure the depth in; the high score is not saved");
        return;
    }
    // Depth is the local z in the "final" object's frame, so that object's position, rotation and
    // scale all affect the score.
    const float depth = frame->inverseTransformPoint(gameObject().position()).z;
    // Only a strictly greater depth replaces the old one: with 12.5 stored, another 12.5 is not
    // saved but 12.6 is.
    const bool saved = !had || depth > store.getFloat(kHighScoreKey);
    if (saved) store.setFloat(kHighScoreKey, depth);
    GameEvents::record("finish", {{"depth", engine::reportFloat(depth)}, {"saved", saved}});
}

engine::Routine PlayerMovement::waitWin() {
    co_await engine::WaitForSeconds(1.0f);
    // Looked up after the wait, since the manager may have gone in that second; the "win" event is
    // recorded either way.
    if (GameManager* gm = GameManager::GetInstance()) gm->UpdateGameState(GameManager::State::Win);
    GameEvents::record("win");
}
