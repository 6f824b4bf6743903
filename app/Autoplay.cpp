/*
 * Plays the game without a person, one decision per frame. beforeFrame runs ahead of each frame
 * and does one of three things: queues the start tap in FrameCalls, lifts the pointer while the
 * game is in a state other than Playing, or steers. Steering finds the runner, picks the x of the
 * nearest structure ahead and turns the gap into a limited pointer drag. The runner and the
 * structure list are cached per scene and dropped when a scene with a frame count of zero appears.
 */
#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <optional>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/state/GameManager.h"

namespace app {

namespace {
// A float field of a component read through its type's registry, if it has one.
std::optional<float> floatField(const engine::Component& c, const char* name) {
    if (!c.type()) return std::nullopt;
    const auto* f = c.type()->field(name);
    if (!f) return std::nullopt;
    const nlohmann::json v = f->write(c);
    if (!v.is_number()) return std::nullopt;
    return v.get<float>();
}

engine::Component* componentOfType(const engine::GameObject& o, const std::string& type) {
    for (const auto& c : o.components())
        if (c->type() && c->type()->name() == type) return c.get();
    return nullptr;
}
}  // namespace

std::vector<engine::Ref<engine::GameObject>> blockStructures(engine::Scene& scene) {
    std::vector<engine::Ref<engine::GameObject>> out;
    // Many blocks share one parent, so the set lets each parent in once, while the vector keeps
    // the order of first sight.
    std::set<const engine::GameObject*> seen;
    for (engine::GameObject* block : scene.findAllWithTag("hookable")) {
        engine::GameObject* parent = block->parent();
        if (parent && seen.insert(parent).second) out.emplace_back(parent);
    }
    return out;
}

std::optional<float> nearestStructureX(const std::vector<engine::Ref<engine::GameObject>>& structures, float z) {
    std::optional<float> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (const engine::Ref<engine::GameObject>& ref : structures) {
        const engine::GameObject* s = ref.get();
        if (!s || !s->activeInHierarchy()) continue;
        float minZ = std::numeric_limits<float>::max();
        float maxZ = std::numeric_limits<float>::lowest();
        double sumX = 0.0;
        int count = 0;
        for (const auto& block : s->children()) {
            if (!block->activeInHierarchy() || !block->compareTag("hookable")) continue;
            const engine::Vec3 p = block->position();
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
            sumX += p.x;
            ++count;
        }
        // Example: blocks from z 10 to 14 still count for a runner at 12, with distance 0 because
        // minZ - z is clamped, and drop out once it reaches 14.
        if (count == 0 || maxZ <= z) continue;  // emptied, or wholly behind
        const float distance = std::max(0.0f, minZ - z);
        // Strictly less, so of two structures equally far the earlier in the list wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<float>(sumX / count);
        }
    }
    return best;
}

std::optional<float> nearestStructureX(engine::Scene& scene, float z) {
    return nearestStructureX(blockStructures(scene), z);
}

engine::GameObject* Autoplay::runner(engine::Scene& scene) {
    // The cached runner serves only while active; otherwise the scene is searched again, and a
    // failed search leaves the cache null.
    if (runner_ && runner_->activeInHierarchy()) return runner_.get();
    engine::GameObject* found = nullptr;
    scene.visitActive([&](engine::GameObject& o) {
        if (componentOfType(o, runnerType_)) found = &o;
        return found == nullptr;
    });
    runner_.reset(found);
    return found;
}

void Autoplay::tapStart(FrameCalls& calls) {
    // Set when the tap is queued, not when it runs, so the next frame doesn't queue a second one.
    tapped_ = true;
    calls.add([](engine::Scene& scene) {
        const auto* ui = engine::ComponentRegistry::global().find("InGameUI");
        if (ui && ui->hasMethod("StartLevel")) {
            bool present = false;
            scene.visitActive([&](engine::GameObject& o) {
                present = componentOfType(o, "InGameUI") != nullptr;
                return !present;
            });
            // With the interface present the state is never forced: if its button can't be
            // pressed, callOnScene logs that and the tap is not repeated.
            if (present) {
                callOnScene(scene, "InGameUI", "StartLevel");
                return;
            }
        }
        if (GameManager* gm = GameManager::GetInstance()) gm->UpdateGameState(GameManager::State::Playing);
    });
}

void Autoplay::beforeFrame(engine::Runtime& rt, int64_t frame, FrameCalls& calls) {
    engine::Scene& scene = rt.scene();
    if (scene.frameCount() == 0) {  // a scene that has not run yet: a new level, a new tap
        tapped_ = false;
        runner_.reset(nullptr);
        structures_.clear();
        structuresRead_ = false;
    }
    GameManager* gm = GameManager::GetInstance();
    // The frame number is the driver's count for the whole run: at 60 fps the tap comes at frame
    // 30, and a scene entered later than that gets its tap without a new wait.
    if (!tapped_ && static_cast<double>(frame) / fps_ >= kStartDelay &&
        (!gm || gm->state == GameManager::State::WaitToTap)) {
        tapStart(calls);
        return;
    }
    if (gm && gm->state != GameManager::State::Playing) {
        if (rt.input().pointerHeld) rt.input().pointerUp(rt.input().pointerX);
        return;
    }
    steer(rt);
}

void Autoplay::steer(engine::Runtime& rt) {
    engine::InputState& in = rt.input();
    const float width = static_cast<float>(rt.screenWidth);
    if (!in.pointerHeld) {
        in.pointerDown(width * 0.5f);  // a new drag moves nothing on its first frame
        return;
    }
    engine::GameObject* body = runner(rt.scene());
    if (!body) return;
    const engine::Vec3 at = body->position();
    if (!structuresRead_) {
        structures_ = blockStructures(rt.scene());
        structuresRead_ = true;
    }
    // With no structure ahead the target is world x 0.
    const float targetX = nearestStructureX(structures_, at.z).value_or(0.0f);
    const float error = targetX - at.x;
    if (std::fabs(error) < kDeadBand) return;

    // The runner moves 2 x swerveRange x swerveSpeed units for a drag across the whole screen.
    float pixelsPerUnit = width / 4.0f;
    if (const engine::Component* move = componentOfType(*body, runnerType_)) {
        const float range = floatField(*move, "swerveRange").value_or(0.0f);
        const float speed = floatField(*move, "swerveSpeed").value_or(0.0f);
        // Both factors must be positive, since they are divisors. Example: width 540, range 2 and
        // speed 1 give 135 pixels per unit, so an error of 1 unit asks for 135 pixels and the
        // limit of 540 / 30 cuts it to 18.
        if (range > 0.0f && speed > 0.0f) pixelsPerUnit = width / (2.0f * range * speed);
    }
    const float limit = width * kMaxDragPerFrame;
    const float dx = std::clamp(error * pixelsPerUnit, -limit, limit);
    const float x = in.pointerX + dx;
    if (x < 0.0f || x > width) {
        in.pointerUp(in.pointerX);  // out of room: lift the finger; the next frame presses at the centre
        return;
    }
    in.pointerMove(x);
}

}  // namespace app
