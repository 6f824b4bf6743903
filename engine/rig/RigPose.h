#pragma once

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

// A world position and rotation, as the rigs take their anchors and hand out their results.
struct RigPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The shortest rotation that turns unit vector `from` onto unit vector `to`.
// Opposite vectors turn half a circle about any axis perpendicular to `from`.
inline glm::quat rotationBetween(const glm::vec3& from, const glm::vec3& to) {
    const float d = glm::dot(from, to);
    if (d >= 1.0f - 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (d <= -1.0f + 1e-6f) {
        glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), from);
        axis = glm::normalize(axis);
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    const glm::vec3 c = glm::cross(from, to);
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// Unit rotation of q; a zero or non-finite quaternion counts as no rotation.
inline glm::quat safeNormalize(const glm::quat& q) {
    const float len = glm::length(q);
    if (!(len > 1e-12f) || !std::isfinite(len)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q / len;
}

// Normalised linear blend of two rotations (sign-aligned), the blend the game uses everywhere.
inline glm::quat nlerpRotation(const glm::quat& a, glm::quat b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;
    const glm::quat q = a * (1.0f - t) + b * t;
    const float len = glm::length(q);
    return len > 1e-12f ? q / len : a;
}

}  // namespace engine
