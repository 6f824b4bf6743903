/*
 * Hangs small trees of bones from an anchor, steps them and compares the blended poses with the
 * rest poses. Settings, where a case changes them, go in before build; colliders follow it, and
 * step then takes the time and the anchor pose for each frame. Build can refuse a tree, so the
 * cases that go on to step assert its result first. The shared measure is deviation, which is near
 * zero when the bones are at rest and grows when they swing or are pushed.
 */
#include "engine/rig/SoftBonesSim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::RigPose;
using engine::SoftBoneCollider;
using engine::SoftBoneRest;
using engine::SoftBonesSim;

constexpr float kDt = 1.0f / 60.0f;
// glm::quat takes w first, so this is the rotation that changes nothing.
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

RigPose at(float x, float y, float z, glm::quat r = kIdentity) { return RigPose{glm::vec3(x, y, z), r}; }

// Root at the anchor, then a chain of three bones 0.5 apart along -y (a hanging cluster).
std::vector<SoftBoneRest> chain() {
    // Each entry gives the parent's index, then the offset and rotation relative to that parent;
    // -1 marks the root. Offsets add up down the chain, so bone 3 rests 1.5 below the anchor.
    return {
        {-1, glm::vec3(0.0f), kIdentity},
        {0, glm::vec3(0.0f, -0.5f, 0.0f), kIdentity},
        {1, glm::vec3(0.0f, -0.5f, 0.0f), kIdentity},
        {2, glm::vec3(0.0f, -0.5f, 0.0f), kIdentity},
    };
}

// The largest distance of a bone from its rest position, so one stray bone is enough to fail a
// check. The rest pose moves with the anchor, which is why a chain carried elsewhere can still
// measure zero.
float deviation(const SoftBonesSim& sim) {
    float worst = 0.0f;
    for (int32_t i = 0; i < sim.boneCount(); ++i)
        worst = std::max(worst, glm::length(sim.blendedPosition(i) - sim.restPose(i).position));
    return worst;
}

TEST(SoftBonesSim, BuildRejectsBonesThatAreNotATreeInOrder) {
    SoftBonesSim sim;
    // A good tree is built first, so that the failures below must also clear its four bones
    // instead of leaving them in place.
    EXPECT_TRUE(sim.build(chain(), at(0, 0, 0)));
    EXPECT_EQ(sim.boneCount(), 4);
    // A valid list starts with its only root, and each later bone names a parent with a lower
    // index. Parents are then known before their children. Offsets must be finite too.
    const std::vector<std::vector<SoftBoneRest>> bad = {
        {{0, glm::vec3(0.0f), kIdentity}},                                     // root with a parent
        {{-1, glm::vec3(0.0f), kIdentity}, {-1, glm::vec3(1.0f), kIdentity}},  // two roots
        {{-1, glm::vec3(0.0f), kIdentity}, {1, glm::vec3(1.0f), kIdentity}},   // own parent
        {{-1, glm::vec3(0.0f), kIdentity}, {0, glm::vec3(std::numeric_limits<float>::quiet_NaN()), kIdentity}},
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(sim.build(bad[i], at(0, 0, 0))) << "case " << i;
        EXPECT_EQ(sim.boneCount(), 0);
    }
}

