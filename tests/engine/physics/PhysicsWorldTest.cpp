/*
 * Drives PhysicsWorld directly, without scene or components: colliders are made from a shape and a
 * pose, and from then on addressed by handle. Ray and sphere queries are asked straight after a
 * change, with no step in between, while trigger contacts and body motion come out of step(). The
 * enters and moved bodies read after a step belong to that step, so tests that count contacts
 * collect them after each one. Expected positions are worked out from the fixed step length and
 * gravity of 9.81, and each test builds its own world.
 */
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using engine::ColliderHandle;
using engine::ColliderPose;
using engine::ColliderShape;
using engine::PhysicsWorld;

constexpr float kInf = std::numeric_limits<float>::infinity();
// Fifty steps make one simulated second; the step counts and the distances fallen below build on
// this.
constexpr float kStep = 0.02f;

// glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
ColliderPose at(glm::vec3 p) { return ColliderPose{p, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)}; }
ColliderShape unitBox() { return ColliderShape::box(glm::vec3(0.0f), glm::vec3(0.5f)); }
ColliderShape ball(float r) { return ColliderShape::sphere(glm::vec3(0.0f), r); }
// The shift is done on an unsigned value so that layer 31 is well defined; l must lie in 0 to 31.
uint32_t layerBit(int32_t l) { return 1u << l; }

bool contains(const std::vector<ColliderHandle>& v, ColliderHandle h) {
    return std::find(v.begin(), v.end(), h) != v.end();
}

// Counts enters per unordered pair over the steps a test runs.
struct EnterLog {
    // Repeats are kept, so a pair that enters twice is counted twice.
    std::vector<std::pair<ColliderHandle, ColliderHandle>> pairs;
    // Call once after each step: the world's list holds the enters of the latest step, so a
    // skipped step loses its contacts and a second call counts them double.
    void take(const PhysicsWorld& w) {
        for (const auto& e : w.triggerEnters()) pairs.emplace_back(e.a, e.b);
    }
    // Matches either order, so tests need not know which side the world names first.
    int count(ColliderHandle x, ColliderHandle y) const {
        return static_cast<int>(std::count_if(pairs.begin(), pairs.end(), [&](const auto& p) {
            return (p.first == x && p.second == y) || (p.first == y && p.second == x);
        }));
    }
};

// ---- rays

TEST(PhysicsRaycast, ClosestHitWithPointDistanceAndNormal) {
    PhysicsWorld w;
    // Made before the near box, so an answer that simply took the first collider created would be
    // wrong here.
    const auto far = w.createCollider(unitBox(), at({0, 0, 6}));
    const auto near = w.createCollider(unitBox(), at({0, 0, 3}));
    w.createCollider(unitBox(), at({2, 0, 2}));  // off the ray
    const auto hit = w.raycast({0, 0, 0}, {0, 0, 1}, kInf);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near);
    EXPECT_FLOAT_EQ(hit->distance, 2.5f);
    EXPECT_FLOAT_EQ(hit->point.z, 2.5f);
    EXPECT_FLOAT_EQ(hit->normal.z, -1.0f);
    // The direction need not be of unit length; the distance is in world units.
    const auto scaled = w.raycast({0, 0, 0}, {0, 0, 10}, kInf);
    ASSERT_TRUE(scaled);
    EXPECT_FLOAT_EQ(scaled->distance, 2.5f);
    // Range stops short of the near box: nothing; past it: the near box, never the far one.
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 2.4f));
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 100.0f)->collider, near);
    EXPECT_NE(far, near);
}

TEST(PhysicsRaycast, LayerMaskSelectsWhatTheRaySees) {
    PhysicsWorld w;
    const auto onOne = w.createCollider(unitBox(), at({0, 0, 3}), 1);
    const auto onNine = w.createCollider(unitBox(), at({0, 0, 6}), 9);
    // The masks decide what blocks: with layer 9 alone the ray passes through the nearer box on
    // layer 1, and with both bits set the nearer one wins again.
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf, layerBit(1))->collider, onOne);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf, layerBit(9))->collider, onNine);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf, layerBit(1) | layerBit(9))->collider, onOne);
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, kInf, layerBit(0) | layerBit(2)));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, kInf, 0u));
    // A layer change is seen by the next ray.
    ASSERT_TRUE(w.setLayer(onOne, 2));
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf, layerBit(1) | layerBit(9))->collider, onNine);
    // Layers run from 0 to 31. A number outside that is refused with false, and the collider keeps
    // the layer it had.
    EXPECT_FALSE(w.setLayer(onOne, 32));
    EXPECT_EQ(w.layer(onOne), 2);
}

TEST(PhysicsRaycast, TriggersAreHit) {
    PhysicsWorld w;
    // The trigger stands in front of a solid, so the query must report it rather than look through
    // it.
    const auto gate = w.createCollider(unitBox(), at({0, 0, 3}), 0, /*isTrigger=*/true);
    w.createCollider(unitBox(), at({0, 0, 6}));
    const auto hit = w.raycast({0, 0, 0}, {0, 0, 1}, kInf);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, gate);
}

