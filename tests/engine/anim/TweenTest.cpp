/*
 * Checks the easing curves and the tween runner without a scene: moves read and write a plain
 * struct through their get and set functions, and the tests pass time to tick by hand. A move goes
 * to the runner directly or into a sequence, where appended moves follow one another and joined
 * ones run side by side. Completion calls write names to a log, so both their order and their
 * number can be compared. Killing, stopped time and work added from inside a call are covered too.
 */
#include "engine/anim/Tween.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using engine::Ease;
using engine::MoveTween;
using engine::TweenRunner;
using engine::TweenSequence;

// A point that tweens move, with a log of the calls that ran.
struct Target {
    glm::vec3 pos{0.0f};
    std::vector<std::string> log;

    // The lambdas keep a pointer to this Target, so it must stay where it is for as long as the
    // runner may tick the move. No start value is set, which leaves the move to read it through
    // get. An empty done leaves onComplete unset, and nothing is logged.
    MoveTween moveTo(glm::vec3 to, float duration, std::string done = {}) {
        MoveTween m;
        m.get = [this] { return pos; };
        m.set = [this](const glm::vec3& p) { pos = p; };
        m.to = to;
        m.duration = duration;
        if (!done.empty()) m.onComplete = [this, done] { log.push_back(done); };
        return m;
    }
};

TEST(Ease, EveryCurveRunsFromZeroToOne) {
    const Ease all[] = {Ease::Linear,   Ease::InQuad,     Ease::OutQuad, Ease::InOutQuad, Ease::InCubic,
                        Ease::OutCubic, Ease::InOutCubic, Ease::InSine,  Ease::OutSine,   Ease::InOutSine};
    for (Ease e : all) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(engine::applyEase(e, 0.0f), 0.0f);
        EXPECT_EQ(engine::applyEase(e, 1.0f), 1.0f);
        // Input outside 0 to 1 is held at the nearer end, and NaN counts as 0, so a bad time
        // cannot throw a value past its target.
        EXPECT_EQ(engine::applyEase(e, -3.0f), 0.0f);
        EXPECT_EQ(engine::applyEase(e, 7.0f), 1.0f);
        EXPECT_EQ(engine::applyEase(e, std::numeric_limits<float>::quiet_NaN()), 0.0f);
        float last = 0.0f;
        // Twenty samples check that a curve never runs backwards; equal neighbours are allowed.
        for (int i = 1; i <= 20; ++i) {
            const float v = engine::applyEase(e, static_cast<float>(i) / 20.0f);
            EXPECT_GE(v, last);
            last = v;
        }
    }
    EXPECT_FLOAT_EQ(engine::applyEase(Ease::Linear, 0.25f), 0.25f);
    // OutQuad is 1 - (1 - t)^2, so t = 0.5 gives 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(engine::applyEase(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(engine::applyEase(Ease::InOutQuad, 0.5f), 0.5f);
}

