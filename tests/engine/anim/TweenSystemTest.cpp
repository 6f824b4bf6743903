/*
 * Runs tweens through a whole scene instead of a bare runner: the scene's TweenSystem is advanced
 * by the frames of the fixture's runtime, and the position of real objects is read back
 * afterwards. Time therefore reaches a tween through the frame delta and the time scale. The cases
 * cover the frame of arrival, scaled and stopped time, the destruction of a moving object and the
 * moment at which a move reads its start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/TweenSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "tests/engine/core/CoreFixture.h"

namespace {

using engine::GameObject;
using engine::TweenSystem;
using engine::Vec3;

class SceneTweens : public enginetest::CoreFixture {
protected:
    TweenSystem& tweens() { return scene().system<TweenSystem>(); }
};

TEST_F(SceneTweens, PathOfFourMovesArrivesOnItsFrame) {
    // Waypoints of 0.1, 0.1, 0.5 and 0.2 s: 0.9 s, which is frame 54 at 60 frames per second.
    GameObject* block = scene().createObject("block");
    std::vector<std::string> calls;
    int arrivedOn = 0;
    auto seq = tweens().sequence();
    seq->append(engine::moveTween(*block, Vec3(1, 0, 0), 0.1f))
        .append(engine::moveTween(*block, Vec3(1, 1, 0), 0.1f))
        .append(engine::moveTween(*block, Vec3(1, 1, 3), 0.5f));
    engine::MoveTween last = engine::moveTween(*block, Vec3(0.05f, -0.5f, 3.0f), 0.2f);
    // The callback holds references to locals of the test, which must live until the last frame is
    // run. It records the runtime's frame number, so the arrival is checked against the real frame
    // count.
    last.onComplete = [&] {
        calls.push_back("arrived");
        arrivedOn = static_cast<int>(runtime.time().frameCount);
    };
    seq->append(std::move(last));
    // 53 frames are 0.883 s, still short of the 0.9 s path; the next frame completes it.
    frames(53);
    EXPECT_TRUE(calls.empty());
    frames(1);
    EXPECT_EQ(arrivedOn, 54);
    EXPECT_EQ(block->position(), Vec3(0.05f, -0.5f, 3.0f));
    frames(30);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SceneTweens, FollowsScaledTime) {
    GameObject* o = scene().createObject("o");
    tweens().move(*o, Vec3(0, 0, 1), 1.0f);
    frames(30);
    const Vec3 half = o->position();
    EXPECT_NEAR(half.z, 0.5f, 1e-4f);
    runtime.setTimeScale(0.0f);
    frames(120);
    EXPECT_EQ(o->position(), half);
    runtime.setTimeScale(2.0f);
    // Half of the move is left, 0.5 s; 15 frames of 1/60 s at scale 2 give exactly that.
    frames(15);
    EXPECT_EQ(o->position(), Vec3(0, 0, 1));
}

TEST_F(SceneTweens, DestroyedObjectKillsItsSequence) {
    GameObject* o = scene().createObject("o");
    bool done = false;
    tweens().move(*o, Vec3(0, 0, 1), 0.5f)->onComplete([&] { done = true; });
    frames(5);
    // The move is 0.083 s into its 0.5 s here. The 60 frames that follow would be enough to finish
    // it if it were still alive.
    scene().destroy(o);
    frames(60);
    EXPECT_FALSE(done);
    EXPECT_EQ(tweens().runner().activeCount(), 0u);
}

TEST_F(SceneTweens, MoveStartsFromWhereTheObjectIsWhenItStarts) {
    GameObject* o = scene().createObject("o");
    tweens().move(*o, Vec3(2, 0, 0), 0.5f);
    o->setPosition(Vec3(0, 0, 4));  // moved after the tween was made, before it first ran
    // 15 frames are 0.25 s, half of the move, so the object is midway between (0,0,4) and (2,0,0),
    // at (1,0,2). A start read when the tween was made would give (1,0,0).
    frames(15);
    EXPECT_LT(glm::length(o->position() - Vec3(1, 0, 2)), 1e-4f);
}

}  // namespace