TEST(PhysicsRaycast, ARayNeverReportsTheColliderItStartsIn) {
    PhysicsWorld w;
    const auto home = w.createCollider(unitBox(), at({0, 0, 0}));
    const auto bubble = w.createCollider(ball(2.0f), at({0, 0, 0}));
    const auto next = w.createCollider(unitBox(), at({0, 0, 5}));
    // The three origins lie inside both home and bubble, and x and y stay within 0.5 of the axis,
    // so each ray still meets the box at z = 5 once the two are skipped.
    const glm::vec3 origins[] = {{0, 0, 0}, {0, 0, 0.49f}, {0.3f, -0.3f, 0.2f}};
    for (glm::vec3 o : origins) {
        SCOPED_TRACE(o.z);
        const auto hit = w.raycast(o, {0, 0, 1}, kInf);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, next);
        EXPECT_NE(hit->collider, home);
        EXPECT_NE(hit->collider, bubble);
    }
    // From outside, the same colliders are found as usual.
    EXPECT_EQ(w.raycast({0, 0, -5}, {0, 0, 1}, kInf)->collider, bubble);
}

TEST(PhysicsRaycast, EqualDistancesGoToTheColliderCreatedFirst) {
    PhysicsWorld w;
    // Both boxes have the same shape and pose, so the distances tie exactly and creation order
    // alone decides.
    const auto first = w.createCollider(unitBox(), at({0, 0, 3}));
    const auto second = w.createCollider(unitBox(), at({0, 0, 3}));
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf)->collider, first);
    w.destroyCollider(first);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf)->collider, second);
}

TEST(PhysicsRaycast, DisabledAndDestroyedCollidersAreInvisible) {
    PhysicsWorld w;
    const auto box = w.createCollider(unitBox(), at({0, 0, 3}));
    w.setEnabled(box, false);
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, kInf));
    EXPECT_FALSE(w.checkSphere({0, 0, 3}, 1.0f));
    EXPECT_TRUE(w.overlapSphere({0, 0, 3}, 1.0f).empty());
    w.setEnabled(box, true);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf)->collider, box);

    w.destroyCollider(box);
    EXPECT_FALSE(w.isValid(box));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, kInf));
    // The slot is reused, but the old handle stays stale.
    const auto reused = w.createCollider(unitBox(), at({0, 0, 3}));
    // The new collider takes over the index of the destroyed one, yet the old handle must not
    // reach it. If it did, the setEnabled below would switch the new box off and the last ray
    // would miss.
    EXPECT_EQ(reused.index, box.index);
    EXPECT_FALSE(w.isValid(box));
    w.setEnabled(box, false);  // ignored
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf)->collider, reused);
}

TEST(PhysicsRaycast, AColliderMovedByCodeIsFoundByTheVeryNextRay) {
    PhysicsWorld w;
    const auto box = w.createCollider(unitBox(), at({5, 0, 3}));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, kInf));
    // Both the tree's bounds and the pose used for the exact test have to be current at once: the
    // front face is now at 3 - 0.5 = 2.5.
    w.setPose(box, at({0, 0, 3}));  // no step in between
    const auto hit = w.raycast({0, 0, 0}, {0, 0, 1}, kInf);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, box);
    EXPECT_FLOAT_EQ(hit->distance, 2.5f);
    // Small moves that stay inside the tree's padded bounds are seen too.
    w.setPose(box, at({0, 0, 3.01f}));
    EXPECT_FLOAT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, kInf)->distance, 2.51f);
    // The box now spans x from 0.1 to 1.1. The ray at x = 0 runs close beside it, so a match on
    // padded bounds alone must not count as a hit.
    w.setPose(box, at({0.6f, 0, 3.01f}));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, kInf));
}

TEST(PhysicsRaycast, PoseRotationScaleAndCenterShapeTheCollider) {
    PhysicsWorld w;
    // Centre (0, 0, 1) in the object's frame, which is turned 90 degrees about y: it lies at +x.
    ColliderPose p = at({0, 0, 10});
    p.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    p.scale = glm::vec3(2.0f, 1.0f, 2.0f);
    const auto box = w.createCollider(ColliderShape::box({0, 0, 1}, {0.5f, 0.5f, 0.5f}), p);
    // Scaled centre (0, 0, 2) turned to (2, 0, 0): the box spans x 1..3 and z 9..11.
    auto hit = w.raycast({2, 0, 0}, {0, 0, 1}, kInf);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, box);
    // The object is at z = 10 and the scaled half depth is 1, which puts the front face at 9.
    EXPECT_NEAR(hit->distance, 9.0f, 1e-5f);
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, kInf));
    // A sphere's radius grows with the largest scale component.
    ColliderPose q = at({0, 5, 0});
    // The size of a component counts, not its sign: 0.5 times 3 gives a radius of 1.5, so from the
    // origin the sphere at y = 5 is met at 3.5.
    q.scale = glm::vec3(1.0f, -3.0f, 1.0f);
    const auto s = w.createCollider(ball(0.5f), q);
    hit = w.raycast({0, 0, 0}, {0, 1, 0}, kInf);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, s);
    EXPECT_NEAR(hit->distance, 3.5f, 1e-5f);
}

