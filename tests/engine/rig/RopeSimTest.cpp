/*
 * Drives the rope simulation in fixed steps and checks the particles, segment poses, lengths and
 * bend angles it reports. Apart from the two-particle case, ropes come from makeRope, which has
 * already reset them between two ends; a case then changes settings through the setters, steps the
 * rope and reads it back. No rope is shared between cases, so one case cannot disturb another.
 * Physical behaviour is judged with tolerances once the rope has had seconds to settle, while
 * pinned ends are compared exactly.
 */
#include "engine/rig/RopeSim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::RigPose;
using engine::RopeConfig;
using engine::RopeSim;

constexpr float kDt = 1.0f / 60.0f;

// glm::quat takes w first, so these four numbers are the identity rotation.
RigPose at(float x, float y, float z) { return RigPose{glm::vec3(x, y, z), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)}; }

// A 3-unit rope of 16 particles laid out along x between ends `span` apart.
RopeSim makeRope(float span = 3.0f, RopeConfig cfg = {}) {
    // Overwrites whatever length the caller put in cfg, so the expected lengths below can rely on
    // 3. The 15 segments are then 0.2 long at rest, and a span of 1 leaves 2 units of slack.
    cfg.length = 3.0f;
    RopeSim rope(cfg);
    rope.reset(at(0, 0, 0), at(span, 0, 0));
    return rope;
}

void run(RopeSim& rope, float seconds) {
    // Rounds instead of truncating, because the float division can land just under a whole number
    // and lose a frame: 4 seconds must give 240 steps.
    const int frames = static_cast<int>(std::lround(seconds / kDt));
    for (int i = 0; i < frames; ++i) rope.step(kDt);
}

float maxBend(const RopeSim& rope) {
    float m = 0.0f;
    // A bend needs a segment on both sides, so the first and last particles are left out: 16
    // particles have joints 1 to 14. The size is cast to signed to match j, and a rope without
    // inner particles gives 0.
    for (int32_t j = 1; j + 1 < static_cast<int32_t>(rope.particles().size()); ++j) m = std::max(m, rope.bendAngle(j));
    return m;
}

// std::isfinite rejects both NaN and infinity. Rotations are checked as well as positions, because
// finite particles that coincide give a zero-length direction, which cannot be normalised.
bool allFinite(const RopeSim& rope) {
    for (const glm::vec3& p : rope.particles())
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    for (const RigPose& s : rope.segments()) {
        if (!std::isfinite(s.position.x) || !std::isfinite(s.position.y) || !std::isfinite(s.position.z)) return false;
        if (!std::isfinite(s.rotation.w) || !std::isfinite(s.rotation.x) || !std::isfinite(s.rotation.y) ||
            !std::isfinite(s.rotation.z))
            return false;
    }
    return true;
}

TEST(RopeSim, HangingLengthFollowsStretchingScale) {
    // Ends 1 unit apart, so even half the rope hangs slack; an inextensible rope then
    // settles at its scaled rest length.
    for (float scale : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        RopeSim rope = makeRope(1.0f);
        rope.setStretchingScale(scale);
        // Close to a half turn, so the bending limit does not hold the rope open and its length
        // depends on stretching alone.
        rope.setMaxBending(3.0f);
        run(rope, 4.0f);
        EXPECT_FLOAT_EQ(rope.restLength(), 3.0f * scale);
        // The tolerance grows with the scale, which keeps it at about 0.7% of the rest length:
        // 0.01 for 1.5 units, 0.04 for 6.
        EXPECT_NEAR(rope.currentLength(), 3.0f * scale, 0.02f * scale);
    }
}

TEST(RopeSim, EndsStayPinnedWhileTheyMove) {
    RopeSim rope = makeRope();
    // Stretchy, soft settings are chosen so that the ends cannot owe their place to a stiff rope.
    rope.setStretchingScale(2.0f);
    rope.setStretchCompliance(0.01f);
    rope.setBendCompliance(2.0f);
    for (int i = 0; i < 120; ++i) {
        const float t = static_cast<float>(i) * kDt;
        const RigPose a = at(std::sin(t * 3.0f), 1.0f, 0.5f * t);
        const RigPose b = at(3.0f + t, std::cos(t * 5.0f), 4.0f * t);
        rope.setEnds(a, b);
        rope.step(kDt);
        // Exact equality is meant: an end must hold the position it was given, not a solved value
        // close to it. ASSERT stops at the first bad frame, so one fault does not report up to 120
        // times.
        ASSERT_EQ(rope.particles().front(), a.position) << "frame " << i;
        ASSERT_EQ(rope.particles().back(), b.position) << "frame " << i;
    }
    // Time standing still (time scale 0) still puts the ends where they were told.
    rope.setEnds(at(-1, -1, -1), at(5, 5, 5));
    rope.step(0.0f);
    EXPECT_EQ(rope.particles().front(), glm::vec3(-1.0f));
    EXPECT_EQ(rope.particles().back(), glm::vec3(5.0f));
}