TEST(Tween, MoveEndsExactlyOnTime) {
    struct Case {
        float duration, dt;
        // When the duration is no multiple of dt, the count is rounded up: 0.2 s at 0.06 s stands
        // at 0.18 s after three ticks and completes on the fourth. A duration of zero still needs
        // one tick.
        int ticks;  // the tick on which the move completes
    };
    // Frame lengths in float that add up to the duration finish on that frame, not one later.
    const Case cases[] = {
        {0.9f, 1.0f / 60.0f, 54}, {0.9f, 0.02f, 45}, {0.1f, 0.02f, 5}, {0.5f, 1.0f / 60.0f, 30},
        {0.2f, 0.06f, 4},         {1.0f, 0.3f, 4},   {0.0f, 0.02f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s at " << c.dt);
        TweenRunner runner;
        Target t;
        int completedOn = 0;
        int tick = 0;
        MoveTween m = t.moveTo(glm::vec3(3.0f, -1.0f, 2.0f), c.duration);
        // The call reads the loop counter by reference, which is why tick is declared outside the
        // loop. If the call never came, completedOn would stay 0.
        m.onComplete = [&] { completedOn = tick; };
        runner.move(std::move(m));
        // The five extra ticks would overwrite completedOn if the call ran a second time, and
        // would show a move that drifts on after its end.
        for (tick = 1; tick <= c.ticks + 5; ++tick) {
            runner.tick(c.dt);
            // One tick before the end the target must not be reached yet. For the cases with a
            // single tick this asks for tick 0, which the loop never has, so the check drops out.
            if (tick == c.ticks - 1) {
                EXPECT_NE(t.pos, glm::vec3(3.0f, -1.0f, 2.0f));
            }
        }
        EXPECT_EQ(completedOn, c.ticks);
        EXPECT_EQ(t.pos, glm::vec3(3.0f, -1.0f, 2.0f));  // exactly the target
        EXPECT_EQ(runner.activeCount(), 0u);
    }
}

TEST(Tween, MoveInterpolatesWithItsEase) {
    TweenRunner runner;
    Target lin;
    Target out;
    runner.move(lin.moveTo(glm::vec3(4.0f, 0.0f, 0.0f), 1.0f));
    MoveTween m = out.moveTo(glm::vec3(4.0f, 0.0f, 0.0f), 1.0f);
    m.ease = Ease::OutQuad;
    runner.move(std::move(m));
    // Half of the time puts the linear move at 0.5 * 4 = 2 and the OutQuad one at 0.75 * 4 = 3.
    runner.tick(0.5f);
    EXPECT_FLOAT_EQ(lin.pos.x, 2.0f);
    EXPECT_FLOAT_EQ(out.pos.x, 3.0f);
}

TEST(Tween, ExplicitFromOverridesTheCurrentValue) {
    TweenRunner runner;
    Target t;
    t.pos = glm::vec3(100.0f);
    MoveTween m = t.moveTo(glm::vec3(2.0f, 2.0f, 2.0f), 1.0f);
    // With the start given, a quarter of the way from 0 to 2 is 0.5. Starting from the current 100
    // would give 100 - 98 * 0.25 = 75.5.
    m.from = glm::vec3(0.0f);
    runner.move(std::move(m));
    runner.tick(0.25f);
    EXPECT_FLOAT_EQ(t.pos.x, 0.5f);
}

TEST(TweenSequence, AppendedMovesChainFromWhereThePreviousEnded) {
    // Four waypoints in 0.1, 0.1, 0.5 and 0.2 s: the whole path takes 0.9 s.
    TweenRunner runner;
    Target t;
    bool sequenceDone = false;
    auto seq = runner.sequence();
    // None of the moves names a start, so each one has to pick up the position at the time it
    // begins; a start read while the sequence is being built would be (0,0,0) for every one of
    // them.
    seq->append(t.moveTo(glm::vec3(1, 0, 0), 0.1f, "a"))
        .append(t.moveTo(glm::vec3(1, 1, 0), 0.1f, "b"))
        .append(t.moveTo(glm::vec3(1, 1, 5), 0.5f, "c"))
        .append(t.moveTo(glm::vec3(0, 0, 0), 0.2f, "d"))
        .onComplete([&] {
            t.log.push_back("all");
            sequenceDone = true;
        });
    EXPECT_NEAR(seq->duration(), 0.9, 1e-6);

    // Halfway through the second move it runs from (1,0,0) toward (1,1,0).
    for (int i = 0; i < 3; ++i) runner.tick(0.05f);
    // Three ticks of 0.05 s are 0.15 s: the first move is over and has logged "a", and the second
    // is 0.05 s into its 0.1 s, hence y = 0.5.
    EXPECT_NEAR(t.pos.x, 1.0f, 1e-6f);
    EXPECT_NEAR(t.pos.y, 0.5f, 1e-5f);
    EXPECT_EQ(t.log, std::vector<std::string>{"a"});

    int ticks = 3;
    // The limit of 100 ends the loop even if the sequence never completes; the check on ticks then
    // fails instead of the test hanging.
    while (!sequenceDone && ticks < 100) {
        runner.tick(0.05f);
        ++ticks;
    }
    EXPECT_EQ(ticks, 18);  // 0.9 s at 0.05 s
    // The call of the sequence comes after the call of its last move, although both fall on the
    // same tick.
    EXPECT_EQ(t.log, (std::vector<std::string>{"a", "b", "c", "d", "all"}));
    EXPECT_EQ(t.pos, glm::vec3(0.0f));
    for (int i = 0; i < 10; ++i) runner.tick(0.05f);
    EXPECT_EQ(t.log.size(), 5u);  // every call ran once
}

TEST(TweenSequence, LongTickCarriesIntoTheNextMoves) {
    TweenRunner runner;
    Target t;
    auto seq = runner.sequence();
    seq->append(t.moveTo(glm::vec3(1, 0, 0), 0.1f, "a")).append(t.moveTo(glm::vec3(1, 2, 0), 0.2f, "b"));
    // The first move takes 0.1 s of the tick and the other 0.1 s goes to the second, which lasts
    // 0.2 s, so y is half of 2.
    runner.tick(0.2f);  // past the first move and halfway through the second
    EXPECT_EQ(t.log, std::vector<std::string>{"a"});
    EXPECT_NEAR(t.pos.y, 1.0f, 1e-5f);
    runner.tick(1.0f);  // past everything: both calls once, in order
    EXPECT_EQ(t.log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.pos, glm::vec3(1, 2, 0));
}

TEST(TweenSequence, JoinedMovesRunAlongside) {
    TweenRunner runner;
    Target a;
    Target b;
    auto seq = runner.sequence();
    // The joined move starts together with the appended one before it. The pair lasts as long as
    // its longer member, 1.0 s, and the next append begins there, which makes 1.0 + 0.5 = 1.5 s in
    // total.
    seq->append(a.moveTo(glm::vec3(1, 0, 0), 0.5f, "a1"))
        .join(b.moveTo(glm::vec3(0, 2, 0), 1.0f, "b1"))
        .append(a.moveTo(glm::vec3(1, 0, 3), 0.5f, "a2"))
        .appendCallback([&] { a.log.push_back("call"); });
    EXPECT_DOUBLE_EQ(seq->duration(), 1.5);
    // At 0.5 s the first move of a is complete while b, with 1.0 s to run, is halfway to 2.
    runner.tick(0.5f);
    EXPECT_EQ(a.pos, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(b.pos.y, 1.0f);
    runner.tick(0.5f);
    EXPECT_EQ(b.pos, glm::vec3(0, 2, 0));
    EXPECT_EQ(b.log, std::vector<std::string>{"b1"});
    EXPECT_EQ(a.pos, glm::vec3(1, 0, 0));  // the appended move waits for the longest joined one
    runner.tick(0.5f);
    EXPECT_EQ(a.pos, glm::vec3(1, 0, 3));
    EXPECT_EQ(a.log, (std::vector<std::string>{"a1", "a2", "call"}));
}

TEST(TweenSequence, KilledSequenceFiresNothing) {
    TweenRunner runner;
    Target t;
    bool done = false;
    auto seq = runner.sequence();
    seq->append(t.moveTo(glm::vec3(1, 0, 0), 0.1f, "a")).append(t.moveTo(glm::vec3(2, 0, 0), 0.1f, "b"));
    seq->onComplete([&] { done = true; });
    runner.tick(0.05f);
    const glm::vec3 held = t.pos;
    // The kill comes halfway through the first move. The position stays where the last tick left
    // it: it neither jumps to the target nor returns to the start.
    seq->kill();
    for (int i = 0; i < 10; ++i) runner.tick(0.05f);
    EXPECT_TRUE(t.log.empty());
    EXPECT_FALSE(done);
    EXPECT_EQ(t.pos, held);
    EXPECT_TRUE(seq->isKilled());
    EXPECT_EQ(runner.activeCount(), 0u);
}

TEST(TweenSequence, KillFromACallStopsTheRest) {
    TweenRunner runner;
    Target t;
    bool done = false;
    auto seq = runner.sequence();
    seq->append(t.moveTo(glm::vec3(1, 0, 0), 0.1f, "a"));
    // This call runs from inside tick, so the sequence is killed while the runner is working
    // through it. The lambda holds seq by reference, which is fine as the handle outlives the
    // tick.
    seq->appendCallback([&] {
        t.log.push_back("kill");
        seq->kill();
    });
    seq->append(t.moveTo(glm::vec3(2, 0, 0), 0.1f, "b")).onComplete([&] { done = true; });
    // One second would cover the whole 0.2 s, so "b" and the completion call are missing only
    // because of the kill.
    runner.tick(1.0f);  // one tick over the whole timeline
    EXPECT_EQ(t.log, (std::vector<std::string>{"a", "kill"}));
    EXPECT_EQ(t.pos, glm::vec3(1, 0, 0));
    EXPECT_FALSE(done);
}

TEST(TweenRunner, ZeroTimeHoldsEveryTween) {
    TweenRunner runner;
    Target t;
    runner.move(t.moveTo(glm::vec3(1, 0, 0), 0.5f, "a"));
    runner.tick(0.1f);
    const glm::vec3 held = t.pos;
    // A tick of zero, negative or NaN length must neither move the target nor complete or drop the
    // tween: it stays active and can go on later.
    for (int i = 0; i < 100; ++i) runner.tick(0.0f);  // time scale 0
    runner.tick(-1.0f);
    runner.tick(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(t.pos, held);
    EXPECT_TRUE(t.log.empty());
    EXPECT_EQ(runner.activeCount(), 1u);
}

TEST(TweenRunner, SequencesMadeInACallStartOnTheNextTick) {
    TweenRunner runner;
    Target t;
    MoveTween first = t.moveTo(glm::vec3(1, 0, 0), 0.1f);
    // The completion call adds a tween to the runner that is in the middle of a tick, so adding
    // must be possible at that moment.
    first.onComplete = [&] { runner.move(t.moveTo(glm::vec3(1, 1, 0), 0.1f, "second")); };
    runner.move(std::move(first));
    runner.tick(0.1f);
    EXPECT_EQ(t.pos, glm::vec3(1, 0, 0));
    // The finished move is gone and the new one is waiting, hence one active tween, and the
    // position is still the end of the first move.
    EXPECT_EQ(runner.activeCount(), 1u);
    // The new move starts at (1,0,0), so half of its 0.1 s gives y = 0.5.
    runner.tick(0.05f);
    EXPECT_NEAR(t.pos.y, 0.5f, 1e-5f);
    runner.tick(0.05f);
    EXPECT_EQ(t.log, std::vector<std::string>{"second"});
}

TEST(TweenRunner, KillAllStopsEverything) {
    TweenRunner runner;
    Target t;
    auto a = runner.move(t.moveTo(glm::vec3(1, 0, 0), 0.1f, "a"));
    auto b = runner.move(t.moveTo(glm::vec3(1, 0, 0), 0.2f, "b"));
    // The handles returned by move stay usable after the kill and report it. The long tick
    // afterwards would have finished both moves.
    runner.killAll();
    runner.tick(1.0f);
    EXPECT_TRUE(t.log.empty());
    EXPECT_TRUE(a->isKilled());
    EXPECT_TRUE(b->isKilled());
}

}  // namespace