TEST(PhysicsRaycast, DegenerateInputsFindNothing) {
    PhysicsWorld w;
    // The box stands in the path of a ray along +z, so bad input that slipped through could show
    // up as a hit.
    w.createCollider(unitBox(), at({0, 0, 3}));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 0}, kInf));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
    // A NaN range makes any ordered comparison false, so a check of the form distance > max would
    // not stop it; the call must still find nothing.
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, std::nanf("")));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, std::nanf(""), 1}, kInf));
}

// ---- spheres

TEST(PhysicsSphere, OverlapFindsExactlyTheCollidersWithinReach) {
    PhysicsWorld w;
    // Blocks of a wall, 1 unit apart, and a probe of radius 0.4 about a point beside them.
    struct Case {
        const char* what;
        ColliderShape shape;
        glm::vec3 position;
        bool inReach;
    };
    const glm::vec3 probe(0.0f);
    const float r = 0.4f;
    // Reach is the distance from the probe to the shape itself. For the balls the radii add up to
    // 0.6: a centre 0.59 away is found, one 0.61 away is not.
    const Case cases[] = {
        {"face just inside", unitBox(), {0.89f, 0, 0}, true},
        {"face just outside", unitBox(), {-0.91f, 0, 0}, false},
        {"edge within reach", unitBox(), {0.78f, 0, 0.78f}, true},          // edge 0.396 away
        {"edge out of reach", unitBox(), {-0.8f, 0, -0.8f}, false},         // edge 0.424 away, bounds overlap
        {"corner within reach", unitBox(), {0.7f, 0.7f, -0.7f}, true},      // 0.346
        {"corner out of reach", unitBox(), {-0.75f, 0.75f, 0.75f}, false},  // 0.433
        {"sphere within reach", ball(0.2f), {0, 0.59f, 0}, true},
        {"sphere out of reach", ball(0.2f), {0, -0.61f, 0}, false},
    };
    // Filled in table order, so handles[i] belongs to cases[i], and table order is also creation
    // order.
    std::vector<ColliderHandle> handles;
    for (const Case& c : cases) handles.push_back(w.createCollider(c.shape, at(c.position)));
    const auto found = w.overlapSphere(probe, r);
    // Built in table order, so the single comparison below checks the set of colliders as well as
    // their order.
    std::vector<ColliderHandle> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(contains(found, handles[i]), cases[i].inReach);
        if (cases[i].inReach) expected.push_back(handles[i]);
    }
    // In creation order.
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(w.checkSphere(probe, r));
    // Each case alone agrees with checkSphere.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Leaves one collider enabled at a time. With the others on, checkSphere would be true
        // whatever this case does.
        for (size_t j = 0; j < handles.size(); ++j) w.setEnabled(handles[j], j == i);
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(w.checkSphere(probe, r), cases[i].inReach);
    }
}

TEST(PhysicsSphere, OrderIsCreationOrderWhateverThePositions) {
    PhysicsWorld w;
    std::vector<ColliderHandle> made;
    const float xs[] = {0.3f, -0.2f, 0.1f, 0.0f, -0.3f};
    // The x values are deliberately unsorted, and the boxes all lie well within the radius of 1
    // used below, so only the order of the result is in question.
    for (float x : xs) made.push_back(w.createCollider(ColliderShape::box({}, glm::vec3(0.05f)), at({x, 0, 0})));
    // Moving one around does not change where it stands in the answer.
    w.setPose(made[0], at({-0.1f, 0.1f, 0}));
    EXPECT_EQ(w.overlapSphere({0, 0, 0}, 1.0f), made);
}

TEST(PhysicsSphere, MasksAndTriggers) {
    PhysicsWorld w;
    const auto solid = w.createCollider(unitBox(), at({0.6f, 0, 0}), 3);
    const auto trigger = w.createCollider(unitBox(), at({-0.6f, 0, 0}), 4, true);
    // Each box has its near face 0.1 from the probe's centre, within the radius of 0.2. An empty
    // mask argument means both layers are seen, and triggers are reported along with solids.
    EXPECT_EQ(w.overlapSphere({0, 0, 0}, 0.2f), (std::vector<ColliderHandle>{solid, trigger}));
    EXPECT_EQ(w.overlapSphere({0, 0, 0}, 0.2f, layerBit(4)), (std::vector<ColliderHandle>{trigger}));
    EXPECT_FALSE(w.checkSphere({0, 0, 0}, 0.2f, layerBit(5)));
    // A negative radius finds nothing rather than being taken as its absolute value.
    EXPECT_FALSE(w.checkSphere({0, 0, 0}, -1.0f));
}

