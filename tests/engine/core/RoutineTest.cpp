/*
 * Drives coroutines of components through the frame loop and checks when each wait ends. A routine
 * starts with StartCoroutine, suspends at a co_await and is resumed by the runtime in a later
 * phase or frame; it writes a stamp or a value, which the test reads after a known number of
 * frames. Further cases tie a routine to the life of its object, count the steps of an eased speed
 * ramp and call a registered method by name after a delay.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

using namespace engine;
using enginetest::CoreFixture;

namespace {

// Records on which frame / step each wait of a routine ended.
struct Waiter : Component {
    std::vector<std::string> log;
    // A stamp such as "frame@f2s1" means frame 2 with one physics step done since the runtime
    // began.
    std::string stamp(const std::string& what) {
        auto& t = Runtime::current().time();
        return what + "@f" + std::to_string(t.frameCount) + "s" + std::to_string(t.physicsSteps);
    }
    // StartCoroutine runs the body up to its first co_await at once, so "start" carries the frame
    // of the caller and the later entries carry the frame in which their wait ended.
    Routine waitFrames() {
        log.push_back(stamp("start"));
        co_await NextFrame{};
        log.push_back(stamp("frame"));
        co_await WaitForFixedUpdate{};
        log.push_back(stamp("step"));
        co_await WaitForEndOfFrame{};
        log.push_back(stamp("end"));
    }
    Routine waitScaled(float s) {
        co_await WaitForSeconds(s);
        log.push_back(stamp("scaled"));
    }
    Routine waitReal(float s) {
        co_await WaitForSecondsRealtime(s);
        log.push_back(stamp("real"));
    }
    // The loop has no exit of its own, so it can end only from outside, through its object.
    Routine forever() {
        for (;;) {
            co_await NextFrame{};
            log.push_back("tick");
        }
    }
};

// The speed ramp of the runner, written the way every eased step routine is: one loop per routine.
struct Ramp : Component {
    float speed = 0.0f;
    float playTime = 0.0f;
    std::vector<float> ticks;
    Routine playIE() {
        for (;;) {
            co_await WaitForFixedUpdate{};
            // The test comes before the addition and sees the playTime of the previous step, so
            // the closing tick is one more step after the limit was passed. At time scale 1 a step
            // adds 5 * 0.02 = 0.1 and the eighth reaches 0.8; at scale 3 it adds 0.3 and the third
            // reaches 0.9.
            if (playTime > 0.7f) {
                playTime = 0.0f;
                speed = 3.0f;
                ticks.push_back(speed);
                co_return;
            }
            playTime += 5.0f * Time::fixedDeltaTime();
            // Each step closes a growing share of the remaining gap to 3. The first has playTime
            // 0.1 and share 0.03, giving 0.09; the second has share 0.06, giving 0.09 + 2.91 *
            // 0.06 = 0.26.
            speed = speed + (3.0f - speed) * clamp01(playTime * 0.3f);
            ticks.push_back(speed);
        }
    }
};

class Routines : public CoreFixture {};

TEST_F(Routines, EachWaitResumesOnItsExactFrameAndStep) {
    auto* w = scene().createObject("w")->addComponent<Waiter>();
    frames(1);  // frame 1: 0 steps (1/60 < 0.02)
    w->StartCoroutine(w->waitFrames());
    EXPECT_EQ(w->log, (std::vector<std::string>{"start@f1s0"}));
    frames(3);
    // frame 2 resumes after its update (1 step ran before it); the next step is in frame 3; end of frame 3.
    EXPECT_EQ(w->log, (std::vector<std::string>{"start@f1s0", "frame@f2s1", "step@f3s2", "end@f3s2"}));
}

TEST_F(Routines, ScaledWaitsFollowTheTimeScaleAndRealWaitsDoNot) {
    auto* w = scene().createObject("w")->addComponent<Waiter>();
    w->StartCoroutine(w->waitScaled(1.0f));
    w->StartCoroutine(w->waitReal(1.0f));
    runtime.setTimeScale(0.0f);
    frames(120);
    // The real wait ends on frame 60 although scaled time stands still and no step has run.
    EXPECT_EQ(w->log, (std::vector<std::string>{"real@f60s0"}));
    EXPECT_EQ(runtime.time().physicsSteps, 0u);
    runtime.setTimeScale(1.0f);
    // The scaled second begins to count only now. After 59 frames it is one frame short; the next
    // one makes 120 + 60 = 180 frames and 50 steps.
    frames(59);
    EXPECT_EQ(w->log.size(), 1u);
    frames(1);
    EXPECT_EQ(w->log.back(), "scaled@f180s50");
}

TEST_F(Routines, ARoutineEndsWithItsObject) {
    auto* o = scene().createObject("o");
    auto* w = o->addComponent<Waiter>();
    w->StartCoroutine(w->forever());
    frames(3);
    EXPECT_EQ(w->log.size(), 3u);
    // Making the object inactive ends the routine for good, so the log keeps its three entries
    // both while the object is off and after it is on again.
    o->SetActive(false);
    frames(3);
    o->SetActive(true);
    frames(3);
    EXPECT_EQ(w->log.size(), 3u) << "reactivation does not bring a routine back";
    // A second routine is started so that there is one to end when the object is destroyed; the
    // count of live routines must fall to zero after one frame.
    w->StartCoroutine(w->forever());
    scene().destroy(o);
    frames(1);
    EXPECT_EQ(scene().liveRoutineCount(), 0u);
}

TEST_F(Routines, ARoutineOnAnInactiveObjectDoesNotStart) {
    auto* o = scene().createObject("o");
    auto* w = o->addComponent<Waiter>();
    o->SetActive(false);
    // Even the part before the first co_await is not run, so the log lacks its "start", and the
    // returned handle reports that nothing is running.
    EXPECT_FALSE(w->StartCoroutine(w->waitFrames()).running());
    EXPECT_TRUE(w->log.empty());
}

TEST_F(Routines, EasedStepRampCountsExactly) {
    struct Case {
        float timeScale;
        size_t easingTicks;
    };
    for (Case c : {Case{1.0f, 8}, Case{3.0f, 3}}) {
        Runtime rt;
        rt.setScene(std::make_unique<Scene>("ramp"));
        rt.setTimeScale(c.timeScale);
        auto* r = rt.scene().createObject("runner")->addComponent<Ramp>();
        r->StartCoroutine(r->playIE());
        for (int i = 0; i < 120; ++i) rt.frame(1.0 / 60.0);
        // The extra tick is the closing one, which sets the speed to exactly 3; the entry before
        // it must still be below that.
        ASSERT_EQ(r->ticks.size(), c.easingTicks + 1) << "time scale " << c.timeScale;
        EXPECT_EQ(r->ticks.back(), 3.0f);
        EXPECT_LT(r->ticks[c.easingTicks - 1], 3.0f);
        if (c.timeScale == 1.0f) {
            const float expected[] = {0.09f, 0.26f, 0.51f, 0.81f, 1.14f, 1.47f, 1.79f, 2.08f};
            for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(r->ticks[i], expected[i], 0.006f) << "tick " << i + 1;
        }
    }
}

struct Caller : Component {
    int calls = 0;
    void ping() { ++calls; }
};

TEST_F(Routines, DelayedCallByNameRunsAfterScaledSeconds) {
    // Invoke finds the method by its registered name, so the component type has to be registered
    // before the call.
    ComponentRegistry::global().add<Caller>("RoutineTestCaller").method("ping", &Caller::ping);
    auto* c = scene().createObject("c")->addComponent<Caller>();
    c->Invoke("ping", 0.5f);
    // No method has this name. The delayed call then leaves a log line with the name in it and
    // does not stop the other one.
    c->Invoke("nothing", 0.1f);
    // 29 frames are 0.483 s, short of the 0.5 s delay; the thirtieth reaches it.
    frames(29);
    EXPECT_EQ(c->calls, 0);
    frames(1);
    EXPECT_EQ(c->calls, 1);
    EXPECT_NE(Log::lines().back().find("nothing"), std::string::npos);
}

}  // namespace