TEST(RopeSim, MoreStretchComplianceStretchesMoreUnderLoad) {
    // Ends exactly a rope length apart: gravity can only sag the rope by stretching it.
    float previous = 0.0f;
    // The order matters, since each length is compared with the one before it. Zero compliance
    // sets the baseline, within 1% of 3 units, and each later value must come out at least 1%
    // longer than its predecessor.
    for (float compliance : {0.0f, 0.001f, 0.01f, 0.1f}) {
        SCOPED_TRACE(compliance);
        RopeSim rope = makeRope();
        rope.setMaxBending(3.0f);
        rope.setStretchCompliance(compliance);
        run(rope, 3.0f);
        const float length = rope.currentLength();
        if (compliance == 0.0f) {
            EXPECT_NEAR(length, 3.0f, 0.03f);
        } else {
            EXPECT_GT(length, previous * 1.01f);
        }
        previous = length;
    }
}

TEST(RopeSim, MaximumBendingLimitsTheJointAngle) {
    // Ends 1.2 apart: a 3-unit rope sags deeply and bends most at its bottom.
    auto settle = [](float maxBending) {
        RopeSim rope = makeRope(1.2f);
        rope.setMaxBending(maxBending);
        // With zero compliance the bend limit is rigid, so the angle may exceed it only by the
        // small solver tolerance allowed below.
        rope.setBendCompliance(0.0f);
        run(rope, 4.0f);
        return maxBend(rope);
    };
    // Shows that the free rope bends past 0.6, the largest limit tried next. Without this the
    // limited runs could pass with a limit that did nothing. The tightest limit, 0.4, still allows
    // 14 x 0.4 = 5.6 rad in total.
    EXPECT_GT(settle(3.14159f), 0.6f);
    // Limits that still let the rope span the gap (14 joints must turn it about 4.3 rad).
    for (float limit : {0.4f, 0.5f, 0.6f}) EXPECT_LE(settle(limit), limit + 0.01f) << limit;
}

TEST(RopeSim, SoftBendingLetsTheAngleThrough) {
    // The limit only binds with stiff bending: a very soft bend constraint barely holds it.
    RopeSim rope = makeRope(1.8f);
    // Held rigidly, this limit would allow only 14 x 0.05 = 0.7 rad over the whole rope; the check
    // below wants a single joint to reach four times the limit.
    rope.setMaxBending(0.05f);
    rope.setBendCompliance(1000.0f);
    run(rope, 4.0f);
    EXPECT_GT(maxBend(rope), 0.2f);
}

TEST(RopeSim, PlasticYieldMovesTheRestShapeOnlyBeyondTheYield) {
    auto settle = [](float yield) {
        RopeConfig cfg;
        cfg.damping = 8.0f;  // settle, so that the bends stop swinging
        RopeSim rope = makeRope(1.8f, cfg);
        // No bend is free, so any angle left after settling is one that the load holds against the
        // bend compliance.
        rope.setMaxBending(0.0f);
        rope.setBendCompliance(0.5f);
        rope.setPlasticYield(yield);
        run(rope, 6.0f);
        return rope;
    };
    // A yield of 0 turns plasticity off; it does not mean that the rope yields at once. The rest
    // bends checked below therefore stay exactly 0, as they do with a yield too high to reach.
    const RopeSim elastic = settle(0.0f);
    const RopeSim plastic = settle(0.02f);
    const RopeSim stiffYield = settle(3.0f);  // no joint bends that far
    float plasticRest = 0.0f;
    for (int32_t j = 1; j < 15; ++j) {
        EXPECT_EQ(elastic.restBend(j), 0.0f);
        EXPECT_EQ(stiffYield.restBend(j), 0.0f);
        plasticRest = std::max(plasticRest, plastic.restBend(j));
        // Settled, the rest bend has come to within the yield of the bend the load holds.
        EXPECT_LE(std::abs(plastic.restBend(j) - plastic.bendAngle(j)), 0.02f + 2e-3f) << "joint " << j;
    }
    // Keeps the check in the loop from passing for nothing: if the bends were all under 0.02, rest
    // bends of 0 would also lie within the yield.
    EXPECT_GT(plasticRest, 0.1f);
}

TEST(RopeSim, SegmentPosesFollowTheParticles) {
    RopeSim rope = makeRope(1.5f);
    run(rope, 1.0f);
    ASSERT_EQ(rope.segmentCount(), 15);
    for (int32_t i = 0; i < rope.segmentCount(); ++i) {
        // Segment i joins particles i and i + 1, so there is one segment fewer than particles. Its
        // pose sits at the midpoint, with local +z pointing toward the higher index.
        const glm::vec3 a = rope.particles()[static_cast<size_t>(i)];
        const glm::vec3 b = rope.particles()[static_cast<size_t>(i) + 1];
        const RigPose& s = rope.segments()[static_cast<size_t>(i)];
        EXPECT_NEAR(glm::length(s.position - (a + b) * 0.5f), 0.0f, 1e-5f);
        const glm::vec3 forward = s.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
        // A dot product within 1e-4 of 1 allows the direction to be off by about 0.014 rad. The
        // roll about the segment's own axis is not checked.
        EXPECT_NEAR(glm::dot(forward, glm::normalize(b - a)), 1.0f, 1e-4f) << "segment " << i;
        EXPECT_NEAR(glm::length(s.rotation), 1.0f, 1e-4f);
    }
}