TEST(SoftBonesSim, RestPosesComposeThroughTheTree) {
    // A root turned a quarter turn about z carries its children round with it.
    const glm::quat quarter = glm::angleAxis(1.5707963f, glm::vec3(0.0f, 0.0f, 1.0f));
    std::vector<SoftBoneRest> bones = {
        {-1, glm::vec3(1.0f, 0.0f, 0.0f), quarter},
        {0, glm::vec3(1.0f, 0.0f, 0.0f), kIdentity},
        {0, glm::vec3(0.0f, 0.0f, 2.0f), kIdentity},  // a second branch under the root
    };
    SoftBonesSim sim;
    ASSERT_TRUE(sim.build(bones, at(0, 0, 5)));
    // The anchor is the one given to build, so nothing swings and the blended poses show the rest
    // composition alone.
    sim.step(kDt, at(0, 0, 5));
    EXPECT_NEAR(glm::length(sim.blendedPosition(0) - glm::vec3(1, 0, 5)), 0.0f, 1e-5f);
    // The quarter turn takes the child's offset (1, 0, 0) to (0, 1, 0), which added to the root at
    // (1, 0, 5) gives (1, 1, 5). The other branch's offset lies along the turning axis, so it is
    // unchanged and ends at (1, 0, 7).
    EXPECT_NEAR(glm::length(sim.blendedPosition(1) - glm::vec3(1, 1, 5)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(sim.blendedPosition(2) - glm::vec3(1, 0, 7)), 0.0f, 1e-5f);
    // The absolute value is needed because q and -q are the same rotation, and either may come
    // back.
    EXPECT_NEAR(std::abs(glm::dot(sim.blendedRotation(1), quarter)), 1.0f, 1e-5f);
}

TEST(SoftBonesSim, BonesSwingAfterAJerkAndReturnToRest) {
    SoftBonesSim sim;
    ASSERT_TRUE(sim.build(chain(), at(0, 0, 0)));
    // Yank the anchor sideways over a few frames, then hold it.
    float peak = 0.0f;
    for (int i = 1; i <= 10; ++i) {
        sim.step(kDt, at(0.1f * static_cast<float>(i), 0, 0));
        peak = std::max(peak, deviation(sim));
    }
    // Ten seconds with the anchor held at x = 1, where the yank ended.
    for (int i = 0; i < 600; ++i) sim.step(kDt, at(1.0f, 0, 0));
    // Proves that the bones did lag behind; without it, a chain rigidly fixed to its anchor would
    // pass the return to rest.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(deviation(sim), 1e-3f);
    // Bones keep their rest distance to their parents throughout.
    for (int32_t i = 1; i < sim.boneCount(); ++i) {
        // The previous index is the parent only because this chain has no branches.
        const glm::vec3 d = sim.blendedPosition(i) - sim.blendedPosition(i - 1);
        EXPECT_NEAR(glm::length(d), 0.5f, 1e-3f);
    }
}

TEST(SoftBonesSim, SwungBoneTurnsWithItsSwing) {
    engine::SoftBoneSettings s;
    // With elasticity and stiffness both zero, nothing draws the bone back to rest, so the
    // collider alone decides where it ends up.
    s.elasticity = 0.0f;
    s.stiffness = 0.0f;
    s.damping = 1.0f;  // no velocity: the bone stays where it is dragged to
    SoftBonesSim sim;
    sim.setSettings(s);
    ASSERT_TRUE(
        sim.build({{-1, glm::vec3(0.0f), kIdentity}, {0, glm::vec3(0.0f, -1.0f, 0.0f), kIdentity}}, at(0, 0, 0)));
    // A box below the root shoves the bone aside; its rotation follows the arm.
    SoftBoneCollider box;
    box.shape = SoftBoneCollider::Shape::Box;
    // The box spans x from -1 to 0 and y from -1.5 to -0.5. The bone rests at (0, -1, 0), on the
    // middle of the right-hand face, so the short way out is toward +x. That is why arm.x must
    // turn positive below.
    box.center = glm::vec3(-0.5f, -1.0f, 0.0f);
    box.halfExtents = glm::vec3(0.5f, 0.5f, 0.5f);
    sim.setColliders({box});
    for (int i = 0; i < 60; ++i) sim.step(kDt, at(0, 0, 0));
    const glm::vec3 arm = glm::normalize(sim.blendedPosition(1) - sim.blendedPosition(0));
    // Applies the bone's rotation to its rest direction. If the rotation follows the swing, the
    // result lines up with the arm measured from the positions.
    const glm::vec3 shown = sim.blendedRotation(1) * glm::vec3(0.0f, -1.0f, 0.0f);
    EXPECT_GT(arm.x, 0.05f);
    EXPECT_NEAR(glm::dot(arm, shown), 1.0f, 1e-4f);
}

// Pairs a collider with the function that measures distance for its shape, so one loop can test
// spheres and boxes alike.
struct ColliderCase {
    const char* name;
    SoftBoneCollider collider;
    // Signed distance of a point from the collider's surface.
    float (*outside)(const SoftBoneCollider&, const glm::vec3&);
};

float sphereOutside(const SoftBoneCollider& c, const glm::vec3& p) { return glm::length(p - c.center) - c.radius; }

float boxOutside(const SoftBoneCollider& c, const glm::vec3& p) {
    // Undoes the box's rotation, so that its faces line up with the axes. Taking absolute values
    // next folds the eight corners into one, and q is then positive on an axis where the point
    // lies beyond the face.
    const glm::vec3 local = glm::inverse(c.rotation) * (p - c.center);
    const glm::vec3 q = glm::abs(local) - c.halfExtents;
    // Negative parts are dropped, so this is the distance to the nearest face, edge or corner, and
    // 0 for a point inside.
    const float out = glm::length(glm::max(q, glm::vec3(0.0f)));
    // Inside, the largest q belongs to the nearest face and gives the depth as a negative number.
    // The unrotated box below has the resting tip at local (0, 0, -0.05), so q is (-0.4, -0.2,
    // -0.25) and the result is -0.2.
    return out > 0.0f ? out : std::max(q.x, std::max(q.y, q.z));
}

TEST(SoftBonesSim, CollidersPushBonesOut) {
    const glm::vec3 restTip(0.0f, -1.5f, 0.0f);  // bone 3 at rest
    SoftBoneCollider sphere;
    // The centre is 0.1 from the tip, so the tip starts 0.2 deep and still has a definite
    // direction to be pushed in; at the exact centre there would be none.
    sphere.center = restTip + glm::vec3(0.1f, 0.0f, 0.0f);
    sphere.radius = 0.3f;
    SoftBoneCollider box;
    box.shape = SoftBoneCollider::Shape::Box;
    box.center = restTip + glm::vec3(0.0f, 0.0f, 0.05f);
    box.halfExtents = glm::vec3(0.4f, 0.2f, 0.3f);
    SoftBoneCollider turned = box;
    turned.rotation = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f)));
    const ColliderCase cases[] = {
        {"sphere", sphere, sphereOutside},
        {"box", box, boxOutside},
        {"rotated box", turned, boxOutside},
    };
    for (const ColliderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoftBonesSim sim;
        ASSERT_TRUE(sim.build(chain(), at(0, 0, 0)));
        sim.setColliders({c.collider});
        for (int i = 0; i < 120; ++i) sim.step(kDt, at(0, 0, 0));
        const float radius = sim.settings().radius;
        // Leaving the surface is not enough: the bone has a radius of its own and must clear the
        // collider by that much.
        EXPECT_GE(c.outside(c.collider, sim.blendedPosition(3)), radius - 1e-3f);
        // Replacing the list with an empty one lets the bone spring back to rest.
        sim.setColliders({});
        for (int i = 0; i < 600; ++i) sim.step(kDt, at(0, 0, 0));
        EXPECT_LT(deviation(sim), 1e-3f);
    }
}

