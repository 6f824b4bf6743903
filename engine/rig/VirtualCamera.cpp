/*
 * Moves virtual cameras toward their wanted poses with exponential damping and writes the result
 * onto their objects. Enabling and disabling maintain the rig's list in order of activation, and
 * lateFrame() advances the cameras on it. Until placed_ is set the object's own pose counts as the
 * camera's, and the first advance() snaps instead of damping.
 */
#include "engine/rig/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

float dampingFraction(float seconds, float dt) {
    if (seconds <= 0.0f) return 1.0f;
    if (dt <= 0.0f) return 0.0f;
    // ln(100): after `seconds` only 1% of the gap is left.
    constexpr float kLn100 = 4.60517019f;
    // Independent of frame rate: with seconds = 1, a dt of 0.5 closes 90%, and a second one closes
    // 90% of the rest, leaving 1%.
    return 1.0f - std::exp(-kLn100 * dt / seconds);
}

Vec3 VirtualCamera::position() const { return placed_ ? position_ : gameObject().position(); }

Quat VirtualCamera::rotation() const { return placed_ ? rotation_ : gameObject().rotation(); }

Vec3 VirtualCamera::wantedPosition() const {
    if (const GameObject* target = follow.get()) return target->position() + followOffset;
    return position();
}

Quat VirtualCamera::wantedRotation(Vec3 from) const {
    const GameObject* target = lookAt.get();
    if (!target) return rotation();
    const Vec3 toAim = target->position() + aimOffset - from;
    // Standing on the aim point gives no direction: keep looking the way it does.
    if (glm::dot(toAim, toAim) < 1e-12f) return rotation();
    return lookRotation(toAim, kUp);
}

void VirtualCamera::place(Vec3 p, Quat q) {
    position_ = p;
    rotation_ = q;
    placed_ = true;
    gameObject().setPosition(p);
    gameObject().setRotation(q);
}

void VirtualCamera::snap() {
    // The position must come first, since the aim direction is measured from it.
    const Vec3 p = wantedPosition();
    place(p, wantedRotation(p));
}

void VirtualCamera::advance(float dt) {
    if (!placed_) {
        snap();
        return;
    }
    const Vec3 want = wantedPosition();
    Vec3 p = position_;
    for (int axis = 0; axis < 3; ++axis) p[axis] += (want[axis] - p[axis]) * dampingFraction(damping[axis], dt);
    // Aims from the damped position rather than the wanted one, so with aimDamping 0 the camera
    // faces its aim point even while it lags behind.
    place(p, nlerp(rotation_, wantedRotation(p), dampingFraction(aimDamping, dt)));
}

void VirtualCamera::OnEnable() {
    auto& list = scene().system<VirtualCameraRig>().cameras_;
    // Removing any earlier entry avoids a duplicate and puts the camera at the end, where live()
    // looks.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    // Forgets the old pose, so a camera switched back on does not glide in from where it was.
    placed_ = false;
}

void VirtualCamera::OnDisable() {
    // Without a rig there is no list to leave.
    if (auto* rig = scene().findSystem<VirtualCameraRig>()) {
        auto& list = rig->cameras_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void VirtualCameraRig::lateFrame(float dt) {
    // A camera's move never enables or disables another, but copy anyway: the list is the rig's.
    const std::vector<VirtualCamera*> now = cameras_;
    for (VirtualCamera* cam : now) cam->advance(dt);
}

void VirtualCamera::registerType() {
    ComponentRegistry::global()
        .add<VirtualCamera>("VirtualCamera")
        .field("follow", &VirtualCamera::follow)
        .field("followOffset", &VirtualCamera::followOffset)
        .field("damping", &VirtualCamera::damping)
        .field("lookAt", &VirtualCamera::lookAt)
        .field("aimOffset", &VirtualCamera::aimOffset)
        .field("aimDamping", &VirtualCamera::aimDamping)
        .field("fieldOfView", &VirtualCamera::fieldOfView)
        .field("nearClipPlane", &VirtualCamera::nearClipPlane)
        .field("farClipPlane", &VirtualCamera::farClipPlane);
}

}  // namespace engine
