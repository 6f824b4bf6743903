// The throws and flights of both hooks: slanted rays and targets, step counts, the one flight factor
// that both hooks share, the rope segments that only the right hook moves, and the heads' rest.
#include <cmath>

#include "TwoHookFixture.h"

namespace twohooktest {
namespace {

using engine::Vec3;

// Shared by the tests below, which call AttackStart directly instead of starting the throw loops,
// so the frame counts hold flight steps only and no wait before a throw.
class FlightTest : public TwoHookFixture {
protected:
    // An object on the probed layer with a box, tagged `tag`.
    engine::GameObject* target(const std::string& tag, Vec3 at, Vec3 size = Vec3(kBlock)) {
        engine::GameObject* o = scene().createObject("Target");
        o->setTag(tag);
        o->setLayer(kBlockLayer);
        o->setPosition(at);
        o->addComponent<engine::BoxCollider>()->setSize(size);
        return o;
    }
    // Looks only at the hook's latest throw event. A null tag reads as a miss and every other tag
    // as "tagged", so a gate and a block give the same answer here.
    const char* thrownAt(const char* hook) {
        auto e = events("throw", hook);
        if (e.empty()) return "no throw";
        return e.back()->data["tag"].is_null() ? "nothing" : "tagged";
    }
};

struct EmptyThrow {
    Side side;
    float angle;
    float x;  // of the target: the thrower's x + s x range x angle
};
class EmptyThrowTest : public FlightTest, public ::testing::WithParamInterface<EmptyThrow> {};

// At factor 1 the flight timer gains 0.01 a step, and the arrival comes in the step after it
// passes 0.7. After 71 steps the timer is over 0.7 with the head still out; step 72 lands it.
TEST_P(EmptyThrowTest, FliesTheFullRangeOnTheSlantIn72StepsAndBackIn72) {
    const EmptyThrow c = GetParam();
    play();
    player2->attackAngle = c.angle;
    HeadParts& h = partsOf(c.side);
    // Read before the throw, because the arrival keeps this y and adds the range of 5 to this z.
    // The end x comes from the thrower and the slant instead.
    const Vec3 p0 = h.head->position();
    inspect2().AttackStart(c.side);
    EXPECT_EQ(h.head->parent(), nullptr) << "the head flies at the scene's top level";
    EXPECT_FLOAT_EQ(inspect2().attackMoveSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(h.rope->stretchingScale, 2.0f) << "slack rope for the throw";

    frames(71);
    EXPECT_GT(inspect2().nullAttackTime(c.side), 0.7f);
    EXPECT_EQ(armOf(c.side)->triggerCount("back"), 0);
    frames(1);
    EXPECT_EQ(inspect2().nullAttackTime(c.side), 0.0f);
    EXPECT_EQ(armOf(c.side)->triggerCount("back"), 1);
    EXPECT_EQ(h.head->position(), Vec3(c.x, p0.y, p0.z + 5.0f));
    EXPECT_FLOAT_EQ(h.rope->stretchingScale, 1.0f) << "taut rope on arrival";
    EXPECT_FLOAT_EQ(h.rope->maxBending, 0.025f);

    // One step short of home the head is still without a parent; only the last step hangs it under
    // the holder again and clears its rotation.
    frames(71);
    EXPECT_EQ(h.head->parent(), nullptr);
    frames(1);
    EXPECT_EQ(h.head->parent(), holder);
    EXPECT_EQ(h.head->position(), h.startPoint->position());
    EXPECT_EQ(h.head->rotation(), engine::identityRotation());
    EXPECT_EQ(inspect2().nullAttackBackTime(c.side), 0.0f);
    // The other hook never moved.
    EXPECT_EQ(partsOf(c.side == Side::R ? Side::L : Side::R).head->parent(), holder);
}

// With the thrower at x 0, a slant of 0.2 over the range of 5 ends at 5 x 0.2 = 1 for the right
// hook and at -1 for the left. At angle 0 the side no longer matters and both end at x 0.
INSTANTIATE_TEST_SUITE_P(Slants, EmptyThrowTest,
                         ::testing::Values(EmptyThrow{Side::R, 0.2f, 1.0f}, EmptyThrow{Side::L, 0.2f, -1.0f},
                                           EmptyThrow{Side::R, 0.0f, 0.0f}, EmptyThrow{Side::L, 0.0f, 0.0f}),
                         [](const auto& info) {
                             return std::string(sideName(info.param.side)) +
                                    (info.param.angle > 0.0f ? "_slanted" : "_straight");
                         });

struct SlantedRay {
    const char* name;
    // The block's pivot. At x 0 both rays hit it at z 1, where they are only 0.2 off the middle,
    // and both pass it at z 4, where they are 0.8 off.
    Vec3 block;
    const char* right;  // what each hook's ray finds
    const char* left;
};
class SlantedRayTest : public FlightTest, public ::testing::WithParamInterface<SlantedRay> {};

TEST_P(SlantedRayTest, EachRayFindsWhatLiesOnItsOwnSlant) {
    play();
    // Both rays start at the thrower, and at z 4 they are 0.8 to either side of it.
    target("hookable", GetParam().block);
    // No frame runs between the two throws, so both rays meet the same untouched scene.
    inspect2().AttackStart(Side::R);
    inspect2().AttackStart(Side::L);
    EXPECT_STREQ(thrownAt("R"), GetParam().right);
    EXPECT_STREQ(thrownAt("L"), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SlantedRayTest,
                         ::testing::Values(SlantedRay{"right_of_the_runner", {0.8f, 0.0f, 4.0f}, "tagged", "nothing"},
                                           SlantedRay{"left_of_the_runner", {-0.8f, 0.0f, 4.0f}, "nothing", "tagged"},
                                           SlantedRay{"close_ahead", {0.0f, 0.0f, 1.0f}, "tagged", "tagged"},
                                           SlantedRay{"far_ahead", {0.0f, 0.0f, 4.0f}, "nothing", "nothing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlightTest, FactorIsRangeOverTheDistanceToTheBlocksPivot) {
    play();
    // Pivots on the right ray: 2.5 away gives 2; 5.5 away (its face within range) gives 5 / 5.5.
    const Vec3 along = glm::normalize(Vec3(0.2f, 0.0f, 1.0f));
    // In the last case the pivot lies beyond the range of 5 but the ray still meets the near face,
    // so the factor drops below 1, to about 0.96.
    struct {
        float distance;
        float factor;
    } const cases[] = {{2.5f, 2.0f}, {5.0f, 1.0f}, {5.2f, 5.0f / 5.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        engine::GameObject* b = target("hookable", along * c.distance);
        inspect2().AttackStart(Side::R);
        EXPECT_NEAR(inspect2().attackMoveSpeed(), c.factor, 1e-5f);
        // Taken out before the next case, or the nearer block would stop the next ray and give its
        // own factor again.
        b->SetActive(false);
    }
}

// At factor 2 the right flight needs about 36 steps, so after 10 it is still out when the left
// throw changes the shared factor.
TEST_F(FlightTest, TheLatestThrowOfEitherHookSetsThePaceOfEveryFlight) {
    play();
    const Vec3 along = glm::normalize(Vec3(0.2f, 0.0f, 1.0f));
    target("hookable", along * 2.5f);
    inspect2().AttackStart(Side::R);
    ASSERT_NEAR(inspect2().attackMoveSpeed(), 2.0f, 1e-5f);
    frames(10);
    EXPECT_NEAR(inspect2().voxelAttackTime(Side::R), 0.2f, 1e-5f) << "0.02 a step at factor 2";
    inspect2().AttackStart(Side::L);  // at nothing: factor 1
    EXPECT_FLOAT_EQ(inspect2().attackMoveSpeed(), 1.0f);
    // Read after the left throw and before the next frame, so the difference is exactly one step
    // at the new pace.
    const float before = inspect2().voxelAttackTime(Side::R);
    frames(1);
    EXPECT_NEAR(inspect2().voxelAttackTime(Side::R) - before, 0.01f, 1e-6f) << "the right flight slowed to half";
}

TEST_F(FlightTest, AGateIsReachedAtItsZOnTheSlantFromTheThrowersX) {
    play();
    two->setPosition({0.5f, 0.0f, 0.0f});
    // No Door above this collider: the gate keeps its number, and the rest of the arrival comes.
    // A wide gate: the slanted ray meets its face at x 1.05, its pivot lies at x 2.
    engine::GameObject* gate = target("door", {2.0f, 0.0f, 3.0f}, {2.0f, 0.5f, 0.5f});
    const Vec3 p0 = right.head->position();
    inspect2().AttackStart(Side::R);
    ASSERT_STREQ(thrownAt("R"), "tagged");
    // Distance from the thrower at x 0.5 to the gate's pivot, about 3.354. It sets the factor,
    // about 1.49, and also the sideways travel: the head lands at x 0.5 + 3.354 x 0.2, about 1.17,
    // not at the pivot's x 2.
    const float d = std::sqrt(1.5f * 1.5f + 3.0f * 3.0f);
    EXPECT_NEAR(inspect2().attackMoveSpeed(), 5.0f / d, 1e-5f);
    // Stops in the arrival step itself, before the back flight moves the head. The limit of 80 is
    // above the 72 steps of a full-range flight.
    for (int i = 0; i < 80 && armOf(Side::R)->triggerCount("back") == 0; ++i) frames(1);
    hooktest::expectNear(right.head->position(), {0.5f + d * 0.2f, p0.y, 3.0f});
    EXPECT_EQ(gate->childCount(), 1u) << "the splash, on the gate";
    EXPECT_EQ(haptics.playedCount(engine::HapticType::SoftImpact), 1u);
    frames(1);
    EXPECT_GT(inspect2().nullAttackBackTime(Side::R), 0.0f) << "on its way back";
}

// The block sits right on the right ray, at 2 x 0.2 = 0.4. If it counted as a hit, the factor
// would be about 2.45 and the head would stop short of z + 5.
TEST_F(FlightTest, AnyOtherTagIsAMissOverTheFullRange) {
    play();
    target("road", {0.4f, 0.0f, 2.0f});
    const Vec3 p0 = right.head->position();
    inspect2().AttackStart(Side::R);
    EXPECT_STREQ(thrownAt("R"), "nothing");
    EXPECT_FLOAT_EQ(inspect2().attackMoveSpeed(), 1.0f);
    frames(72);
    EXPECT_EQ(right.head->position(), Vec3(1.0f, p0.y, p0.z + 5.0f));
}

// The left hook goes first, while the segments are still at rest, so a change made by its flight
// would show.
TEST_F(FlightTest, OnlyTheRightHooksFlightsMoveTheRopeSegments) {
    play();
    auto offsets = [&] {
        std::vector<float> out;
        for (const auto& seg : segments->children())
            out.push_back(seg->getComponent<engine::MeshRenderer>()->material()->mainTextureOffset.x);
        return out;
    };
    const std::vector<float> rest(3, 0.0f);
    inspect2().AttackStart(Side::L);
    frames(72);
    EXPECT_EQ(offsets(), rest);
    for (const auto& seg : segments->children()) EXPECT_EQ(seg->localScale(), Vec3(1.0f));

    // The left head flies back during these same 72 steps, so its back flight must not disturb the
    // segments either.
    inspect2().AttackStart(Side::R);
    frames(72);
    EXPECT_EQ(offsets(), std::vector<float>(3, 10.0f));
    for (const auto& seg : segments->children()) {
        EXPECT_EQ(seg->localScale(), Vec3(0.85f));
        EXPECT_TRUE(seg->getComponent<engine::MeshRenderer>()->ownsMaterial(0)) << "each segment scrolls its own";
    }
    frames(72);
    EXPECT_EQ(offsets(), rest);
    for (const auto& seg : segments->children()) {
        EXPECT_EQ(seg->localScale(), Vec3(1.0f));
        EXPECT_EQ(seg->rotation(), engine::identityRotation());
    }
}

// The rest point moves with 30 of the 72 back steps done. The remaining 42 must still end exactly
// on the new place, so the flight cannot rely on a goal stored at its start.
TEST_F(FlightTest, ABackFlightEndsOnItsRestPointWhereverThatHasMoved) {
    play();
    inspect2().AttackStart(Side::L);
    frames(72 + 30);
    left.startPoint->setPosition({-0.2f, 0.2f, 1.75f});  // the runner moved on
    frames(42);
    ASSERT_EQ(left.head->parent(), holder);
    EXPECT_EQ(left.head->position(), Vec3(-0.2f, 0.2f, 1.75f));
    EXPECT_EQ(left.head->rotation(), engine::identityRotation());
}

}  // namespace
}  // namespace twohooktest