// ---- trigger contacts

class TriggerContacts : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so world and log start out empty.
    PhysicsWorld w;
    EnterLog log;
    // Collects after each single step; stepping n times and collecting once would lose the enters
    // of the earlier steps.
    void stepN(int n) {
        for (int i = 0; i < n; ++i) {
            w.step(kStep);
            log.take(w);
        }
    }
};

TEST_F(TriggerContacts, AMovingTriggerPassingAStaticColliderEntersOnce) {
    const auto wall = w.createCollider(unitBox(), at({0, 0, 5}));
    const auto runner = w.createCollider(ball(0.3f), at({0, 0, 0}), 0, true);
    stepN(1);
    EXPECT_EQ(log.count(runner, wall), 0);
    // Walk through at 0.1 per step, from z = 0 to z = 10.
    for (int i = 1; i <= 100; ++i) {
        // The ball of radius 0.3 overlaps the wall, z from 4.5 to 5.5, while its centre is between
        // about 4.2 and 5.8. That is some sixteen steps in contact for a single enter.
        w.setPose(runner, at({0, 0, 0.1f * static_cast<float>(i)}));
        stepN(1);
    }
    EXPECT_EQ(log.count(runner, wall), 1);
    EXPECT_EQ(log.pairs.size(), 1u);
}

TEST_F(TriggerContacts, DisablingAndEnablingWhileOverlappingEntersAgain) {
    const auto wall = w.createCollider(unitBox(), at({0, 0, 5}));
    const auto runner = w.createCollider(unitBox(), at({0, 0, 0}), 0, true);
    // The runner now spans z from 4 to 5 and reaches half a unit into the wall. Three steps at
    // rest there still give one enter.
    w.setPose(runner, at({0, 0, 4.5f}));
    stepN(3);
    EXPECT_EQ(log.count(runner, wall), 1);
    // The static side is switched off: no contact while off, nothing on switching off.
    w.setEnabled(wall, false);
    stepN(3);
    EXPECT_EQ(log.count(runner, wall), 1);
    w.setEnabled(wall, true);
    stepN(3);
    EXPECT_EQ(log.count(runner, wall), 2);
    // The same for the trigger side.
    w.setEnabled(runner, false);
    // The move is made while the collider is off, and the new pose still overlaps the wall, so
    // switching it on again begins a contact from there.
    w.setPose(runner, at({0, 0, 4.6f}));  // moved while off
    stepN(2);
    w.setEnabled(runner, true);
    stepN(2);
    EXPECT_EQ(log.count(runner, wall), 3);
    // Disabled and enabled again between two steps: it still counts as a new contact.
    w.setEnabled(wall, false);
    w.setEnabled(wall, true);
    stepN(1);
    // No step ran while the wall was off. Comparing the overlaps of one step with those of the
    // next would show no change, so the switching itself has to end the old contact.
    EXPECT_EQ(log.count(runner, wall), 4);
}

TEST_F(TriggerContacts, SeparationAndReturnEntersAgain) {
    const auto gate = w.createCollider(unitBox(), at({0, 0, 0}), 0, true);
    const auto body = w.createCollider(unitBox(), at({0, 0, 0.5f}));
    stepN(1);
    EXPECT_EQ(log.count(gate, body), 1);
    w.setPose(body, at({0, 0, 1.2f}));
    // This step is what lets the world see the gap: centres 1.2 apart with half extents adding up
    // to 1.0. At 0.9 the boxes overlap again and a second enter is due.
    stepN(1);
    w.setPose(body, at({0, 0, 0.9f}));
    stepN(1);
    EXPECT_EQ(log.count(gate, body), 2);
    // Moving inside the overlap is no new contact.
    w.setPose(body, at({0, 0, 0.8f}));
    stepN(2);
    EXPECT_EQ(log.count(gate, body), 2);
}

TEST_F(TriggerContacts, OnlyPairsWithATriggerThatTheLayerTableAllows) {
    const auto a = w.createCollider(unitBox(), at({0, 0, 0}), 1);
    const auto b = w.createCollider(unitBox(), at({0, 0, 0.5f}), 2);
    const auto t = w.createCollider(unitBox(), at({0, 0, -0.5f}), 3, true);
    w.setLayerCollision(2, 3, false);
    // Set as (2, 3) and asked as (3, 2): the table works the same both ways round.
    EXPECT_FALSE(w.layersCollide(3, 2));
    stepN(2);
    EXPECT_EQ(log.count(a, b), 0);  // two solids
    EXPECT_EQ(log.count(a, t), 1);
    EXPECT_EQ(log.count(b, t), 0);  // layers 2 and 3 do not collide
    // Solid becomes trigger while overlapping: a new trigger pair begins.
    w.setTrigger(b, true);
    stepN(1);
    EXPECT_EQ(log.count(a, b), 1);
    EXPECT_EQ(log.count(b, t), 0);
    // Allowing the layers again lets the resting pair enter.
    w.setLayerCollision(2, 3, true);
    stepN(1);
    // b spans z from 0 to 1 and t from -1 to 0, so the two merely touch. This enter relies on
    // touching counting as contact, as well as on the layer change being noticed with nothing
    // moving.
    EXPECT_EQ(log.count(b, t), 1);
}

