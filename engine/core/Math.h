#pragma once
// Vector and rotation helpers in the game's conventions: x right, y up, z forward (left-handed),
// Euler angles in degrees applied z first, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

// The farthest a place in a level may lie from the origin on any axis, in world units. The game's
// track spans a few hundred units; past this bound single precision has no room for its motions and
// the physics tree's box volumes overflow. Level files are held to it, and so are colliders at run time.
inline constexpr float kMaxWorldCoordinate = 1e9f;

inline Quat identityRotation() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Degrees, z first, then x, then y.
Quat eulerToQuat(Vec3 degrees);
// The inverse of eulerToQuat, each angle in [0, 360).
Vec3 quatToEuler(Quat q);
// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);
// Normalised linear blend: component-wise lerp of the sign-aligned quaternions, then normalise.
Quat nlerp(Quat from, Quat to, float t);
inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace engine
