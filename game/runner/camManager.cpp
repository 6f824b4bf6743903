/*
 * Moves the follow camera between three fixed framings, each with its own timer. Start and the
 * public calls all end in one easing routine that takes the timer and the target framing, so a
 * change to the easing reaches every framing. Passes share the camera's two offsets and read them
 * afresh at each tick, so a later pass goes on from wherever an earlier one has brought them.
 */
#include "game/runner/camManager.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

camManager* camManager::instance = nullptr;

void camManager::registerType() {
    engine::ComponentRegistry::global()
        .add<camManager>("camManager")
        .singleton()
        .field("Vcam", &camManager::Vcam)
        .method("PlayMode", &camManager::PlayMode)
        .method("VoxelMode", &camManager::VoxelMode)
        .method("finalMode", &camManager::finalMode)
        .validate([](const camManager& c) {
            std::vector<std::pair<std::string, std::string>> problems;
            if (!c.Vcam) problems.emplace_back("Vcam", "names no virtual camera; the framings move its offsets");
            return problems;
        });
}

void camManager::Awake() { instance = this; }

void camManager::Start() { StartCoroutine(playPass()); }

// A scene that is torn down must not leave later scenes a dangling camera component.
void camManager::OnDestroy() {
    // A newer component may have taken the pointer in its own Awake; the comparison keeps that
    // one.
    if (instance == this) instance = nullptr;
}

void camManager::PlayMode() { StartCoroutine(playPass()); }

void camManager::VoxelMode() { StartCoroutine(voxelPass()); }

void camManager::finalMode() { StartCoroutine(finalPass()); }

engine::Routine camManager::playPass() { return pass(playTime, kPlay); }

engine::Routine camManager::voxelPass() { return pass(voxelTime, kVoxel); }

engine::Routine camManager::finalPass() { return pass(finalTime, kFinal); }

// The timer is a member taken by reference: two passes to one framing advance it together, and the
// first to find it past 0.7 zeroes it for the other as well.
engine::Routine camManager::pass(float& timer, Framing to) {
    for (;;) {
        co_await engine::WaitForEndOfFrame{};
        // The camera is looked up at every tick: the level may swap or remove it.
        engine::VirtualCamera* cam = Vcam.get();
        if (!cam && !reportedNoCamera_) {
            reportedNoCamera_ = true;
            engine::Log::error("camManager on '" + gameObject().path() +
                               "': field 'Vcam' names no virtual camera; the framings have nothing to move");
        }
        // The exact set closes a real gap: at a 0.02 s step the 18 shares rise from 0.012 to 0.216
        // and leave about a tenth of the distance.
        if (timer > 0.7f) {
            timer = 0.0f;
            if (cam) {
                cam->followOffset = to.followOffset;
                cam->aimOffset = to.aimOffset;
            }
            co_return;
        }
        // Twice the physics step per frame, whatever the frame's length: at 0.02 s, 18 easing frames.
        timer += 2.0f * engine::Time::fixedDeltaTime();
        const float f = engine::clamp01(timer * 0.3f);
        if (cam) {
            cam->followOffset = cam->followOffset + (to.followOffset - cam->followOffset) * f;
            cam->aimOffset = cam->aimOffset + (to.aimOffset - cam->aimOffset) * f;
        }
    }
}
