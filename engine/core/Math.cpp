/*
 * Converts between Euler angles, quaternions and look directions, and blends rotations.
 * eulerToQuat and quatToEuler depend on the same product order, so a change in one needs the
 * other's matrix reads derived again.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace engine {

Quat eulerToQuat(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, kRight);
    const Quat qy = glm::angleAxis(r.y, kUp);
    const Quat qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

namespace {
float wrapDegrees(float d) {
    float w = std::fmod(d, 360.0f);
    if (w < 0.0f) w += 360.0f;
    // A tiny negative such as -1e-8 rounds to exactly 360 after the addition; this brings it back
    // to 0.
    if (w >= 360.0f) w -= 360.0f;
    return w;
}
}  // namespace

Vec3 quatToEuler(Quat q) {
    // Rotation matrix of Ry * Rx * Rz; read the angles back from it.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]
    const float sinX = -m[2][1];
    float x, y, z;
    if (std::fabs(sinX) < 0.9999999f) {
        x = std::asin(glm::clamp(sinX, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // At x = ±90 degrees, y and z turn about the same axis, so z is set to 0 and y takes both:
        // (90, 50, 20) comes back as (90, 30, 0).
        x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    if (glm::dot(forward, forward) < 1e-12f) return identityRotation();
    const Vec3 z = glm::normalize(forward);
    Vec3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-12f) {
        // forward parallel to up: pick any perpendicular right axis
        x = glm::cross(std::fabs(z.y) < 0.99f ? kUp : kRight, z);
    }
    x = glm::normalize(x);
    const Vec3 y = glm::cross(z, x);
    return glm::quat_cast(glm::mat3(x, y, z));
}

Quat nlerp(Quat from, Quat to, float t) {
    // q and -q are the same rotation; flipping the sign blends along the shorter way.
    if (glm::dot(from, to) < 0.0f) to = -to;
    const Quat q(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                 from.z + (to.z - from.z) * t);
    return glm::normalize(q);
}

}  // namespace engine