TEST(SoftBonesSim, DisabledBonesDoNotMove) {
    engine::SoftBoneSettings s;
    // Pulls across the chain instead of along it, so the bones are off their rest pose when they
    // are frozen. Otherwise a frozen chain could not be told from one reset to rest.
    s.gravity = glm::vec3(0.0f, 0.0f, -9.81f);
    SoftBonesSim sim;
    sim.setSettings(s);
    ASSERT_TRUE(sim.build(chain(), at(0, 0, 0)));
    for (int i = 0; i < 30; ++i) sim.step(kDt, at(0, 0, 0));
    std::vector<glm::vec3> pos;
    std::vector<glm::quat> rot;
    for (int32_t i = 0; i < sim.boneCount(); ++i) {
        pos.push_back(sim.blendedPosition(i));
        rot.push_back(sim.blendedRotation(i));
    }
    sim.setEnabled(false);
    // The anchor travels as far as x = 59 while the sim is off, yet the poses must stay exactly
    // equal to the saved ones.
    for (int i = 0; i < 60; ++i) sim.step(kDt, at(static_cast<float>(i), 2, 0));
    for (int32_t i = 0; i < sim.boneCount(); ++i) {
        EXPECT_EQ(sim.blendedPosition(i), pos[static_cast<size_t>(i)]) << "bone " << i;
        EXPECT_EQ(sim.blendedRotation(i), rot[static_cast<size_t>(i)]) << "bone " << i;
    }
    // Switched on again, the chain starts afresh on its rest pose under the new anchor.
    sim.setEnabled(true);
    // No time passes in this step, so the chain can reach the new anchor only by being placed
    // there, not by swinging over.
    sim.step(0.0f, at(7, 0, 0));
    EXPECT_LT(deviation(sim), 1e-5f);
    EXPECT_NEAR(glm::length(sim.blendedPosition(3) - glm::vec3(7.0f, -1.5f, 0.0f)), 0.0f, 1e-5f);
}

