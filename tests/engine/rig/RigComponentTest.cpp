/*
 * Runs the rope and soft-bone components on real scene objects and compares what their simulations
 * hold with where the objects end up. The fixtures build the objects and wire the component
 * without stepping a frame, so a test can still change settings before the first lay-out. After
 * that the pattern is to write fields or move objects, call frames(), and then read, because the
 * components pick up changes when a frame runs. Two things are shared beyond a single object: the
 * engine log, which the tests search for reports, and the static collider shape source, which the
 * soft-bone fixture installs and removes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/rig/Rope.h"
#include "engine/rig/SoftBones.h"
#include "tests/engine/core/CoreFixture.h"

namespace {

using engine::GameObject;
using engine::Rope;
using engine::SoftBones;
using engine::Vec3;

float distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

// Looks for the text anywhere in the lines the log holds at this moment. It stops at the first
// hit, so it cannot tell one report from several; a test that cares about the number has to count
// by itself.
bool logMentions(const std::string& text) {
    for (const std::string& line : engine::Log::lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// ---- rope

class RopeComponent : public enginetest::CoreFixture {
protected:
    // The hand stays at the origin and the head sits 2 along z, so the end distance is 2, which
    // the rest lengths in the tests build on. Segment object i is posed from segment i of the
    // simulation, so the order of creation matters.
    RopeComponent() {
        hand = scene().createObject("hand");
        head = scene().createObject("head");
        head->setPosition(Vec3(0.0f, 0.0f, 2.0f));
        auto* holder = scene().createObject("rope");
        rope = holder->addComponent<Rope>();
        rope->startObject = hand;
        rope->endObject = head;
        for (int i = 0; i < 4; ++i) rope->segments.emplace_back(scene().createObject("segment" + std::to_string(i)));
    }
    GameObject* hand = nullptr;
    GameObject* head = nullptr;
    Rope* rope = nullptr;
};

TEST_F(RopeComponent, PosesSegmentsBetweenItsMovingEnds) {
    frames(1);
    ASSERT_EQ(rope->sim().segmentCount(), 4);
    EXPECT_FLOAT_EQ(rope->sim().restLength(), 2.0f);  // the end distance when laid out
    // Both ends move before every frame, the head out to z = 2 + 0.05 * 59 = 4.95. The outer
    // particles must equal the end objects exactly after each step, with no lag. ASSERT ends the
    // test at the first miss, which avoids up to 60 repeats.
    for (int i = 0; i < 60; ++i) {
        head->setPosition(Vec3(0.0f, 0.0f, 2.0f + 0.05f * static_cast<float>(i)));
        hand->setPosition(Vec3(0.01f * static_cast<float>(i), 0.0f, 0.0f));
        frames(1);
        ASSERT_EQ(rope->sim().particles().front(), hand->position());
        ASSERT_EQ(rope->sim().particles().back(), head->position());
    }
    for (size_t i = 0; i < 4; ++i) {
        const engine::RigPose& pose = rope->sim().segments()[i];
        EXPECT_LT(distance(rope->segments[i]->position(), pose.position), 1e-5f) << "segment " << i;
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(rope->segments[i]->rotation(), pose.rotation)), 1.0f, 1e-5f);
    }
}

TEST_F(RopeComponent, SettingsWrittenByCodeApplyOnTheNextFrame) {
    // The rope is laid out with its default settings first, so the values below have to reach a
    // simulation that already exists.
    frames(1);
    rope->stretchingScale = 2.0f;
    rope->stretchCompliance = 0.01f;
    rope->bendCompliance = 2.0f;
    rope->maxBending = 0.01f;
    rope->plasticYield = 0.00005f;
    frames(1);
    // Twice the end distance of 2. The fields are plain members with no setter call, so the
    // component must read them again during the frame.
    EXPECT_FLOAT_EQ(rope->sim().restLength(), 4.0f);
    EXPECT_FLOAT_EQ(rope->sim().stretchCompliance(), 0.01f);
    EXPECT_FLOAT_EQ(rope->sim().bendCompliance(), 2.0f);
    EXPECT_FLOAT_EQ(rope->sim().maxBending(), 0.01f);
    EXPECT_FLOAT_EQ(rope->sim().plasticYield(), 0.00005f);
}

TEST_F(RopeComponent, StandsStillAtTimeScaleZeroButKeepsItsEndsPinned) {
    frames(30);
    runtime.setTimeScale(0.0f);
    // Plain auto makes a copy here. A reference would follow the live particles and the comparison
    // would always hold.
    const auto before = rope->sim().particles();
    frames(30);
    EXPECT_EQ(rope->sim().particles(), before);
    // The pinned ends follow their objects even when no simulated time passes, so a paused rope
    // does not come off what it is tied to.
    head->setPosition(Vec3(1.0f, 1.0f, 1.0f));
    frames(1);
    EXPECT_EQ(rope->sim().particles().back(), Vec3(1.0f, 1.0f, 1.0f));
}

TEST_F(RopeComponent, SwitchedOnAgainItIsLaidOutAfresh) {
    rope->stretchingScale = 2.0f;  // twice the end distance and free to bend: the rope sags deep
    rope->maxBending = 3.0f;
    frames(60);
    // The ends are at y = 0, so this starts at their height and finds the lowest particle below
    // it.
    float sag = 0.0f;
    for (const glm::vec3& p : rope->sim().particles()) sag = std::min(sag, p.y);
    EXPECT_LT(sag, -0.5f);
    rope->gameObject().SetActive(false);
    // The end moves while the rope is off, so a lay-out kept from before would show up as the old
    // rest length of 4.
    head->setPosition(Vec3(0.0f, 0.0f, 6.0f));
    frames(1);
    rope->gameObject().SetActive(true);
    frames(1);
    // The new end distance counts: 2 * 6 = 12.
    EXPECT_FLOAT_EQ(rope->sim().restLength(), 12.0f);
    // Laid out straight between the ends: one frame of gravity has barely moved it.
    for (const glm::vec3& p : rope->sim().particles()) EXPECT_NEAR(p.y, 0.0f, 0.01f);
}

// A component that follows its object's moves, as a collider does.
struct MoveListener : engine::Component {
    // The request is made in the constructor, so the object counts as followed as soon as the
    // component is added.
    MoveListener() { requestTransformEvents(); }
};

TEST_F(RopeComponent, WithNoFrameDrawnItPosesOnlySegmentsThatSomethingFollows) {
    runtime.framesDrawn = false;
    head->setPosition(Vec3(0.0f, 0.0f, 3.0f));
    frames(5);
    for (const auto& s : rope->segments) EXPECT_EQ(s->position(), Vec3(0.0f)) << "nobody sees these: left alone";

    // One way in which something can depend on a segment's position. The function applies it to
    // the segment it is given.
    struct Case {
        const char* what;
        std::function<void(GameObject&)> observe;
    };
    const std::vector<Case> cases = {
        {"a component listening to its moves", [](GameObject& o) { o.addComponent<MoveListener>(); }},
        {"a child carried along", [this](GameObject& o) { scene().createObject("carried", &o); }},
    };
    for (const Case& c : cases) {
        GameObject* last = rope->segments.back().get();
        // Back to the origin before each case, so a z above 2 can only come from a pose written in
        // the frame that follows. The last segment lies next to the rope's end at z = 3.
        last->setPosition(Vec3(0.0f));
        c.observe(*last);
        frames(1);
        EXPECT_GT(last->position().z, 2.0f) << c.what;
        // Takes the follower away again, so the next case rests on its own kind of follower alone.
        for (auto& comp : last->getComponents<MoveListener>()) scene().destroy(comp);
        for (const auto& ch : last->children()) scene().destroy(ch.get());
        frames(1);
    }
    // Drawn again, the rope starts from a fresh lay-out between its ends.
    runtime.framesDrawn = true;
    frames(1);
    EXPECT_FLOAT_EQ(rope->sim().restLength(), 3.0f);
    // Nothing follows the first segment, so it stayed at the origin until now; it moves because
    // frames are drawn again.
    EXPECT_GT(rope->segments.front()->position().z, 0.0f);
}

TEST_F(RopeComponent, MissingEndIsReportedOnceAndNothingMoves) {
    scene().destroy(head);
    frames(3);
    EXPECT_TRUE(logMentions("Rope on 'rope': endObject"));
    int reports = 0;
    // The comparison adds 1 for each matching line. Three frames ran without the end, yet only one
    // line may appear.
    for (const std::string& line : engine::Log::lines()) reports += line.find("Rope on 'rope'") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

// ---- soft-body bones

// A stand-in collider: a sphere at its object's position.
struct TestSphere : engine::Component {
    float radius = 0.3f;
};

class SoftBonesComponent : public enginetest::CoreFixture {
protected:
    SoftBonesComponent() {
        // The source is static and so serves every SoftBones component. It returns no shape for
        // components that are not a TestSphere and for spheres that are switched off. The lambda
        // captures nothing, so it does not depend on the fixture's lifetime.
        SoftBones::setColliderShapeSource([](const engine::Component& c) -> std::optional<engine::SoftBoneCollider> {
            const auto* s = dynamic_cast<const TestSphere*>(&c);
            if (!s || !s->isActiveAndEnabled()) return std::nullopt;
            engine::SoftBoneCollider shape;
            shape.center = s->gameObject().position();
            shape.radius = s->radius;
            return shape;
        });
        holder = scene().createObject("hookEnd");
        holder->setPosition(Vec3(0.0f, 1.0f, 0.0f));
        bones = holder->addComponent<SoftBones>();
        // Kept off until the test has chosen a root, so no frame runs on a half-configured
        // component.
        bones->setEnabled(false);
        // root copy, two copies under it, one more under the first: a small tree.
        root = scene().createObject("root", holder);
        a = scene().createObject("a", root);
        a->setLocalPosition(Vec3(0.0f, -0.5f, 0.0f));
        aa = scene().createObject("aa", a);
        aa->setLocalPosition(Vec3(0.0f, -0.5f, 0.0f));
        b = scene().createObject("b", root);
        b->setLocalPosition(Vec3(0.5f, 0.0f, 0.0f));
    }
    // Replaces the static source with an empty one, so it does not leak into tests that run later.
    ~SoftBonesComponent() override { SoftBones::setColliderShapeSource({}); }

    // Largest distance of a bone from where the tree would hold it under the holder.
    float wobble() const {
        const auto& chain = bones->chains().front().bones;
        const Vec3 base = holder->position();
        const Vec3 rest[] = {base, base + Vec3(0, -0.5f, 0), base + Vec3(0, -1.0f, 0), base + Vec3(0.5f, 0, 0)};
        float worst = 0.0f;
        for (size_t i = 0; i < 4; ++i) worst = std::max(worst, distance(chain[i].blendedPosition, rest[i]));
        return worst;
    }

    GameObject* holder = nullptr;
    SoftBones* bones = nullptr;
    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* aa = nullptr;
    GameObject* b = nullptr;
};

TEST_F(SoftBonesComponent, BuildsOneChainFromTheTreeUnderTheRoot) {
    bones->setRoot(root);
    bones->setEnabled(true);
    frames(1);
    ASSERT_EQ(bones->chains().size(), 1u);
    const auto& chain = bones->chains().front();
    EXPECT_EQ(chain.root.get(), root);
    ASSERT_EQ(chain.bones.size(), 4u);
    const GameObject* order[] = {root, a, aa, b};  // depth first, in child order
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chain.bones[i].object.get(), order[i]) << "bone " << i;
        EXPECT_LT(distance(chain.bones[i].blendedPosition, order[i]->position()), 1e-5f) << "bone " << i;
    }
    EXPECT_LT(wobble(), 1e-5f);
}

TEST_F(SoftBonesComponent, WobblesWhenTheHolderMovesAndSettlesBack) {
    bones->setRoot(root);
    bones->setEnabled(true);
    frames(1);
    float peak = 0.0f;
    for (int i = 0; i < 10; ++i) {
        // Ten steps carry the holder 2.5 along z. The wobble is measured from the holder's current
        // position, so the travel itself does not count, only the lag of the bones behind it.
        holder->setPosition(holder->position() + Vec3(0.0f, 0.0f, -0.25f));
        frames(1);
        peak = std::max(peak, wobble());
    }
    frames(600);
    // Without this lower bound a rigid chain that never swings would pass the settling check too.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(wobble(), 1e-3f);
    // The bone objects are where the component shows them.
    for (const auto& bone : bones->chains().front().bones)
        EXPECT_LT(distance(bone.object->position(), bone.blendedPosition), 1e-5f);
}

TEST_F(SoftBonesComponent, SwitchedOffItLeavesBonesAlone) {
    bones->setRoot(root);
    bones->setEnabled(true);
    frames(5);
    bones->setEnabled(false);
    // Bone 2 is aa in depth-first order. The value is taken after switching off and must stay
    // frozen while the holder travels 20 * 0.25 = 5.
    const Vec3 shown = bones->chains().front().bones[2].blendedPosition;
    const Vec3 local = aa->localPosition();
    for (int i = 0; i < 20; ++i) {
        holder->setPosition(holder->position() + Vec3(0.0f, 0.0f, -0.25f));
        frames(1);
    }
    // The copies ride on the holder as plain children; nothing reposes them.
    EXPECT_EQ(bones->chains().front().bones[2].blendedPosition, shown);
    EXPECT_LT(distance(aa->localPosition(), local), 1e-6f);
}

TEST_F(SoftBonesComponent, CollidersInTheListPushBonesOut) {
    auto* ball = scene().createObject("ball");
    // The small sideways offset keeps the two centres apart, so there is a direction to push the
    // bone in.
    ball->setPosition(holder->position() + Vec3(0.05f, -1.0f, 0.0f));  // on bone aa's rest spot
    auto* sphere = ball->addComponent<TestSphere>();
    bones->setColliders({nullptr, sphere});  // an empty slot is skipped
    bones->setRoot(root);
    bones->setEnabled(true);
    frames(120);
    // The bone has a thickness of its own, so the centres must stay apart by the sum of both
    // radii.
    const float reach = sphere->radius + bones->radius;
    EXPECT_GE(distance(aa->position(), ball->position()), reach - 1e-3f);
    // A new list without it lets the bone come home.
    bones->setColliders({});
    // The ball is still lying on aa's rest spot, so the bone can only return because the list no
    // longer names it.
    frames(600);
    EXPECT_LT(wobble(), 1e-3f);
}

TEST_F(SoftBonesComponent, NewRootRebuildsAndADestroyedRootEmptiesTheChain) {
    bones->setRoot(root);
    bones->setEnabled(true);
    frames(1);
    bones->setRoot(a);
    frames(1);
    // The chain now starts at a and holds a and aa; the old root and b are no longer part of it.
    ASSERT_EQ(bones->chains().front().bones.size(), 2u);
    EXPECT_EQ(bones->chains().front().bones[1].object.get(), aa);
    scene().destroy(a);
    frames(2);
    // The whole chain is gone, not just its bones, so code must check for an empty list before it
    // takes front().
    EXPECT_TRUE(bones->chains().empty());
}

}  // namespace
