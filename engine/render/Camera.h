#pragma once
// The camera component: the scene is drawn from the object's world position and rotation.
#include "engine/core/Component.h"
#include "engine/render/Frame.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // What the renderer needs, from the object's current world pose.
    CameraView view() const;

    static void registerType();
};

}  // namespace engine
