/*
 * Steps the runtime by hand and counts what it calls: physics steps at several time scales and
 * frame rates, the cap on a long frame, and the update phases of components. Small probe
 * components count or record inside their own callbacks, and the tests compare those numbers after
 * a known number of frames. Most cases use the scene and runtime of the fixture; the step table
 * builds a new runtime for each row, so its counters begin at zero.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"

using namespace engine;
using enginetest::CoreFixture;

namespace {

struct Counter : Component {
    int fixed = 0, updates = 0, late = 0, starts = 0;
    void Start() override { ++starts; }
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++updates; }
    void LateUpdate() override { ++late; }
};
struct Passive : Component {};
struct OnlyUpdate : Component {
    void Update() override {}
};

class FrameLoop : public CoreFixture {};

// The scale changes the length of a step and not the number per real second: scale 3 gives 50
// steps of 0.06 s, scale 0.5 gives 50 of 0.01 s. Scale 0 is the exception, with no steps at all.
struct StepCase {
    float timeScale;
    int fps;
    double seconds;
    uint64_t steps;
    float stepLength;
};

TEST_F(FrameLoop, PhysicsStepsFollowTheScaledClock) {
    const StepCase cases[] = {
        {1.0f, 60, 1.0, 50, 0.02f},   {3.0f, 60, 1.0, 50, 0.06f}, {1.0f, 30, 1.0, 50, 0.02f},
        {1.0f, 120, 2.0, 100, 0.02f}, {0.5f, 60, 1.0, 50, 0.01f}, {0.0f, 60, 1.0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        Runtime rt;
        rt.setScene(std::make_unique<Scene>("steps"));
        rt.setTimeScale(c.timeScale);
        EXPECT_FLOAT_EQ(rt.time().fixedDeltaTime, c.stepLength) << "scale " << c.timeScale;
        // Adding 0.5 before the cast rounds to the nearest whole frame, so a product just below a
        // whole number does not lose one.
        const int frames = static_cast<int>(c.fps * c.seconds + 0.5);
        for (int i = 0; i < frames; ++i) rt.frame(1.0 / c.fps);
        EXPECT_EQ(rt.time().physicsSteps, c.steps) << "scale " << c.timeScale << " at " << c.fps << " fps";
    }
}

TEST_F(FrameLoop, RealDeltaIsCappedAtAThirdOfASecond) {
    runtime.frame(2.0);
    EXPECT_FLOAT_EQ(runtime.time().unscaledDeltaTime, 1.0f / 3.0f);
    EXPECT_EQ(runtime.time().physicsSteps, 16u);  // 0.333 s of 0.02 s steps
}

TEST_F(FrameLoop, ComponentsAreVisitedOnlyByTheirPhases) {
    auto* o = scene().createObject("o");
    auto* counter = o->addComponent<Counter>();
    o->addComponent<Passive>();
    // The phase mask follows from the methods a component overrides. Counter also has Start, which
    // adds no bit, and Passive overrides nothing, so its mask is 0.
    EXPECT_EQ(counter->phases(), kPhaseFixedUpdate | kPhaseUpdate | kPhaseLateUpdate);
    EXPECT_EQ(o->getComponent<Passive>()->phases(), 0u);
    EXPECT_EQ(o->addComponent<OnlyUpdate>()->phases(), static_cast<uint32_t>(kPhaseUpdate));
    frames(60);
    EXPECT_EQ(counter->starts, 1);
    EXPECT_EQ(counter->updates, 60);
    EXPECT_EQ(counter->late, 60);
    // 60 frames are one second, which holds 50 steps of 0.02 s.
    EXPECT_EQ(counter->fixed, 50);
}

TEST_F(FrameLoop, DisabledComponentAndInactiveObjectGetNoCalls) {
    auto* o = scene().createObject("o");
    auto* counter = o->addComponent<Counter>();
    frames(1);
    counter->setEnabled(false);
    frames(5);
    EXPECT_EQ(counter->updates, 1);
    counter->setEnabled(true);
    o->SetActive(false);
    frames(5);
    EXPECT_EQ(counter->updates, 1);
    o->SetActive(true);
    frames(2);
    // One update came before the pause and two after it. Start is not repeated when the object is
    // active again.
    EXPECT_EQ(counter->updates, 3);
    EXPECT_EQ(counter->starts, 1);
}

TEST_F(FrameLoop, DeltaTimeIsScaledAndIsTheStepInsideASstep) {
    struct Probe : Component {
        float inStep = -1, inFrame = -1;
        void FixedUpdate() override { inStep = Time::deltaTime(); }
        void Update() override { inFrame = Time::deltaTime(); }
    };
    auto* p = scene().createObject("p")->addComponent<Probe>();
    runtime.setTimeScale(2.0f);
    // A single frame would be too short for a step and leave inStep at -1. Two frames of 1/60 s
    // pass the 0.02 s of real time that one step takes, and the scale of 2 makes that step 0.04 s
    // long.
    frames(2);
    EXPECT_FLOAT_EQ(p->inFrame, 2.0f / 60.0f);
    EXPECT_FLOAT_EQ(p->inStep, 0.04f);
}

}  // namespace
