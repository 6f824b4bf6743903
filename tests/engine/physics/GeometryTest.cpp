/*
 * Checks the ray and overlap functions of engine::geom on single shapes, with no physics world
 * around them. The larger tests walk a table of cases: a row holds the input and the expected
 * answer, a loop feeds it to the function, and SCOPED_TRACE puts the row's name into a failure
 * message. The expected numbers are worked out by hand from half extents and radii, and many rows
 * come in pairs just inside and just outside a limit. No state passes from one test to the next,
 * so rows can be added or reordered freely.
 */
#include "engine/physics/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>

namespace {

using engine::geom::Box;
using engine::geom::Sphere;

constexpr float kInf = std::numeric_limits<float>::infinity();

// angleAxis takes radians, hence the conversion. A positive angle turns +z towards +x, so at 45
// degrees the local x axis points along (0.707, 0, -0.707).
glm::mat3 yawDegrees(float deg) {
    return glm::mat3_cast(glm::angleAxis(glm::radians(deg), glm::vec3(0.0f, 1.0f, 0.0f)));
}

// The box spans -0.5 to 0.5 on each axis. A ray that starts inside finds nothing, whichever way it
// heads; one that starts on the surface hits at distance 0 when it heads in and misses when it
// heads out.
TEST(GeometryRayBox, TableOfRays) {
    const Box unit{glm::vec3(0.0f), glm::mat3(1.0f), glm::vec3(0.5f)};
    struct Case {
        const char* what;
        glm::vec3 origin;
        glm::vec3 dir;
        float maxDistance;
        bool hit;
        float distance;
        glm::vec3 normal;
    };
    // From z = -2 the near face at -0.5 is 1.5 away. That length is an inclusive limit: a range of
    // 1.5 hits and 1.49 misses.
    const Case cases[] = {
        {"straight at the -z face", {0, 0, -2}, {0, 0, 1}, kInf, true, 1.5f, {0, 0, -1}},
        {"straight at the +x face", {3, 0.2f, 0}, {-1, 0, 0}, kInf, true, 2.5f, {1, 0, 0}},
        {"max distance just reaches", {0, 0, -2}, {0, 0, 1}, 1.5f, true, 1.5f, {0, 0, -1}},
        {"max distance just short", {0, 0, -2}, {0, 0, 1}, 1.49f, false, 0, {}},
        {"pointing away", {0, 0, -2}, {0, 0, -1}, kInf, false, 0, {}},
        {"passing beside", {0.51f, 0, -2}, {0, 0, 1}, kInf, false, 0, {}},
        {"grazing an edge counts", {0.5f, 0, -2}, {0, 0, 1}, kInf, true, 1.5f, {0, 0, -1}},
        {"from the centre: inside", {0, 0, 0}, {0, 0, 1}, kInf, false, 0, {}},
        {"from just inside a face: inside", {0, 0, 0.49f}, {0, 0, 1}, kInf, false, 0, {}},
        {"from just inside, heading in: inside", {0, 0, 0.49f}, {0, 0, -1}, kInf, false, 0, {}},
        {"on the surface heading in", {0, 0, -0.5f}, {0, 0, 1}, kInf, true, 0.0f, {0, 0, -1}},
        {"on the surface heading out", {0, 0, 0.5f}, {0, 0, 1}, kInf, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = engine::geom::rayBox(c.origin, glm::normalize(c.dir), c.maxDistance, unit);
        // The ASSERT leaves the whole test, not just this row, because the lines below would
        // otherwise read through an empty optional.
        ASSERT_EQ(hit.has_value(), c.hit);
        // Rows that expect a miss hold filler for distance and normal, which must not be compared.
        if (!c.hit) continue;
        EXPECT_FLOAT_EQ(hit->distance, c.distance);
        EXPECT_FLOAT_EQ(hit->normal.x, c.normal.x);
        EXPECT_FLOAT_EQ(hit->normal.y, c.normal.y);
        EXPECT_FLOAT_EQ(hit->normal.z, c.normal.z);
    }
}

TEST(GeometryRayBox, RotatedBoxIsHitOnItsCorner) {
    // A unit cube turned 45 degrees about y shows an edge to a ray along z: the edge sits at
    // z = -sqrt(0.5), nearer than the unturned face at -0.5.
    const Box turned{glm::vec3(0.0f), yawDegrees(45.0f), glm::vec3(0.5f)};
    const auto hit = engine::geom::rayBox({0, 0, -3}, {0, 0, 1}, kInf, turned);
    ASSERT_TRUE(hit);
    // 3 - 0.7071 = 2.2929. The rotation goes through a sine and a cosine, so the result is
    // compared with a tolerance.
    EXPECT_NEAR(hit->distance, 3.0f - std::sqrt(0.5f), 1e-5f);
    // Beside the unturned cube but inside the turned one's reach.
    EXPECT_TRUE(engine::geom::rayBox({0.6f, 0, -3}, {0, 0, 1}, kInf, turned));
    // The turned cube reaches x = 0.7071 to either side: 0.6 above still meets it, 0.72 passes by.
    EXPECT_FALSE(engine::geom::rayBox({0.72f, 0, -3}, {0, 0, 1}, kInf, turned));
}

TEST(GeometryRaySphere, TableOfRays) {
    // Along the z axis the surface lies at z = 4 and z = 6, so the head-on ray from the origin
    // travels 4 units and a range of 3.9 falls short.
    const Sphere s{glm::vec3(0, 0, 5), 1.0f};
    struct Case {
        const char* what;
        glm::vec3 origin;
        glm::vec3 dir;
        float maxDistance;
        bool hit;
        float distance;
    };
    const Case cases[] = {
        {"head on", {0, 0, 0}, {0, 0, 1}, kInf, true, 4.0f},
        {"out of reach", {0, 0, 0}, {0, 0, 1}, 3.9f, false, 0},
        {"beside", {1.01f, 0, 0}, {0, 0, 1}, kInf, false, 0},
        {"away", {0, 0, 0}, {0, 0, -1}, kInf, false, 0},
        {"from the centre", {0, 0, 5}, {0, 0, 1}, kInf, false, 0},
        {"from inside near the surface", {0, 0, 4.05f}, {0, 0, 1}, kInf, false, 0},
        {"on the surface heading in", {0, 0, 4}, {0, 0, 1}, kInf, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = engine::geom::raySphere(c.origin, glm::normalize(c.dir), c.maxDistance, s);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (c.hit) {
            EXPECT_NEAR(hit->distance, c.distance, 1e-6f);
        }
    }
    // The table has no normal column, so the normal is checked once here: the ray arrives at (0,
    // 0, 4), where the outward direction is -z.
    const auto hit = engine::geom::raySphere({0, 0, 0}, {0, 0, 1}, kInf, s);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-6f);
}

TEST(GeometryOverlap, SphereAgainstBoxTable) {
    const Box block{glm::vec3(0.0f), glm::mat3(1.0f), glm::vec3(0.5f)};
    const Box turned{glm::vec3(0.0f), yawDegrees(45.0f), glm::vec3(0.5f)};
    struct Case {
        const char* what;
        const Box* box;
        glm::vec3 center;
        float radius;
        bool overlap;
    };
    // With radius 0.4, c is within reach (0.396) and f is not (0.424). On x or y alone f is just
    // 0.30 away, so a test of bounds would wrongly report an overlap.
    const float c = 0.5f + 0.28f;  // diagonal offset: corner distance sqrt(2) * 0.28 = 0.396
    const float f = 0.5f + 0.30f;  // diagonal offset: corner distance sqrt(2) * 0.30 = 0.424
    // The turned box has an edge at z = 0.707: a centre at 1.05 is 0.343 away and overlaps, one at
    // 1.15 is 0.443 away and does not.
    const Case cases[] = {
        {"face, just inside", &block, {0.89f, 0, 0}, 0.4f, true},
        {"face, just outside", &block, {0.91f, 0, 0}, 0.4f, false},
        {"edge, within reach", &block, {c, c, 0}, 0.4f, true},
        {"edge, bounds overlap but shape does not", &block, {f, f, 0}, 0.4f, false},
        {"corner, within reach", &block, {0.7f, 0.7f, 0.7f}, 0.4f, true},      // 0.346
        {"corner, out of reach", &block, {0.75f, 0.75f, 0.75f}, 0.4f, false},  // 0.433
        {"centre inside the box", &block, {0.1f, 0.1f, 0.1f}, 0.01f, true},
        {"turned box, near its edge", &turned, {0, 0, 0.75f + 0.3f}, 0.4f, true},  // edge at 0.707
        {"turned box, beyond its edge", &turned, {0, 0, 0.75f + 0.4f}, 0.4f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(engine::geom::overlap(Sphere{k.center, k.radius}, *k.box), k.overlap);
    }
}

TEST(GeometryOverlap, BoxAgainstBoxTable) {
    const Box a{glm::vec3(0.0f), glm::mat3(1.0f), glm::vec3(0.5f)};
    struct Case {
        const char* what;
        Box b;
        bool overlap;
    };
    // Touching counts as overlap. In the row where only bounds overlap, the centres are 1.414
    // apart along the diagonal, while the first box reaches 0.707 that way and the turned one 0.5,
    // which leaves a gap of 0.207.
    const Case cases[] = {
        {"face to face, touching", {{1.0f, 0, 0}, glm::mat3(1.0f), glm::vec3(0.5f)}, true},
        {"face to face, apart", {{1.01f, 0, 0}, glm::mat3(1.0f), glm::vec3(0.5f)}, false},
        {"diagonal, apart", {{1.05f, 1.05f, 0}, glm::mat3(1.0f), glm::vec3(0.5f)}, false},
        // The turned box's edge reaches 0.707 towards the first: bounds overlap at 1.2 - 0.707 = 0.49.
        {"turned, edge reaching in", {{1.2f, 0, 0}, yawDegrees(45.0f), glm::vec3(0.5f)}, true},
        {"turned, edge short", {{1.22f, 0, 0}, yawDegrees(45.0f), glm::vec3(0.5f)}, false},
        // Turned about y and shifted diagonally: its bounds overlap the first, its faces do not.
        {"turned, only bounds overlap", {{1.0f, 0, 1.0f}, yawDegrees(45.0f), glm::vec3(0.5f)}, false},
        {"inside the other", {{0.1f, 0.1f, 0.1f}, glm::mat3(1.0f), glm::vec3(0.1f)}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Asked both ways round, since the answer must not depend on which box comes first.
        EXPECT_EQ(engine::geom::overlap(a, k.b), k.overlap);
        EXPECT_EQ(engine::geom::overlap(k.b, a), k.overlap);
    }
}

TEST(GeometryOverlap, SphereAgainstSphere) {
    // The radii add up to 1.0, so centres 0.99 apart overlap and centres 1.01 apart do not.
    EXPECT_TRUE(engine::geom::overlap(Sphere{{0, 0, 0}, 0.5f}, Sphere{{0.99f, 0, 0}, 0.5f}));
    EXPECT_FALSE(engine::geom::overlap(Sphere{{0, 0, 0}, 0.5f}, Sphere{{1.01f, 0, 0}, 0.5f}));
}

}  // namespace