TEST_F(TriggerContacts, ExactShapesNotBounds) {
    // A turned trigger box near a block: the bounds overlap, the shapes never do.
    ColliderPose p = at({1.0f, 0, 1.0f});
    p.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    const auto t = w.createCollider(unitBox(), p, 0, true);
    const auto block = w.createCollider(unitBox(), at({0, 0, 0}));
    // Along the diagonal the centres are 1.414 apart, while the block reaches 0.707 and the turned
    // box 0.5, so 0.207 stays free even though both span x and z from 0.293 to 0.5.
    stepN(2);
    EXPECT_EQ(log.count(t, block), 0);
    p.position = glm::vec3(0.7f, 0, 0.7f);  // edge now 0.2 inside the block's corner
    w.setPose(t, p);
    stepN(1);
    EXPECT_EQ(log.count(t, block), 1);
}

TEST_F(TriggerContacts, DestroyingOneSideDropsThePair) {
    const auto t = w.createCollider(unitBox(), at({0, 0, 0}), 0, true);
    auto other = w.createCollider(unitBox(), at({0, 0, 0.5f}));
    stepN(1);
    ASSERT_EQ(log.count(t, other), 1);
    w.destroyCollider(other);
    stepN(1);
    // Same place and shape as the destroyed collider, but a new one: what the world remembered of
    // the old pair must not swallow this enter.
    other = w.createCollider(unitBox(), at({0, 0, 0.5f}));
    stepN(1);
    // The log still holds the enter of the destroyed collider under its old handle. It does not
    // match the new handle, which is why this count is 1 and the total is 2.
    EXPECT_EQ(log.count(t, other), 1);
    EXPECT_EQ(log.pairs.size(), 2u);
}

TEST_F(TriggerContacts, NothingHappensWhenNothingMoves) {
    const auto t = w.createCollider(unitBox(), at({0, 0, 0}), 0, true);
    const auto other = w.createCollider(unitBox(), at({0, 0, 0.5f}));
    stepN(1);
    EXPECT_EQ(log.count(t, other), 1);
    stepN(50);
    EXPECT_EQ(log.pairs.size(), 1u);
    EXPECT_TRUE(w.triggerEnters().empty());
    EXPECT_TRUE(w.movedBodies().empty());
}

// ---- rigid bodies

TEST(PhysicsBodies, AnImpulseThrowsABodyThatFallsAndMovesItsPose) {
    PhysicsWorld w;
    const auto piece = w.createCollider(ColliderShape::box({}, glm::vec3(0.1f)), at({0, 10, 0}));
    // The settings are mass, kinematic and use of gravity, in that order.
    w.addRigidBody(piece, {1.0f, false, true});
    w.addImpulse(piece, {0, 0, 2});        // 2 units/s forward for a body of mass 1
    w.addTorqueImpulse(piece, {0, 1, 0});  // and a spin about y
    // The impulse shows in the velocity at once, before any step has run.
    EXPECT_FLOAT_EQ(w.linearVelocity(piece).z, 2.0f);
    const int steps = 25;
    for (int i = 0; i < steps; ++i) {
        w.step(kStep);
        ASSERT_EQ(w.movedBodies().size(), 1u);
        EXPECT_EQ(w.movedBodies()[0], piece);
    }
    const ColliderPose p = w.pose(piece);
    // 25 steps make 0.5 s, so z should be 1.0. The drop comes to 9.81 * 0.0004 * 325 = 1.275,
    // against 1.226 from g t^2 / 2; the tolerance of 1e-3 tells the two apart.
    const float t = kStep * steps;
    EXPECT_NEAR(p.position.z, 2.0f * t, 1e-3f);
    // Semi-implicit Euler: the drop after n steps is g dt^2 n (n + 1) / 2.
    EXPECT_NEAR(p.position.y, 10.0f - 9.81f * kStep * kStep * steps * (steps + 1) / 2.0f, 1e-3f);
    EXPECT_LT(w.linearVelocity(piece).y, -4.0f);
    EXPECT_GT(w.angularVelocity(piece).y, 0.0f);
    EXPECT_GT(std::fabs(glm::angle(p.rotation)), 0.1f);
    // Queries see the body where the simulation put it.
    const auto hit = w.raycast({0, p.position.y, -5}, {0, 0, 1}, kInf);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, piece);
}

