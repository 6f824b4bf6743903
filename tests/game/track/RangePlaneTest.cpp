/*
 * Checks two visual helpers of the track. The range plane copies the active thrower's range into
 * its length and texture tiling each frame and scrolls its texture with game time, switching to
 * the two-hook thrower once that mode is on. The mask component raises the render queue of the
 * meshes it lists, once, in its first-frame calls. Tests change a thrower or a list, run frames
 * and read the result from transforms and materials; both helpers must work on their own material
 * instances and leave the shared assets alone.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "game/hook/Player.h"
#include "game/track/MaskObject.h"
#include "game/track/planeSc.h"
#include "game/twohook/TwoHookPlayer.h"
#include "tests/game/track/TrackFixture.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// The scene has a thrower and the plane under one runner, and the textured strip as the plane's
// first child, which is where the plane looks for its renderer.
class RangePlaneTest : public tracktest::TrackFixture {
protected:
    RangePlaneTest() {
        GameObject* runner = scene().createObject("Runner");
        player = scene().createObject("Thrower", runner)->addComponent<Player>();
        player->backMachine = true;  // no conveyor in this scene
        plane = scene().createObject("RangePlane", runner);
        plane->setLocalScale({0.08f, 1.0f, 1.0f});
        GameObject* strip = scene().createObject("Strip", plane);
        strip->setLocalPosition({0.0f, 0.0f, 5.0f});
        shared = engine::makeMaterial("range");
        // The x offset is not zero, so a scroll that overwrote the whole offset instead of only y
        // would be noticed.
        shared->mainTextureOffset = {0.25f, 0.0f};
        renderer = strip->addComponent<engine::MeshRenderer>();
        renderer->setSharedMaterial(shared);
        plane->addComponent<planeSc>();
        wake();
    }
    // Looks at whatever material the slot holds now, which after the first frame is the plane's
    // own instance and no longer the shared one.
    Vec2 offset() const { return renderer->sharedMaterial()->mainTextureOffset; }
    Vec2 tiling() const { return renderer->sharedMaterial()->mainTextureScale; }

    Player* player = nullptr;
    GameObject* plane = nullptr;
    engine::MaterialPtr shared;
    engine::MeshRenderer* renderer = nullptr;
};

// Expected length and tiling for a range. The length is range / 10 and the y tiling 6 times that,
// so range 7.5 gives 0.75 and 4.5; the x tiling stays 3.
struct RangeCase {
    float range;
    float scaleZ;
    Vec2 tiling;
};
std::ostream& operator<<(std::ostream& o, const RangeCase& c) { return o << "range " << c.range; }

class RangePlaneLengthTest : public RangePlaneTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangePlaneLengthTest, TheLengthIsATenthOfTheRangeAndThePatternKeepsItsSize) {
    const RangeCase& c = GetParam();
    player->targetLenght = c.range;
    step();
    EXPECT_FLOAT_EQ(plane->localScale().z, c.scaleZ);
    // Width and height must keep the values from the fixture, as only z stands for the range.
    EXPECT_EQ(plane->localScale().x, 0.08f);
    EXPECT_EQ(plane->localScale().y, 1.0f);
    EXPECT_FLOAT_EQ(tiling().x, c.tiling.x);
    EXPECT_FLOAT_EQ(tiling().y, c.tiling.y);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangePlaneLengthTest,
                         ::testing::Values(RangeCase{5.0f, 0.5f, {3.0f, 3.0f}}, RangeCase{7.5f, 0.75f, {3.0f, 4.5f}},
                                           RangeCase{1.0f, 0.1f, {3.0f, 0.6f}}));

TEST_F(RangePlaneTest, ItFollowsTheRangeOnTheNextFrameWhateverTheState) {
    step();
    EXPECT_FLOAT_EQ(plane->localScale().z, 0.5f);
    player->targetLenght = 5.3f;
    // Setting the field alone moves nothing; the plane picks the new range up in its next frame.
    EXPECT_FLOAT_EQ(plane->localScale().z, 0.5f);
    step();
    EXPECT_FLOAT_EQ(plane->localScale().z, 0.53f) << "not Playing, still follows";
}

TEST_F(RangePlaneTest, TheTextureScrollsByOnePerSecondOfGameTimeOnItsOwnMaterial) {
    // 50 frames of 0.02 s make one second, so the offset reaches -1. There is no play() here: the
    // scroll, unlike the conveyor's, runs in other states too.
    step(50);
    EXPECT_NEAR(offset().y, -1.0f, 1e-5f);
    EXPECT_EQ(offset().x, 0.25f);
    EXPECT_TRUE(renderer->ownsMaterial(0));
    EXPECT_EQ(shared->mainTextureOffset, Vec2(0.25f, 0.0f)) << "the shared asset is left alone";
    EXPECT_EQ(shared->mainTextureScale, Vec2(1.0f, 1.0f));
}

TEST_F(RangePlaneTest, WithTimeScaleZeroTheTextureStandsButTheLengthFollows) {
    step();
    const float before = offset().y;
    // Time scale 0 stops the scroll, which goes by scaled time, but frames still run, and the
    // length is taken straight from the range without any time in it.
    runtime.setTimeScale(0.0f);
    player->targetLenght = 7.5f;
    step(10);
    EXPECT_EQ(offset().y, before);
    EXPECT_FLOAT_EQ(plane->localScale().z, 0.75f);
}

TEST_F(RangePlaneTest, AfterTheTwoHookPickupItShowsTheTwoHookRange) {
    GameObject* two = scene().createObject("TwoHook");
    // Kept inactive and with the mode flag off, the two-hook thrower must not be used yet, so the
    // plane shows the single thrower's 5 as 0.5.
    two->SetActive(false);
    two->addComponent<TwoHookPlayer>()->targetLenght = 7.5f;
    step();
    EXPECT_FLOAT_EQ(plane->localScale().z, 0.5f);
    two->SetActive(true);
    manager->TwoHookMode = true;
    // A different range on the old thrower tells the two sources apart: 9 would give a length of
    // 0.9, while the two-hook range of 7.5 gives 0.75.
    player->targetLenght = 9.0f;  // the single thrower still exists
    step();
    EXPECT_FLOAT_EQ(plane->localScale().z, 0.75f);
    EXPECT_FLOAT_EQ(tiling().y, 4.5f);
}

// The plane's own problems (the bare thrower of this scene has plenty of its own).
std::vector<std::string> planeProblems(const engine::Scene& s) {
    // Matches on the component's name, so the result is empty when the planes are fine even if the
    // thrower is not.
    std::vector<std::string> found;
    for (const auto& p : engine::ComponentRegistry::global().validate(s))
        if (p.component == "planeSc") found.push_back(engine::describe(p));
    return found;
}

TEST_F(RangePlaneTest, APlaneWithoutItsTexturedFirstChildIsRejected) {
    // The complete plane passes first, so the one message expected below can only come from the
    // childless one.
    EXPECT_EQ(planeProblems(scene()), std::vector<std::string>{});
    GameObject* bare = scene().createObject("BarePlane");
    bare->addComponent<planeSc>();
    EXPECT_EQ(planeProblems(scene()),
              std::vector<std::string>{"object \"BarePlane\", component planeSc: the range plane needs a first "
                                       "child with a MeshRenderer and its textured material"});
    step();  // and if it ran anyway, nothing breaks
}

// ---- render order

class MaskObjectTest : public tracktest::TrackFixture {
protected:
    // The list order is the slot order. The same material may be given to several meshes, which is
    // how the tests see whether an instance was made for each.
    engine::SkinnedMeshRenderer* skin(const char* name, std::vector<engine::MaterialPtr> mats) {
        auto* r = scene().createObject(name)->addComponent<engine::SkinnedMeshRenderer>();
        r->setSharedMaterials(std::move(mats));
        return r;
    }
    engine::MaterialPtr a = engine::makeMaterial("a");
    engine::MaterialPtr b = engine::makeMaterial("b");
};

TEST_F(MaskObjectTest, EveryMaterialOfEveryListedMeshGets3002OnItsOwnInstance) {
    engine::SkinnedMeshRenderer* first = skin("First", {a, b});
    engine::SkinnedMeshRenderer* second = skin("Second", {a});
    engine::SkinnedMeshRenderer* other = skin("Other", {a});
    auto* mask = scene().createObject("Mask")->addComponent<MaskObject>();
    // The list has to be filled before wake(), since the queues are written in the first-frame
    // calls.
    mask->ObjMasked = {first, second};
    wake();
    // Material a sits in both listed meshes and in an unlisted one; the latter must keep the
    // default queue, which fails if the asset itself is changed.
    for (const auto* r : {first, second})
        for (const auto& m : r->sharedMaterials()) EXPECT_EQ(m->renderQueue, 3002) << m->name;
    EXPECT_EQ(a->renderQueue, engine::kGeometryQueue) << "the shared assets keep their queue";
    EXPECT_EQ(b->renderQueue, engine::kGeometryQueue);
    EXPECT_EQ(other->sharedMaterial()->renderQueue, engine::kGeometryQueue);
    // Once: a queue set later stays.
    first->sharedMaterial()->renderQueue = 2500;
    // A component that wrote the queue every frame would put 3002 back here.
    step();
    EXPECT_EQ(first->sharedMaterial()->renderQueue, 2500);
}

TEST_F(MaskObjectTest, AnEmptyListChangesNothingAndAnEmptyEntryIsRejected) {
    engine::SkinnedMeshRenderer* r = skin("Mesh", {a});
    auto* mask = scene().createObject("Mask")->addComponent<MaskObject>();
    wake();
    // Comparing the pointers shows that no instance was made for a mesh that is not listed.
    EXPECT_EQ(r->sharedMaterial(), a);
    EXPECT_EQ(a->renderQueue, engine::kGeometryQueue);
    EXPECT_TRUE(engine::ComponentRegistry::global().validate(scene()).empty());
    // Set after the first frame, with no frame run since, so only validation sees the empty entry.
    // Entries are counted from 0, so the second one is reported as entry 1.
    mask->ObjMasked = {r, nullptr};
    const auto found = engine::ComponentRegistry::global().validate(scene());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(engine::describe(found[0]),
              "object \"Mask\", component MaskObject, field \"ObjMasked\": entry 1 is empty");
}

}  // namespace
