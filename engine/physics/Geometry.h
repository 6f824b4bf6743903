#pragma once
// Exact intersection tests between rays, spheres and oriented boxes, in world space and single
// precision. Bullet's tree finds the candidates; these decide. Touching counts as overlapping.
#include <glm/glm.hpp>
#include <optional>

namespace engine::geom {

// An oriented box: `axes` columns are the box's unit axes in world space, `half` its half extents
// along them (never negative).
struct Box {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};
    glm::vec3 half{0.5f};
};

struct Sphere {
    glm::vec3 center{0.0f};
    float radius = 0.5f;
};

struct RayHit {
    float distance = 0.0f;
    glm::vec3 normal{0.0f};
};

// `dir` must be of unit length. A ray whose origin lies strictly inside the shape reports nothing;
// an origin on the surface that heads into the shape hits at distance 0. Hits beyond maxDistance
// are not reported.
std::optional<RayHit> rayBox(glm::vec3 origin, glm::vec3 dir, float maxDistance, const Box& box);
std::optional<RayHit> raySphere(glm::vec3 origin, glm::vec3 dir, float maxDistance, const Sphere& sphere);

bool overlap(const Sphere& a, const Sphere& b);
bool overlap(const Sphere& s, const Box& b);
bool overlap(const Box& a, const Box& b);

}  // namespace engine::geom