TEST(SoftBonesSim, InertiaOneCarriesBonesRigidly) {
    engine::SoftBoneSettings s;
    s.inertia = 1.0f;
    SoftBonesSim sim;
    sim.setSettings(s);
    ASSERT_TRUE(sim.build(chain(), at(0, 0, 0)));
    for (int i = 1; i <= 60; ++i) {
        // The anchor moves half a unit per frame, 30 units a second, so any lag would soon exceed
        // the tolerance.
        sim.step(kDt, at(0, 0, 0.5f * static_cast<float>(i)));
        ASSERT_LT(deviation(sim), 1e-4f) << "frame " << i;
    }
}

TEST(SoftBonesSim, BlendWeightZeroShowsTheRestPose) {
    engine::SoftBoneSettings s;
    s.blendWeight = 0.0f;
    // Strong sideways gravity gives the simulated bones a reason to leave rest, so a zero
    // deviation has to come from the blend weight.
    s.gravity = glm::vec3(0.0f, 0.0f, 20.0f);
    SoftBonesSim sim;
    sim.setSettings(s);
    ASSERT_TRUE(sim.build(chain(), at(0, 0, 0)));
    for (int i = 0; i < 30; ++i) sim.step(kDt, at(0, 0, 0));
    EXPECT_LT(deviation(sim), 1e-6f);
}

TEST(SoftBonesSim, NoNonFiniteValuesUnderExtremeSettings) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        engine::SoftBoneSettings settings;
        float dt;
        RigPose anchor;
    };
    // Mixes NaN, both infinities and an inertia of 5, well past the 1 that already carries bones
    // rigidly.
    engine::SoftBoneSettings wild;
    wild.damping = nan;
    wild.elasticity = inf;
    wild.stiffness = -inf;
    wild.inertia = 5.0f;
    wild.radius = inf;
    wild.gravity = glm::vec3(nan);
    engine::SoftBoneSettings heavy;
    heavy.gravity = glm::vec3(0.0f, -1e6f, 0.0f);
    // With these three at zero, no damping or spring force opposes the huge gravity.
    heavy.damping = 0.0f;
    heavy.elasticity = 0.0f;
    heavy.stiffness = 0.0f;
    // The first two rows strain the settings, the others the arguments of step. A quaternion of
    // zeros has no length, so it cannot be normalised into a rotation.
    const Case cases[] = {
        {"wild settings", wild, kDt, at(0, 0, 0)},
        {"heavy gravity", heavy, kDt, at(0, 0, 0)},
        {"hitch", engine::SoftBoneSettings{}, 100.0f, at(50, 0, 0)},
        {"nan dt", engine::SoftBoneSettings{}, nan, at(1, 0, 0)},
        {"nan anchor", engine::SoftBoneSettings{}, kDt, at(nan, 0, 0)},
        {"zero quaternion", engine::SoftBoneSettings{}, kDt, at(0, 0, 0, glm::quat(0, 0, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftBonesSim sim;
        sim.setSettings(c.settings);
        // Built under a sound anchor, so a bad one arrives only through step, after the bones
        // already have valid poses.
        ASSERT_TRUE(sim.build(chain(), at(0, 0, 0)));
        SoftBoneCollider inside;  // a sphere around every bone
        // Three links of 0.5 reach at most 1.5 from the root, far less than this radius, so the
        // push outward and the fixed bone lengths work against each other.
        inside.radius = 5.0f;
        sim.setColliders({inside});
        for (int i = 0; i < 60; ++i) sim.step(c.dt, c.anchor);
        for (int32_t b = 0; b < sim.boneCount(); ++b) {
            const glm::vec3 p = sim.blendedPosition(b);
            const glm::quat q = sim.blendedRotation(b);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "bone " << b;
            EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
                << "bone " << b;
        }
    }
}

}  // namespace