TEST(PhysicsBodies, ColliderCenterIsCarriedByTheBody) {
    PhysicsWorld w;
    // The box sits 1 unit above its object's origin; the object is what the pose reports.
    const auto box = w.createCollider(ColliderShape::box({0, 1, 0}, glm::vec3(0.2f)), at({3, 5, 0}));
    w.addRigidBody(box);
    w.step(kStep);
    const ColliderPose p = w.pose(box);
    EXPECT_NEAR(p.position.x, 3.0f, 1e-5f);
    // One step of gravity lowers the object by 9.81 * 0.0004 = 0.0039. If the pose reported the
    // box's centre instead, y would be near 6.
    EXPECT_NEAR(p.position.y, 5.0f - 9.81f * kStep * kStep, 1e-5f);
}

TEST(PhysicsBodies, KinematicAndPlainCollidersStayWhereCodePutsThem) {
    PhysicsWorld w;
    const auto kinematic = w.createCollider(unitBox(), at({0, 5, 0}));
    w.addRigidBody(kinematic, {1.0f, true, true});
    // The velocity check at the end of the test shows that this impulse is dropped and not saved
    // up.
    w.addImpulse(kinematic, {0, 10, 0});  // ignored while kinematic
    const auto plain = w.createCollider(unitBox(), at({5, 5, 0}));
    for (int i = 0; i < 10; ++i) w.step(kStep);
    EXPECT_EQ(w.pose(kinematic).position, glm::vec3(0, 5, 0));
    EXPECT_EQ(w.pose(plain).position, glm::vec3(5, 5, 0));
    EXPECT_TRUE(w.movedBodies().empty());
    // Switching kinematic off lets it fall from rest.
    w.setKinematic(kinematic, false);
    w.step(kStep);
    EXPECT_LT(w.pose(kinematic).position.y, 5.0f);
    // One step from rest gives -0.196. Had the earlier impulse been kept, the velocity would be
    // about +9.8.
    EXPECT_NEAR(w.linearVelocity(kinematic).y, -9.81f * kStep, 1e-4f);
}

TEST(PhysicsBodies, RemovingTheBodyStopsItWhereItIs) {
    PhysicsWorld w;
    const auto coin = w.createCollider(ball(0.1f), at({0, 5, 0}));
    w.addRigidBody(coin);
    w.addTorqueImpulse(coin, {0.2f, 0.1f, 0});
    for (int i = 0; i < 10; ++i) w.step(kStep);
    // Taken before the body goes, and compared exactly below: without a body, not even a small
    // drift is allowed.
    const ColliderPose stopped = w.pose(coin);
    w.removeRigidBody(coin);
    EXPECT_FALSE(w.hasRigidBody(coin));
    for (int i = 0; i < 10; ++i) w.step(kStep);
    EXPECT_EQ(w.pose(coin).position, stopped.position);
    // Code moves it from now on.
    w.setPose(coin, at({1, 1, 1}));
    EXPECT_EQ(w.raycast({1, 1, -3}, {0, 0, 1}, kInf)->collider, coin);
}

TEST(PhysicsBodies, SwitchingBodiesOnAndOffWhileOthersKeepFalling) {
    PhysicsWorld w;
    const auto faller = w.createCollider(unitBox(), at({10, 0, 0}));
    w.addRigidBody(faller);
    std::vector<ColliderHandle> pieces;
    for (int i = 0; i < 4; ++i) {
        // Unit boxes 2 apart leave gaps of 1, so the pieces fall side by side without touching and
        // none affects another's height.
        pieces.push_back(w.createCollider(unitBox(), at({2.0f * static_cast<float>(i), 5, 0})));
        w.addRigidBody(pieces.back());
    }
    for (int i = 0; i < 5; ++i) w.step(kStep);
    // Dynamic to kinematic, dynamic to none, and back, while the simulation keeps running.
    w.setKinematic(pieces[0], true);
    w.removeRigidBody(pieces[1]);
    // This piece and the next stay dynamic bodies. The trigger and layer changes are made while
    // they fall, and must not disturb the bodies around them.
    w.setTrigger(pieces[2], true);
    w.setLayer(pieces[3], 7);
    const float heldY = w.pose(pieces[0]).position.y;
    const float leftY = w.pose(pieces[1]).position.y;
    for (int i = 0; i < 5; ++i) w.step(kStep);
    EXPECT_EQ(w.pose(pieces[0]).position.y, heldY);
    EXPECT_EQ(w.pose(pieces[1]).position.y, leftY);
    w.setKinematic(pieces[0], false);
    w.addRigidBody(pieces[1]);
    w.destroyCollider(pieces[2]);
    for (int i = 0; i < 5; ++i) w.step(kStep);
    EXPECT_LT(w.pose(pieces[0]).position.y, heldY);
    // pieces[3] fell through all fifteen steps, about 0.47 in total, while pieces[1] hung still
    // for the middle five and must be higher.
    EXPECT_LT(w.pose(pieces[3]).position.y, w.pose(pieces[1]).position.y);
    EXPECT_LT(w.pose(faller).position.y, -0.4f);  // 15 steps of free fall
}