TEST(RopeSim, SettingsAreClampedAndIgnoreNonFiniteValues) {
    RopeSim rope = makeRope();
    // Finite values out of range are clamped to the nearest end: negatives become 0, and a bend
    // limit of 10 becomes half a turn.
    rope.setStretchingScale(-1.0f);
    rope.setStretchCompliance(-5.0f);
    rope.setMaxBending(10.0f);
    rope.setPlasticYield(-1.0f);
    EXPECT_EQ(rope.stretchingScale(), 0.0f);
    EXPECT_EQ(rope.stretchCompliance(), 0.0f);
    EXPECT_FLOAT_EQ(rope.maxBending(), 3.14159265f);
    EXPECT_EQ(rope.plasticYield(), 0.0f);
    rope.setBendCompliance(2.0f);
    // A NaN is dropped instead of clamped. The 2 set just before makes it visible that the old
    // value survives.
    rope.setBendCompliance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(rope.bendCompliance(), 2.0f);
}

// One row of the table below. The rows are filled by position, so a reordered field would silently
// send its numbers to another setter.
struct Extreme {
    const char* name;
    float scale, stretch, bend, maxBending, yield, dt;
    RigPose end;
};

TEST(RopeSim, NoNonFiniteValuesUnderExtremeSettings) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Extreme cases[] = {
        {"zero scale", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, kDt, at(3, 0, 0)},
        {"huge scale", 1e30f, 0.0f, 0.0f, 0.0f, 0.0f, kDt, at(3, 0, 0)},
        {"huge compliances", 1.0f, 1e30f, 1e30f, 3.2f, 0.0f, kDt, at(3, 0, 0)},
        {"infinite settings", inf, inf, inf, inf, inf, kDt, at(3, 0, 0)},
        {"nan settings", nan, nan, nan, nan, nan, kDt, at(3, 0, 0)},
        {"rigid and folded", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, kDt, at(0, 0, 0)},
        {"end thrown through the rope", 1.0f, 0.0f, 0.5f, 0.0f, 0.01f, kDt, at(-3, 0, 0)},
        {"ends far apart", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, kDt, at(1e4f, 0, 0)},
        {"loose preset", 2.0f, 0.01f, 2.0f, 0.01f, 0.00005f, kDt, at(5, 0, 0)},
        {"taut preset", 1.0f, 0.0f, 0.0f, 0.025f, 0.0f, kDt, at(0.5f, 0, 0)},
        {"full plastic", 1.0f, 0.0f, 1.0f, 0.0f, 1e-9f, kDt, at(1, 0, 0)},
        {"hitch", 2.0f, 0.01f, 2.0f, 0.01f, 0.00005f, 10.0f, at(3, 0, 0)},
        {"nan dt", 1.0f, 0.0f, 0.0f, 0.025f, 0.0f, nan, at(3, 0, 0)},
        {"negative dt", 1.0f, 0.0f, 0.0f, 0.025f, 0.0f, -1.0f, at(3, 0, 0)},
        {"nan end", 1.0f, 0.0f, 0.0f, 0.025f, 0.0f, kDt, at(nan, 0, 0)},
    };
    for (const Extreme& c : cases) {
        SCOPED_TRACE(c.name);
        RopeSim rope = makeRope();
        rope.setStretchingScale(c.scale);
        rope.setStretchCompliance(c.stretch);
        rope.setBendCompliance(c.bend);
        rope.setMaxBending(c.maxBending);
        rope.setPlasticYield(c.yield);
        for (int i = 0; i < 120; ++i) {
            // The rope starts between sound ends, so the first pass makes it jump from x = 3 to
            // the case's end. Setting the ends again before each step also feeds a bad pose in
            // every time.
            rope.setEnds(at(0, 0, 0), c.end);
            rope.step(c.dt);
        }
        EXPECT_TRUE(allFinite(rope));
        // Checked apart from the positions, because squaring large but finite distances can
        // overflow a float.
        EXPECT_TRUE(std::isfinite(rope.currentLength()));
    }
}

TEST(RopeSim, TwoParticleRopeIsJustItsEnds) {
    RopeConfig cfg;
    cfg.particleCount = 1;  // raised to the minimum of 2
    RopeSim rope(cfg);
    rope.reset(at(0, 0, 0), at(0, 0, 2));
    rope.step(kDt);
    // Must stop the test on failure, because segment 0 is indexed below.
    ASSERT_EQ(rope.particles().size(), 2u);
    EXPECT_EQ(rope.segmentCount(), 1);
    // The length is left at the config's own value here, and the rest length equals the distance
    // between the two ends.
    EXPECT_FLOAT_EQ(rope.restLength(), 2.0f);
    EXPECT_NEAR(glm::length(rope.segments()[0].position - glm::vec3(0, 0, 1)), 0.0f, 1e-6f);
}

}  // namespace
