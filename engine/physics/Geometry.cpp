#include "engine/physics/Geometry.h"

#include <cmath>
#include <limits>
#include <utility>

namespace engine::geom {

std::optional<RayHit> rayBox(glm::vec3 origin, glm::vec3 dir, float maxDistance, const Box& box) {
    // Slab test in the box's own frame; the frame is orthonormal, so distances carry over unchanged.
    const glm::mat3 toLocal = glm::transpose(box.axes);
    const glm::vec3 p = toLocal * (origin - box.center);
    const glm::vec3 v = toLocal * dir;
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float h = box.half[i];
        if (v[i] == 0.0f) {
            if (p[i] < -h || p[i] > h) return std::nullopt;
            continue;
        }
        const float inv = 1.0f / v[i];
        float t0 = (-h - p[i]) * inv;
        float t1 = (h - p[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
            enterSign = v[i] > 0.0f ? -1.0f : 1.0f;
        }
        if (t1 < tExit) tExit = t1;
    }
    // No entry plane, entry after exit, or an entry behind the origin: the origin is inside the box,
    // the box lies behind the ray, or the ray misses it.
    if (enterAxis < 0 || tEnter > tExit || tEnter < 0.0f || tEnter > maxDistance) return std::nullopt;
    return RayHit{tEnter, box.axes[enterAxis] * enterSign};
}

std::optional<RayHit> raySphere(glm::vec3 origin, glm::vec3 dir, float maxDistance, const Sphere& sphere) {
    const glm::vec3 m = origin - sphere.center;
    const float r2 = sphere.radius * sphere.radius;
    if (glm::dot(m, m) < r2) return std::nullopt;  // starts inside
    const float b = glm::dot(m, dir);
    if (b > 0.0f) return std::nullopt;  // heads away
    // Distance of the sphere's centre from the ray's line, without the cancellation of b^2 - c.
    const glm::vec3 closest = m - b * dir;
    const float h2 = r2 - glm::dot(closest, closest);
    if (h2 < 0.0f) return std::nullopt;
    float t = -b - std::sqrt(h2);
    if (t < 0.0f) t = 0.0f;
    if (t > maxDistance) return std::nullopt;
    const glm::vec3 out = origin + dir * t - sphere.center;
    const float len = glm::length(out);
    return RayHit{t, len > 0.0f ? out / len : -dir};
}

bool overlap(const Sphere& a, const Sphere& b) {
    const glm::vec3 d = a.center - b.center;
    const float r = a.radius + b.radius;
    return glm::dot(d, d) <= r * r;
}

bool overlap(const Sphere& s, const Box& b) {
    const glm::vec3 p = glm::transpose(b.axes) * (s.center - b.center);
    const glm::vec3 q = glm::clamp(p, -b.half, b.half);
    const glm::vec3 d = p - q;
    return glm::dot(d, d) <= s.radius * s.radius;
}

bool overlap(const Box& a, const Box& b) {
    // Separating axis test over the 15 candidate axes. The small epsilon keeps the cross-product
    // axes of nearly parallel edges from reporting a separation that is only rounding.
    constexpr float kEps = 1e-6f;
    float R[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(R[i][j]) + kEps;
        }
    const glm::vec3 d = b.center - a.center;
    const float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
    const glm::vec3& ea = a.half;
    const glm::vec3& eb = b.half;

    for (int i = 0; i < 3; ++i) {
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        const float proj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(proj) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

}  // namespace engine::geom
