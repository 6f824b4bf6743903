#pragma once
// A virtual camera: it stands at a follow offset from the object it follows and turns toward an aim
// offset from the object it aims at, closing on both with damping. After every frame's updates, before
// rendering, the scene's rig moves each active virtual camera and writes its pose onto its own object,
// so a Camera component on that object draws from it; the renderer may also read the live camera's
// pose and lens directly.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class GameObject;
class Scene;

class VirtualCamera : public Component {
public:
    // --- body: where the camera stands
    Ref<GameObject> follow;                 // none: the camera keeps its position
    Vec3 followOffset{0.0f, 0.0f, -10.0f};  // world axes, from the follow target's position
    // Seconds to close 99% of a gap to the wanted position, per world axis; 0 snaps.
    Vec3 damping{1.0f, 1.0f, 1.0f};

    // --- aim: where it looks
    Ref<GameObject> lookAt;  // none: the camera keeps its rotation
    Vec3 aimOffset{0.0f};    // world axes, from the aim target's position
    // Seconds to close 99% of the turn toward the aim point; 0 snaps.
    float aimDamping = 0.0f;

    // --- lens
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    // The pose as last placed by the rig (the object's pose until then).
    Vec3 position() const;
    Quat rotation() const;
    float fov() const { return fieldOfView; }

    // Where the camera wants to stand and look now, without damping.
    Vec3 wantedPosition() const;
    Quat wantedRotation(Vec3 from) const;

    // One rig step of `dt` scaled seconds: moves the pose toward the wanted one and writes it onto
    // the object. The first step after the camera becomes active snaps, whatever the damping.
    void advance(float dt);
    // Puts the camera on its wanted pose now.
    void snap();

    void OnEnable() override;
    void OnDisable() override;

    static void registerType();

private:
    void place(Vec3 p, Quat q);

    Vec3 position_{0.0f};
    Quat rotation_ = identityRotation();
    bool placed_ = false;
};

// The scene's camera rig: moves every active virtual camera once per frame, after the updates.
class VirtualCameraRig : public SceneSystem {
public:
    explicit VirtualCameraRig(Scene&) {}
    void lateFrame(float dt) override;

    // The camera the scene is seen through: the one most recently made active; null when none is.
    VirtualCamera* live() const { return cameras_.empty() ? nullptr : cameras_.back(); }
    const std::vector<VirtualCamera*>& cameras() const { return cameras_; }

private:
    friend class VirtualCamera;
    std::vector<VirtualCamera*> cameras_;  // in the order they became active
};

// Fraction of a gap that exponential damping closes in `dt` seconds when `seconds` close 99% of it.
// 1 when `seconds` is 0 or less; 0 when `dt` is 0 or less.
float dampingFraction(float seconds, float dt);

}  // namespace engine