TEST(PhysicsBodies, WithoutGravityAnImpulseMovesInAStraightLine) {
    PhysicsWorld w;
    const auto b = w.createCollider(unitBox(), at({0, 0, 0}));
    w.addRigidBody(b, {2.0f, false, false});
    // The impulse is divided by the mass: 4 / 2 = 2 units/s, which over the 50 steps, or 1 s,
    // covers 2 units.
    w.addImpulse(b, {4, 0, 0});  // mass 2: 2 units/s
    for (int i = 0; i < 50; ++i) w.step(kStep);
    EXPECT_NEAR(w.pose(b).position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(w.pose(b).position.y, 0.0f, 1e-6f);
}

TEST(PhysicsBodies, BodiesLandOnSolidsAndFallThroughTriggersAndExcludedLayers) {
    PhysicsWorld w;
    w.setLayerCollision(5, 6, false);
    // The road's top face is at y = 0, so a unit box at rest on it has its centre at 0.5. It gets
    // no rigid body and therefore stays put.
    const auto road = w.createCollider(ColliderShape::box({}, {10, 0.5f, 10}), at({0, -0.5f, 0}), 5);
    const auto landing = w.createCollider(unitBox(), at({0, 2, 0}), 0);
    const auto ghost = w.createCollider(unitBox(), at({3, 2, 0}), 0, true);
    const auto excluded = w.createCollider(unitBox(), at({-3, 2, 0}), 6);
    for (auto h : {landing, ghost, excluded}) w.addRigidBody(h);
    // In these 2 s a free fall covers nearly 20 units, so the two that pass through the road end
    // far below the limit of -5.
    for (int i = 0; i < 100; ++i) w.step(kStep);
    EXPECT_NEAR(w.pose(landing).position.y, 0.5f, 0.05f);
    EXPECT_LT(w.pose(ghost).position.y, -5.0f);
    EXPECT_LT(w.pose(excluded).position.y, -5.0f);
    EXPECT_TRUE(w.isValid(road));
}

// A body whose collider is switched off moves on through everything, unseen by queries and contacts;
// switched on again it takes part from where it is. A collider made switched off waits the same way.
TEST(PhysicsBodies, ABodyOnADisabledColliderMovesThroughEverythingUnseen) {
    PhysicsWorld w;
    const auto road = w.createCollider(ColliderShape::box({}, {10, 0.5f, 10}), at({0, -0.5f, 0}));
    const auto gate = w.createCollider(ColliderShape::box({}, {10, 10, 0.1f}), at({0, 0, 3}), 0, true);
    // The last argument creates the collider switched off.
    const auto piece = w.createCollider(unitBox(), at({0, 2, 0}), 0, false, nullptr, false);
    EXPECT_FALSE(w.isEnabled(piece));
    EXPECT_FALSE(w.checkSphere({0, 2, 0}, 0.1f)) << "made switched off: not in the world's queries";
    w.addRigidBody(piece);
    w.addImpulse(piece, {0, 0, 10});
    EnterLog log;
    for (int i = 0; i < 50; ++i) {
        w.step(kStep);
        log.take(w);
    }
    // 10 units/s for 1 s, straight past the gate at z = 3. Over the same second the piece drops
    // about 5, from y = 2 to about -3, which is below the road.
    EXPECT_NEAR(w.pose(piece).position.z, 10.0f, 1e-3f);
    EXPECT_LT(w.pose(piece).position.y, -2.0f) << "through the road";
    EXPECT_EQ(log.count(piece, gate), 0) << "through the gate without a contact";
    // The ray starts 2 units in front of the piece and is 4 long, so it would hit the piece if
    // queries could see it.
    EXPECT_FALSE(w.raycast(w.pose(piece).position - glm::vec3(0, 0, 2), {0, 0, 1}, 4.0f).has_value());
    // On again: seen by rays, and a body that lands.
    w.setPose(piece, at({0, 2, 0}));
    // Switched on only after the pose is set back above the road. The other way round, it would
    // rejoin the world underneath it.
    w.setEnabled(piece, true);
    EXPECT_TRUE(w.checkSphere({0, 2, 0}, 0.1f));
    for (int i = 0; i < 100; ++i) w.step(kStep);
    EXPECT_GT(w.pose(piece).position.y, 0.2f) << "it lands on the road (turning, sliding)";
    // Off once more while resting on the road: it falls.
    w.setEnabled(piece, false);
    for (int i = 0; i < 50; ++i) w.step(kStep);
    EXPECT_LT(w.pose(piece).position.y, -1.0f);
    // Without its body, a switched-off collider leaves the world's tree.
    w.removeRigidBody(piece);
    EXPECT_FALSE(w.checkSphere(w.pose(piece).position, 0.1f));
    EXPECT_TRUE(w.isValid(road));
}

TEST(PhysicsBodies, ATableChangedAfterTheBodiesExistRePairsThem) {
    // The scene file's table may arrive after the first colliders: bodies already in the world,
    // resting or falling, must follow it from the next step on.
    PhysicsWorld w;
    w.createCollider(ColliderShape::box({}, {10, 0.5f, 10}), at({0, -0.5f, 0}), 5);
    const auto resting = w.createCollider(unitBox(), at({0, 0.5f, 0}), 0);
    const auto falling = w.createCollider(unitBox(), at({3, 3, 0}), 6);
    w.addRigidBody(resting);
    w.addRigidBody(falling);
    // Comes after both bodies are in the world, so the pairs with the road have to be judged anew.
    w.setLayerCollision(5, 6, false);
    for (int i = 0; i < 60; ++i) w.step(kStep);
    EXPECT_NEAR(w.pose(resting).position.y, 0.5f, 0.05f);
    EXPECT_LT(w.pose(falling).position.y, -1.0f) << "its layer passes through the road";
    // Replaces the whole table, so the ban on 5 and 6 set above is lifted too. Only row 0 loses
    // its bit for layer 5, while row 5 keeps its bit for layer 0; clearing one side has to be
    // enough for the resting body to fall.
    w.setLayerCollisionMasks([] {
        std::array<uint32_t, engine::kLayerCount> rows;
        rows.fill(engine::kAllLayers);
        rows[0] &= ~(1u << 5);
        return rows;
    }());
    EXPECT_FALSE(w.layersCollide(0, 5));
    EXPECT_TRUE(w.layersCollide(5, 6));
    for (int i = 0; i < 50; ++i) w.step(kStep);
    EXPECT_LT(w.pose(resting).position.y, -1.0f) << "the pair that held it is gone";
}

TEST(PhysicsBodies, ABodyTurnedTriggerAfterLandingFallsThrough) {
    PhysicsWorld w;
    w.createCollider(ColliderShape::box({}, {10, 0.5f, 10}), at({0, -0.5f, 0}));
    const auto piece = w.createCollider(unitBox(), at({0, 0.5f, 0}));
    w.addRigidBody(piece);
    for (int i = 0; i < 20; ++i) w.step(kStep);
    EXPECT_NEAR(w.pose(piece).position.y, 0.5f, 0.05f);
    // The body is already resting on the road, so the existing contact has to stop holding it up,
    // not just future ones.
    w.setTrigger(piece, true);
    for (int i = 0; i < 50; ++i) w.step(kStep);
    EXPECT_LT(w.pose(piece).position.y, -1.0f);
}

TEST(PhysicsBodies, AFallingBodyEntersATriggerOnce) {
    PhysicsWorld w;
    const auto zone = w.createCollider(ColliderShape::box({}, {2, 0.5f, 2}), at({0, 0, 0}), 0, true);
    const auto coin = w.createCollider(ball(0.1f), at({0, 2, 0}));
    w.addRigidBody(coin);
    EnterLog log;
    for (int i = 0; i < 60; ++i) {
        w.step(kStep);
        log.take(w);
    }
    // The coin has to pass right through for the count to mean anything: it overlaps the zone
    // between y = 0.6 and -0.6 for roughly ten steps, and these give one enter.
    EXPECT_LT(w.pose(coin).position.y, -1.0f);
    EXPECT_EQ(log.count(zone, coin), 1);
}

TEST(PhysicsBodies, SleepingBodiesCostNoStepAndWakeOnImpulse) {
    PhysicsWorld w;
    w.createCollider(ColliderShape::box({}, {10, 0.5f, 10}), at({0, -0.5f, 0}));
    const auto piece = w.createCollider(unitBox(), at({0, 0.5f, 0}));
    w.addRigidBody(piece);
    int steps = 0;
    // Before the first step the list of moved bodies is empty as well, so steps == 0 is needed to
    // get the loop started. It ends once a step reports no motion.
    while (!w.movedBodies().empty() || steps == 0) {
        w.step(kStep);
        // Bounds the loop: a body that kept jittering would otherwise hang the test.
        ASSERT_LT(++steps, 1000) << "the resting body never fell asleep";
    }
    w.step(kStep);
    EXPECT_TRUE(w.movedBodies().empty());
    // A sleeping body must be woken by this. At 3 units/s less one step of gravity it rises about
    // 0.056 in the next step, enough to lift it above 0.5.
    w.addImpulse(piece, {0, 3, 0});
    w.step(kStep);
    EXPECT_EQ(w.movedBodies().size(), 1u);
    EXPECT_GT(w.pose(piece).position.y, 0.5f);
}

}  // namespace
