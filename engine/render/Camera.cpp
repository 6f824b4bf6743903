/*
 * Copies the object's world pose, lens and background into a new CameraView on each call, so a
 * view already taken does not follow later changes. Registration binds the four editable fields to
 * their names.
 */
#include "engine/render/Camera.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine {

CameraView Camera::view() const {
    CameraView v;
    v.position = gameObject().position();
    v.rotation = gameObject().rotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.clearColor = backgroundColor;
    return v;
}

void Camera::registerType() {
    ComponentRegistry::global()
        .add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
