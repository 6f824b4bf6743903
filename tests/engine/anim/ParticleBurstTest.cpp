// Particle bursts: how many, how long, where they fly, how they look, and that a seed repeats them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleBurst.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/SceneRender.h"
#include "tests/engine/core/CoreFixture.h"

namespace engine {
namespace {

// A step that floats hold exactly, so lifetimes end on a known frame.
constexpr double kStep = 0.125;

// Each test builds bursts in the fixture's scene and reads them back through scene collection, so
// it sees what a renderer would be handed, not the component's own storage.
class ParticleBurstTest : public enginetest::CoreFixture {
protected:
    // Runs once before the suite's tests. The validation test looks ParticleBurst up in the global
    // component registry and needs this registration first.
    static void SetUpTestSuite() { registerAnimComponents(); }

    // The object name matters: the validation test expects problems to be reported against
    // "effect". Fields can be set after this call because nothing is thrown out until the first
    // frame or a Play().
    ParticleBurst* burst(Vec3 at = {0, 0, 0}) {
        GameObject* o = scene().createObject("effect");
        o->setPosition(at);
        return o->addComponent<ParticleBurst>();
    }
    // Collects from the whole scene, so any other live burst would add to the counts the tests
    // check.
    std::vector<ParticleDraw> drawn() {
        FrameDesc f;
        collectScene(scene(), f);
        return f.particles;
    }
};

TEST_F(ParticleBurstTest, ThrowsOutItsCountOnTheFirstFrameAndIsGoneAtItsLifetime) {
    ParticleBurst* b = burst({1, 2, 3});
    b->count = 37;
    b->lifetime = 0.5f;
    EXPECT_EQ(b->aliveCount(), 0);
    EXPECT_TRUE(drawn().empty());
    // Ages after these frames are 0.125, 0.25 and 0.375, all below the 0.5 lifetime, so the full
    // count stays alive; particles do not die off one by one.
    for (int frame = 1; frame <= 3; ++frame) {
        frames(1, kStep);
        EXPECT_EQ(b->aliveCount(), 37) << "frame " << frame;
        EXPECT_EQ(drawn().size(), 37u) << "frame " << frame;
    }
    frames(1, kStep);  // age 0.5: the lifetime is over
    EXPECT_EQ(b->aliveCount(), 0);
    EXPECT_FALSE(b->isPlaying());
    EXPECT_TRUE(drawn().empty());

    // Played again it starts afresh from where the object is now.
    b->gameObject().setPosition({-4, 0, 0});
    // With neither speed nor gravity the particles stay exactly at their origin, so the positions
    // below can be compared without a tolerance.
    b->speed = 0.0f;
    b->gravity = Vec3(0.0f);
    b->Play();
    // Play() throws the particles out at once, with no frame needed in between, unlike the first
    // start above.
    EXPECT_EQ(b->aliveCount(), 37);
    for (const ParticleDraw& p : drawn()) EXPECT_EQ(p.position, Vec3(-4, 0, 0));

    // An empty burst, or one whose object is inactive, shows nothing.
    b->count = 0;
    b->Play();
    EXPECT_EQ(b->aliveCount(), 0);
    b->count = 5;
    b->Play();
    b->gameObject().SetActive(false);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(ParticleBurstTest, AgeFollowsScaledTime) {
    ParticleBurst* b = burst();
    b->lifetime = 0.5f;
    frames(1, kStep);
    // At time scale 0 a hundred frames add no age, so the burst stays at 0.125. At scale 2 each
    // frame adds 0.25, giving 0.375 (alive) and then 0.625 (past 0.5, gone).
    runtime.setTimeScale(0.0f);
    frames(100, kStep);
    EXPECT_EQ(b->age(), 0.125f);
    EXPECT_EQ(b->aliveCount(), 20);
    runtime.setTimeScale(2.0f);
    frames(1, kStep);  // 0.375
    EXPECT_EQ(b->aliveCount(), 20);
    frames(1, kStep);  // 0.625
    EXPECT_EQ(b->aliveCount(), 0);
}

TEST_F(ParticleBurstTest, FliesInItsConeAtItsSpeedUnderGravity) {
    struct Case {
        const char* name;
        Vec3 euler;      // the object's rotation
        Vec3 direction;  // local cone axis
        // Largest angle from the axis in degrees, not the full width of the cone, which is why 180
        // covers every direction.
        float spread;
        Vec3 worldAxis;  // the axis the particles should fly around
    };
    // The rotated cases pin down how the local axis turns: 90 degrees about z takes +y to -x, and
    // 90 about y takes +z to +x.
    const Case cases[] = {
        {"straight up", {0, 0, 0}, {0, 1, 0}, 0.0f, {0, 1, 0}},
        {"turned with the object", {0, 0, 90}, {0, 1, 0}, 0.0f, {-1, 0, 0}},
        {"local forward", {0, 90, 0}, {0, 0, 1}, 0.0f, {1, 0, 0}},
        {"a 30 degree cone", {0, 0, 0}, {0, 1, 0}, 30.0f, {0, 1, 0}},
        {"all around", {0, 0, 0}, {0, 1, 0}, 180.0f, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's burst, and the frame after it lets the removal finish. A
        // leftover burst would break the exact count of 200.
        scene().visitAll([&](GameObject& o) { scene().destroy(&o); });
        frames(1, kStep);
        ParticleBurst* b = burst({0, 5, 0});
        b->gameObject().setEulerAngles(c.euler);
        b->count = 200;
        b->direction = c.direction;
        b->spread = c.spread;
        b->speed = 4.0f;
        b->speedVariation = 0.5f;
        b->gravity = Vec3(0.0f);
        frames(1, kStep);
        const std::vector<ParticleDraw> ps = drawn();
        ASSERT_EQ(ps.size(), 200u);
        float widest = 0.0f;
        for (const ParticleDraw& p : ps) {
            const Vec3 moved = p.position - Vec3(0, 5, 0);
            const float dist = glm::length(moved);
            // Speeds lie between half and all of 4, and one frame of 0.125 s has moved the
            // particles, so the distance is between 0.25 and 0.5.
            EXPECT_GE(dist, 4.0f * 0.5f * 0.125f - 1e-5f);
            EXPECT_LE(dist, 4.0f * 0.125f + 1e-5f);
            // Rounding can push the dot product just past 1, where acos returns NaN; the clamp
            // prevents that.
            const float angle = glm::degrees(std::acos(std::clamp(glm::dot(moved / dist, c.worldAxis), -1.0f, 1.0f)));
            EXPECT_LE(angle, c.spread + 0.05f);
            widest = std::max(widest, angle);
        }
        // The cone is filled, not just its axis.
        if (c.spread > 0.0f) {
            EXPECT_GT(widest, c.spread * 0.8f);
        }
    }

    // Gravity bends the flight: velocity first, then position, each step.
    scene().visitAll([&](GameObject& o) { scene().destroy(&o); });
    frames(1, kStep);
    ParticleBurst* b = burst();
    b->speed = 0.0f;
    b->gravity = {0.0f, -8.0f, 0.0f};
    b->lifetime = 5.0f;
    frames(2, kStep);
    // Velocity goes to -1 and then -2, so the height goes to -0.125 and then -0.125 - 0.25 =
    // -0.375. Moving before updating the velocity would end at -0.125 instead.
    for (const ParticleDraw& p : drawn()) EXPECT_EQ(p.position, Vec3(0.0f, -0.375f, 0.0f));
}

TEST_F(ParticleBurstTest, ColourSizeAndFadeOverLife) {
    ParticleBurst* b = burst();
    b->count = 300;
    b->lifetime = 1.0f;
    b->size = 0.2f;
    b->endScale = 3.0f;
    b->colors = {{1, 0, 0, 1}, {0, 0, 1, 0.5f}};
    frames(2, 0.25);  // half way
    // A set leaves only the distinct colours. With 300 particles picking from two, both are
    // practically certain to turn up.
    std::set<std::vector<float>> seenColours;
    for (const ParticleDraw& p : drawn()) {
        EXPECT_FLOAT_EQ(p.size, 0.4f);  // 0.2 x (1 + (3 - 1) x 0.5)
        seenColours.insert({p.color.x, p.color.y, p.color.z, p.color.w});
    }
    // Fading scales each colour's own alpha, so at half life 1 becomes 0.5 and 0.5 becomes 0.25.
    EXPECT_EQ(seenColours, (std::set<std::vector<float>>{{1, 0, 0, 0.5f}, {0, 0, 1, 0.25f}}));

    // With an empty list the single colour is used, and with fade off its alpha is still 0.8 at
    // half life.
    b->colors.clear();
    b->color = {0, 1, 0, 0.8f};
    b->fade = false;
    b->Play();
    frames(1, 0.5);
    for (const ParticleDraw& p : drawn()) EXPECT_EQ(p.color, glm::vec4(0, 1, 0, 0.8f));
}

// Positions of a burst after a few frames, in a fresh runtime with the given seed.
std::vector<Vec3> burstWithSeed(uint64_t seed, float* gameDrawAfter = nullptr) {
    Runtime rt;
    rt.seed = seed;
    rt.setScene(std::make_unique<Scene>("s"));
    auto* b = rt.scene().createObject("fx")->addComponent<ParticleBurst>();
    b->count = 50;
    b->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) rt.frame(1.0 / 60.0);
    // Drawn after the burst has spawned, so if the effect took numbers from the scene's generator
    // this value would shift.
    if (gameDrawAfter) *gameDrawAfter = rt.scene().random().range(0.0f, 1.0f);
    std::vector<ParticleDraw> ps;
    b->collectParticles(ps);
    std::vector<Vec3> out;
    // Position and colour alternate in the result, so 50 particles give 100 entries and both
    // random choices are compared.
    for (const ParticleDraw& p : ps) {
        out.push_back(p.position);
        out.push_back(Vec3(p.color));
    }
    return out;
}

TEST_F(ParticleBurstTest, ASeedRepeatsTheBurstAndTheGameDrawsAreUntouched) {
    float gameDraw = 0.0f;
    const std::vector<Vec3> a = burstWithSeed(7, &gameDraw);
    EXPECT_EQ(a.size(), 100u);
    EXPECT_EQ(burstWithSeed(7), a);
    EXPECT_NE(burstWithSeed(8), a);

    // The game's own first draw for seed 7 is the same with and without effects in the scene.
    Runtime rt;
    rt.seed = 7;
    rt.setScene(std::make_unique<Scene>("s"));
    for (int i = 0; i < 3; ++i) rt.frame(1.0 / 60.0);
    EXPECT_EQ(rt.scene().random().range(0.0f, 1.0f), gameDraw);
}

TEST_F(ParticleBurstTest, AnEffectTemplateBurstsWhereItIsPlacedAndRemovesItself) {
    auto tmpl = std::make_unique<GameObject>("sparkle");
    auto* tb = tmpl->addComponent<ParticleBurst>();
    tb->count = 12;
    tb->lifetime = 0.25f;
    tb->color = {1, 1, 0, 1};
    tmpl->addComponent<AutoDestroy>()->lifetime = 0.5f;
    scene().addTemplate("sparkle", std::move(tmpl));
    frames(1, kStep);
    EXPECT_TRUE(drawn().empty()) << "templates never play";

    GameObject* fx = scene().instantiate(*scene().findTemplate("sparkle"), Vec3(3, 0, 0), identityRotation());
    auto* b = fx->getComponent<ParticleBurst>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->count, 12);
    EXPECT_EQ(b->lifetime, 0.25f);
    frames(1, kStep);
    EXPECT_EQ(drawn().size(), 12u);
    // The second frame brings the age to 0.25, the whole lifetime, while AutoDestroy still has
    // time left on the object.
    frames(1, kStep);
    EXPECT_TRUE(drawn().empty());  // the particles are gone before the object
    EXPECT_NE(scene().findByPath("sparkle(Clone)"), nullptr);
    frames(4, kStep);  // 0.5 s after its first frame
    EXPECT_EQ(scene().findByPath("sparkle(Clone)"), nullptr);
}

TEST_F(ParticleBurstTest, BadLevelValuesAreReportedByField) {
    struct Case {
        const char* field;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*set)(ParticleBurst&);
    };
    const Case cases[] = {
        {"count", [](ParticleBurst& b) { b.count = -1; }},
        {"count", [](ParticleBurst& b) { b.count = ParticleBurst::kMaxCount + 1; }},
        {"lifetime", [](ParticleBurst& b) { b.lifetime = 0.0f; }},
        {"lifetime", [](ParticleBurst& b) { b.lifetime = std::nanf(""); }},
        {"size", [](ParticleBurst& b) { b.size = -0.1f; }},
        {"endScale", [](ParticleBurst& b) { b.endScale = -1.0f; }},
        {"speedVariation", [](ParticleBurst& b) { b.speedVariation = 1.5f; }},
        {"spread", [](ParticleBurst& b) { b.spread = 200.0f; }},
    };
    const ComponentType* type = ComponentRegistry::global().typeOf<ParticleBurst>();
    ASSERT_NE(type, nullptr);
    std::vector<ValidationProblem> none;
    // A burst with default values must pass first; otherwise the single problem expected per case
    // could come from a default.
    type->validate(*burst(), none);
    EXPECT_TRUE(none.empty());
    for (const Case& c : cases) {
        // A fresh burst per case keeps one bad field from adding problems to the next. No frame
        // runs, so the bad values are only validated, never simulated.
        ParticleBurst* b = burst();
        c.set(*b);
        std::vector<ValidationProblem> problems;
        type->validate(*b, problems);
        ASSERT_EQ(problems.size(), 1u) << c.field;
        EXPECT_EQ(problems[0].object, "effect");
        EXPECT_EQ(problems[0].component, "ParticleBurst");
        EXPECT_EQ(problems[0].field, c.field);
        EXPECT_FALSE(problems[0].message.empty());
    }
}

}  // namespace
}  // namespace engine
