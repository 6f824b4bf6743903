/*
 * Checks the boiler gate: belt blocks that meet its trigger travel over three waypoints into the
 * boiler, each delivery changes the fill, and the fill poses the boiler, panel and rope and opens
 * bonus doors. The fixture builds one gate and a conveyor in code; arrive hands a block to the
 * trigger, deliver also runs the frames of its path, and openDoors together with the recorded game
 * events shows the outcome. Time moves only when a test steps frames, so the frame counts are part
 * of what is tested. Later tests walk through the doors with PlusNumber, break the gate's set-up
 * to read the level checks, and finally play the first level from its asset file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/GameServices.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/rig/RigComponents.h"
#include "engine/scene/SceneLoader.h"
#include "game/track/BoilerDoor.h"
#include "game/track/machineAnim.h"
#include "tests/game/track/TrackFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Frames of 0.02 s that a block's path takes: 0.1 + 0.1 + 0.5 + 0.2 s.
constexpr int kPathFrames = 45;

// The constructor creates all objects first, then adds the BoilerDoor and sets its fields, and
// wakes the scene last. Tests therefore start with a gate that has its parts, a fill of 0 and
// three closed doors.
class BoilerDoorTest : public tracktest::TrackFixture {
protected:
    // A gate as levels build it: boiler with its receptacle, three waypoints, panel, rope mesh with one
    // blend shape, three bonus doors (grandchildren, closed) and their labels; a conveyor beside it.
    BoilerDoorTest() {
        // The belt sits under a parent of its own because blocks are created as its siblings,
        // under that same parent.
        GameObject* beltParent = scene().createObject("MachineParent");
        GameObject* beltObject = scene().createObject("Machine", beltParent);
        beltObject->setTag("machine");
        beltObject->addComponent<engine::MeshRenderer>()->setSharedMaterial(engine::makeMaterial("belt"));
        belt = beltObject->addComponent<machineAnim>();

        gateObject = scene().createObject("Boiler Gate");
        gateObject->setPosition({3.5f, 0.0f, 84.0f});
        auto* trigger = gateObject->addComponent<engine::BoxCollider>();
        trigger->setIsTrigger(true);
        boiler = scene().createObject("Boiler", gateObject);
        // The height 0.25 is one that no fill gives, since a delivery puts the boiler at minus the
        // fill, between 0 and -1. A test can so tell the level's pose from a pose set by the gate.
        boiler->setPosition({3.5f, 0.25f, 87.0f});
        // Created before Body so that it is the boiler's first child, the place where the level
        // checks look for the receptacle.
        receptacle = scene().createObject("Receptacle", boiler);
        receptacle->setLocalPosition({0.0f, 0.6f, 0.0f});
        scene().createObject("Body", boiler);
        GameObject* p1 = point("Pos1", {3.5f, 0.5f, 84.5f});
        GameObject* p2 = point("Pos2", {3.5f, 1.5f, 85.0f});
        GameObject* p3 = point("Pos3", {3.5f, 2.0f, 87.0f});
        panel = scene().createObject("Panel", gateObject);
        panel->setLocalScale({2.2f, 0.3f, 0.05f});
        GameObject* rope = scene().createObject("Rope", gateObject);
        ropeSkin = rope->addComponent<engine::SkinnedMeshRenderer>();
        // The box is copied so that the blend shape goes onto a mesh of this rope's own. The shape
        // needs one delta for each vertex, hence the size taken from the mesh.
        auto mesh = std::make_shared<engine::Mesh>(*engine::makeBox());
        engine::BlendShape bend;
        bend.positionDeltas.assign(mesh->vertexCount(), Vec3(0.0f, -0.5f, 0.0f));
        mesh->blendShapes.push_back(bend);
        ropeSkin->sharedMesh = mesh;
        // The doors stand across the track ahead of the boiler, at z 94.
        GameObject* doors = scene().createObject("Doors", gateObject);
        // The -3.5 cancels the gate's own x of 3.5, so the doors stand at world x -2, 0 and 2.
        doors->setLocalPosition({-3.5f, 0.0f, 10.0f});

        gate = gateObject->addComponent<BoilerDoor>();
        gate->pos1 = p1;
        gate->pos2 = p2;
        gate->pos3 = p3;
        gate->boiler = boiler;
        // One negative number, one zero and one positive, so the labels show all three forms of
        // the sign.
        gate->leftDoorNumber = -2;
        gate->midleDoorNumber = 0;
        gate->rightDoorNumber = 5;
        gate->leftText = label("LeftText");
        gate->midText = label("MidText");
        gate->rightText = label("RightText");
        gate->leftDoor = door("Left", doors, -2.0f);
        gate->midDoor = door("Mid", doors, 0.0f);
        gate->rightDoor = door("Right", doors, 2.0f);
        gate->greenMaterial = green;
        gate->panel = panel;
        gate->blendRope = rope;
        // Comes after the fields are set, because the labels are written from the door numbers
        // without any further call by a test.
        wake();
    }

    GameObject* point(const char* name, Vec3 at) {
        GameObject* o = scene().createObject(name, gateObject);
        o->setPosition(at);
        return o;
    }
    engine::TextLabel* label(const char* name) {
        auto* l = scene().createObject(name, gateObject)->addComponent<engine::TextLabel>();
        // A filler that the gate has to overwrite; a label that still shows it was not written.
        l->text = "level text";
        return l;
    }
    GameObject* door(const char* name, GameObject* parent, float x) {
        GameObject* d = scene().createObject(name, parent);
        d->setLocalPosition({x, 1.0f, 0.0f});
        d->setTag("boilerDoor");
        // The collider starts disabled, which is what makes a door closed to walkers. The renderer
        // has two slots so that a test can see that opening changes the first and leaves the frame
        // alone.
        auto* box = d->addComponent<engine::BoxCollider>();
        box->setIsTrigger(true);
        box->setEnabled(false);
        d->addComponent<engine::MeshRenderer>()->setSharedMaterials({closed, frame});
        return d;
    }

    // A belt block reaching the gate's trigger; listed on the belt first when `listed`.
    GameObject* arrive(const std::string& name, bool listed = true) {
        // Calls the trigger handler directly, so no frame passes here and the path starts with the
        // next step. The scale of 0.9 is there to show that the gate sets it back to 1.
        GameObject* b = scene().createObject(name, belt->gameObject().parent());
        b->setTag("voxel");
        b->setPosition({3.5f, 0.25f, 83.8f});
        b->setLocalScale({0.9f, 0.9f, 0.9f});
        auto* box = b->addComponent<engine::BoxCollider>();
        box->setIsTrigger(true);
        if (listed) belt->machineAddVoxel(b);
        gate->OnTriggerEnter(*box);
        return b;
    }
    // One block in, carried along its whole path.
    GameObject* deliver(const std::string& name = "Block") {
        GameObject* b = arrive(name);
        // Exactly one path long: the fill changes in the last of these frames, so a caller can
        // check it straight away.
        step(kPathFrames);
        return b;
    }

    bool colliderOn(const engine::Ref<GameObject>& d) const {
        return d->getComponent<engine::BoxCollider>()->enabled();
    }
    engine::MaterialPtr look(const engine::Ref<GameObject>& d) const {
        return d->getComponent<engine::MeshRenderer>()->sharedMaterials().at(0);
    }
    // Which doors stand open (collider on, green): "L", "M", "R" in that order.
    std::string openDoors() const {
        // Both signs are required. After a walk-through the remaining doors are still green but
        // their colliders are off, so they count as shut.
        std::string s;
        if (colliderOn(gate->leftDoor) && look(gate->leftDoor) == green) s += "L";
        if (colliderOn(gate->midDoor) && look(gate->midDoor) == green) s += "M";
        if (colliderOn(gate->rightDoor) && look(gate->rightDoor) == green) s += "R";
        return s;
    }
    // Picks the gate's events by their "what" entry, which is "fill" for a delivery, "open" for a
    // door that opens and "pass" for a walk-through. The result is a copy in the order of
    // recording.
    std::vector<GameEvents::Event> boilerEvents(const std::string& what) const {
        std::vector<GameEvents::Event> out;
        for (const auto& e : GameEvents::events())
            if (e.kind == "boiler" && e.data["what"] == what) out.push_back(e);
        return out;
    }

    engine::MaterialPtr green = engine::makeMaterial("green");
    engine::MaterialPtr closed = engine::makeMaterial("closed");
    engine::MaterialPtr frame = engine::makeMaterial("frame");
    machineAnim* belt = nullptr;
    GameObject* gateObject = nullptr;
    GameObject* boiler = nullptr;
    GameObject* receptacle = nullptr;
    GameObject* panel = nullptr;
    engine::SkinnedMeshRenderer* ropeSkin = nullptr;
    BoilerDoor* gate = nullptr;
};

TEST_F(BoilerDoorTest, TheLabelsShowTheDoorNumbersByTheGateRule) {
    // A positive number gets a plus sign, while zero and negative numbers are shown as they are.
    EXPECT_EQ(gate->leftText->text, "-2");
    EXPECT_EQ(gate->midText->text, "0");
    EXPECT_EQ(gate->rightText->text, "+5");
    EXPECT_EQ(openDoors(), "");
}

// ---- the fill and the three bands

struct FillCase {
    // One run of equal deliveries. The length of the open list is also the number of blocks
    // delivered, so a longer list means a longer run.
    const char* name;
    float add;
    std::vector<std::string> open;  // doors open after each delivered block
    float last;                     // the fill after the last block
};
std::ostream& operator<<(std::ostream& o, const FillCase& c) { return o << c.name; }

class BoilerFillTest : public BoilerDoorTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(BoilerFillTest, EachDeliveryTestsOnlyTheBandTheFillLiesIn) {
    const FillCase& c = GetParam();
    // Set after the gate woke and still effective, since the step is read at delivery.
    gate->AddAnimFloat = c.add;
    for (size_t i = 0; i < c.open.size(); ++i) {
        deliver("Block" + std::to_string(i + 1));
        EXPECT_EQ(openDoors(), c.open[i]) << "after block " << i + 1 << ", fill " << gate->anim;
    }
    // An exact comparison works because the fill is held at 1. Each block reports a fill event,
    // also one that arrives when the boiler is already full.
    EXPECT_EQ(gate->anim, c.last);
    EXPECT_EQ(boilerEvents("fill").size(), c.open.size());
}

// The step of 0.35 lands once in each band: 0.35 opens the left door, 0.7 the middle one, and
// 1.05, held at 1, the right one. In the run of tenths 0.6 and 0.9 open nothing new, which shows
// where the middle and right bands have not yet begun.
INSTANTIATE_TEST_SUITE_P(
    Steps, BoilerFillTest,
    ::testing::Values(
        // Three additions of 0.1 give exactly 0.3 in single precision, which is not above the band; ten
        // give 1.0000001, held at 1.
        FillCase{"Tenth", 0.1f, {"", "", "", "L", "L", "L", "LM", "LM", "LM", "LMR", "LMR"}, 1.0f},
        // 0.5 lies in the left band, 1.0 in the right: the middle band is jumped and never opens.
        FillCase{"Half", 0.5f, {"L", "LR", "LR", "LR"}, 1.0f}, FillCase{"ThirtyFive", 0.35f, {"L", "LM", "LMR"}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoilerDoorTest, ThreeTenthsAreExactlyTheLeftBandAndOpenNothing) {
    gate->AddAnimFloat = 0.1f;
    // The blocks share a name, which does no harm because nothing here looks them up by it.
    for (int i = 0; i < 3; ++i) deliver();
    // Compared exactly on purpose: with a fill a little above 0.3 the door would open and the test
    // would miss the edge of the band.
    EXPECT_EQ(gate->anim, 0.3f);
    EXPECT_FALSE(gate->leftOpened());
}

TEST_F(BoilerDoorTest, AFillOfHalfPosesBoilerPanelAndRope) {
    gate->AddAnimFloat = 0.5f;
    deliver();
    // The pose is worked out from the fill and not added to the old pose: height is minus the
    // fill, so 0.25 becomes -0.5. Panel width is 2.2 - 2.1 * 0.5 = 1.15 and rope weight is 100 *
    // 0.5 = 50. At a full boiler they are -1, 0.1 and 100.
    EXPECT_FLOAT_EQ(boiler->position().y, -0.5f);
    EXPECT_EQ(boiler->position().x, 3.5f);
    EXPECT_EQ(boiler->position().z, 87.0f);
    EXPECT_FLOAT_EQ(panel->localScale().x, 1.15f);
    EXPECT_EQ(panel->localScale().y, 0.3f);
    EXPECT_EQ(panel->localScale().z, 0.05f);
    EXPECT_FLOAT_EQ(ropeSkin->getBlendShapeWeight(0), 50.0f);
    deliver();
    EXPECT_FLOAT_EQ(boiler->position().y, -1.0f);
    EXPECT_NEAR(panel->localScale().x, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(ropeSkin->getBlendShapeWeight(0), 100.0f);
}

TEST_F(BoilerDoorTest, TheLevelsPoseStandsUntilTheFirstDelivery) {
    // Changing the fill by hand poses nothing. The boiler stays at 0.25 until a block lands, one
    // frame after the first check, and then goes to the pose of 0.4 + 0.1 = 0.5.
    gate->anim = 0.4f;
    gate->AddAnimFloat = 0.1f;
    GameObject* b = arrive("Block");
    step(kPathFrames - 1);
    EXPECT_EQ(boiler->position().y, 0.25f);
    EXPECT_EQ(panel->localScale().x, 2.2f);
    EXPECT_EQ(gate->anim, 0.4f);
    step();
    EXPECT_FLOAT_EQ(gate->anim, 0.5f);
    EXPECT_FLOAT_EQ(boiler->position().y, -0.5f);
    EXPECT_EQ(b->parent(), receptacle);
}

TEST_F(BoilerDoorTest, ANegativeStepDrainsToZeroAndOpenDoorsStayOpen) {
    gate->AddAnimFloat = 0.4f;
    deliver();
    ASSERT_EQ(openDoors(), "L");
    // The fill goes 0.4, 0.1, then -0.2 held at 0. The 0.1 is compared loosely because the
    // subtraction rounds, the 0 exactly because it is a limit.
    gate->AddAnimFloat = -0.3f;
    deliver();
    EXPECT_FLOAT_EQ(gate->anim, 0.1f);
    deliver();
    EXPECT_EQ(gate->anim, 0.0f);
    EXPECT_EQ(boiler->position().y, 0.0f);
    EXPECT_FLOAT_EQ(panel->localScale().x, 2.2f);
    EXPECT_EQ(openDoors(), "L");
    // Brings the fill back to 0.4, inside the left band, a second time. The single open event
    // shows that the door did not open again.
    gate->AddAnimFloat = 0.4f;
    deliver();
    EXPECT_EQ(openDoors(), "L") << "the left door opens once";
    EXPECT_EQ(boilerEvents("open").size(), 1u);
}

TEST_F(BoilerDoorTest, BlocksArrivingAtAFullBoilerStillTravelInAndSink) {
    gate->anim = 1.0f;
    gate->AddAnimFloat = 0.2f;
    GameObject* b = deliver();
    EXPECT_EQ(gate->anim, 1.0f);
    EXPECT_EQ(b->parent(), receptacle);
    // The left and middle doors stay shut although the fill is above their bands, because a
    // delivery does not make up for bands that were passed over.
    EXPECT_EQ(openDoors(), "R") << "the fill lies in the right band";
    const Vec3 before = b->position();
    // The full boiler stood at -1, so -3 is 2 lower, and the block has to follow by the same 2 as
    // a descendant of the boiler.
    boiler->setPosition({3.5f, -3.0f, 87.0f});
    EXPECT_FLOAT_EQ(b->position().y, before.y - 2.0f) << "sinks with the boiler";
}

// ---- a block's path

TEST_F(BoilerDoorTest, ABlockLeavesTheBeltAndRunsTheWaypointsIntoTheReceptacle) {
    // A second block on the belt's list, to tell taking off one block from clearing the list.
    GameObject* other = scene().createObject("Other", belt->gameObject().parent());
    belt->machineAddVoxel(other);
    GameObject* b = arrive("Block");
    EXPECT_EQ(belt->voxels().size(), 1u);
    EXPECT_EQ(belt->voxels()[0].get(), other) << "only the arriving block is taken off the belt";
    // All of this holds before any frame has run: the handler itself takes the block over and
    // leaves the movement to later frames.
    EXPECT_FALSE(b->getComponent<engine::BoxCollider>()->enabled());
    EXPECT_EQ(b->parent(), gateObject);
    EXPECT_EQ(b->localScale(), Vec3(1.0f, 1.0f, 1.0f));
    // The third waypoint moves after the path began: the block still heads for where it stood.
    gate->pos3->setPosition({0.0f, 9.0f, 0.0f});

    // The legs take 0.1, 0.1, 0.5 and 0.2 s, so at 0.02 s a frame they end after frames 5, 10, 35
    // and 45. The fourth step below runs 9 frames to frame 44, the last one before delivery.
    step(5);
    EXPECT_EQ(b->position(), Vec3(3.5f, 0.5f, 84.5f));
    step(5);
    EXPECT_EQ(b->position(), Vec3(3.5f, 1.5f, 85.0f));
    step(25);
    EXPECT_EQ(b->position(), Vec3(3.5f, 2.0f, 87.0f));
    step(kPathFrames - 36);
    EXPECT_EQ(b->parent(), gateObject) << "not delivered before 0.9 s";
    step();
    EXPECT_EQ(b->parent(), receptacle);
    // Landed within 0.1 of the receptacle's centre along x and z, at its height; the boiler has since
    // been posed from the fill (and the block with it).
    const Vec3 local = b->localPosition();
    // The small addition covers rounding, since the local position is derived from world
    // positions.
    EXPECT_LE(std::abs(local.x), 0.1f + 1e-5f);
    EXPECT_LE(std::abs(local.z), 0.1f + 1e-5f);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    EXPECT_NE(local.x, 0.0f) << "a random spread, not the exact centre";
    // This test sets no step, so the fill stays 0 and the pose takes the boiler from 0.25 to 0.
    // The delivery is still reported.
    EXPECT_EQ(boiler->position().y, 0.0f);
    const auto fills = boilerEvents("fill");
    ASSERT_EQ(fills.size(), 1u);
    // The path already runs through the receptacle, so the event is recorded after the block has
    // changed its parent.
    EXPECT_EQ(fills[0].data["block"], "Boiler Gate/Boiler/Receptacle/Block");
}

TEST_F(BoilerDoorTest, TwoBlocksFiveHundredthsApartAreDeliveredFiveHundredthsApart) {
    gate->AddAnimFloat = 0.1f;
    // Frames of 0.01 s; A arrives before frame 1, B five frames later, before frame 6.
    GameObject* a = arrive("A");
    for (int i = 0; i < 5; ++i) runtime.frame(0.01);
    GameObject* b = arrive("B");
    // Zero means not delivered yet, which cannot be mistaken for a frame number because the loop
    // starts at 6.
    int aAt = 0, bAt = 0;
    for (int frame = 6; frame <= 100 && (!aAt || !bAt); ++frame) {
        runtime.frame(0.01);
        if (!aAt && a->parent() == receptacle) aAt = frame;
        if (!bAt && b->parent() == receptacle) bAt = frame;
    }
    // Each block keeps its own time. A runs through frames 1 to 90 and B through frames 6 to 95,
    // 90 frames of 0.01 s each, so B does not wait for A or restart it.
    EXPECT_EQ(aAt, 90) << "0.9 s after its arrival";
    EXPECT_EQ(bAt, 95);
    const auto fills = boilerEvents("fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].data["block"], "Boiler Gate/Boiler/Receptacle/A");
    EXPECT_FLOAT_EQ(fills[1].data["anim"].get<float>(), 0.2f);
}

TEST_F(BoilerDoorTest, OnlyBlocksTaggedVoxelAreTakenIn) {
    GameObject* runner = scene().createObject("Runner");
    auto* box = runner->addComponent<engine::BoxCollider>();
    // The gate gets the contact but the runner has no voxel tag, so its collider stays on and it
    // stays without a parent through a whole path's time.
    gate->OnTriggerEnter(*box);
    step(kPathFrames);
    EXPECT_TRUE(box->enabled());
    EXPECT_EQ(runner->parent(), nullptr);
    EXPECT_TRUE(boilerEvents("fill").empty());
}

TEST_F(BoilerDoorTest, ABlockGoneOnItsPathCountsNothingAndAGoneGateBreaksNothing) {
    gate->AddAnimFloat = 0.5f;
    GameObject* b = arrive("Block");
    // Ten of the 45 frames, so the block is between its second and third waypoint when it is
    // destroyed. The remaining frames run past the moment at which it would have been delivered.
    step(10);
    scene().destroy(b);
    step(kPathFrames);
    EXPECT_EQ(gate->anim, 0.0f);
    arrive("Second");
    step(10);
    // From here on the gate and its parts may not be read any more, which is why the last check
    // uses the event log alone.
    scene().destroy(gateObject);
    step(kPathFrames);
    EXPECT_TRUE(boilerEvents("fill").empty());
}

TEST_F(BoilerDoorTest, ABeltBlockRunningIntoTheTriggerIsTakenIn) {
    // The conveyor carries a laid block forward into the gate's trigger (a unit box at the gate).
    GameObject* b = scene().createObject("Laid", belt->gameObject().parent());
    b->setTag("voxel");
    // The front of this block is at 81.0 and the near face of the gate's trigger at 83.5. The
    // conveyor closes that gap of 2.5 in the tenth step, so a change of belt speed or of either
    // box moves the frame counts below.
    b->setPosition({3.5f, 0.0f, 80.5f});
    b->addComponent<engine::BoxCollider>()->setIsTrigger(true);
    belt->machineAddVoxel(b);
    play();
    step(9);
    EXPECT_EQ(b->parent(), belt->gameObject().parent()) << "still short of the gate";
    step();
    EXPECT_EQ(b->parent(), gateObject);
    EXPECT_TRUE(belt->voxels().empty());
}

// ---- the walk-through

TEST_F(BoilerDoorTest, WalkingThroughTheLeftDoorGivesItsNumberAndShutsTheOthersUntilOneOpens) {
    gate->leftDoorNumber = 4;
    gate->AddAnimFloat = 0.4f;
    deliver();
    ASSERT_EQ(openDoors(), "L");
    // PlusNumber does more than answer: it hides the door walked through and turns off the
    // colliders of all three. The other two doors stay visible.
    EXPECT_EQ(gate->PlusNumber(gate->leftDoor.get()), 4);
    EXPECT_FALSE(gate->leftDoor->activeSelf());
    EXPECT_FALSE(colliderOn(gate->leftDoor));
    EXPECT_FALSE(colliderOn(gate->midDoor));
    EXPECT_FALSE(colliderOn(gate->rightDoor));
    EXPECT_TRUE(gate->midDoor->activeSelf());

    deliver();  // 0.8: the middle door opens after the pass and can be walked through
    // The left door is missing from the result because it had its one opening before the pass, so
    // the new delivery opens just the door of the band reached.
    EXPECT_EQ(openDoors(), "M");
    EXPECT_EQ(gate->PlusNumber(gate->midDoor.get()), 0);
    EXPECT_FALSE(gate->midDoor->activeSelf());
    const auto passes = boilerEvents("pass");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].data["door"], "left");
    // The event carries the number that PlusNumber returned, so the log alone tells which door was
    // taken and what it gave.
    EXPECT_EQ(passes[0].data["number"], 4);
}

// What a thrower's trigger meets, in order.
class ContactLog : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override { met.push_back(other.gameObject().name()); }
    std::vector<std::string> met;
};

TEST_F(BoilerDoorTest, AnOpenedDoorIsMetByATriggerWalkingThroughItAndAClosedOneIsNot) {
    gate->AddAnimFloat = 0.4f;
    deliver();
    ASSERT_EQ(openDoors(), "L");
    GameObject* walker = scene().createObject("Walker");
    walker->addComponent<engine::BoxCollider>()->setIsTrigger(true);
    auto* log = walker->addComponent<ContactLog>();
    const Vec3 left = gate->leftDoor->position();
    const Vec3 mid = gate->midDoor->position();
    // The walk starts 2 before the door and covers 40 * 0.1 = 4, so it ends 2 behind it. One frame
    // for each small move lets the trigger meet the door on the way instead of being carried over
    // it.
    walker->setPosition({mid.x, mid.y, mid.z - 2.0f});
    for (int i = 0; i < 40; ++i) {
        walker->translate({0.0f, 0.0f, 0.1f});
        step();
    }
    // The same walk through the left door. It stands 2 to the side of the middle one, so the
    // unit-sized walker touches one door at a time.
    walker->setPosition({left.x, left.y, left.z - 2.0f});
    for (int i = 0; i < 40; ++i) {
        walker->translate({0.0f, 0.0f, 0.1f});
        step();
    }
    // One entry in all: the closed middle door gave no contact, and the open door gave a single
    // one for the whole walk.
    EXPECT_EQ(log->met, std::vector<std::string>{"Left"});
}

// Walks through bonus doors the way the throwers do: the door's number from its gate's PlusNumber.
class BonusWalker : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override {
        GameObject& d = other.gameObject();
        if (!d.compareTag("boilerDoor")) return;
        // Climbs from the door over the Doors object to the gate, so it relies on doors being
        // grandchildren of their gate. The tag is tested first because other objects need not have
        // two levels above them.
        total += d.parent()->parent()->getComponent<BoilerDoor>()->PlusNumber(&d);
        ++passes;
    }
    int32_t total = 0;
    int passes = 0;
};

TEST_F(BoilerDoorTest, StraddlingTwoOpenDoorsCountsOnlyTheFirstMet) {
    gate->leftDoorNumber = 4;
    gate->midleDoorNumber = 7;
    gate->AddAnimFloat = 0.35f;
    deliver();
    deliver();
    ASSERT_EQ(openDoors(), "LM");
    GameObject* walker = scene().createObject("Walker");
    walker->setLocalScale({2.0f, 1.0f, 1.0f});  // from x -2 to 0: both doors at once
    walker->setPosition({-1.0f, 1.0f, 92.0f});
    walker->addComponent<engine::BoxCollider>()->setIsTrigger(true);
    auto* w = walker->addComponent<BonusWalker>();
    for (int i = 0; i < 40; ++i) {
        walker->translate({0.0f, 0.0f, 0.1f});
        step();
    }
    // Both doors are touched in the same step, but the first PlusNumber call turns off all three
    // colliders, so the second door is not counted. Which one comes first is left open: 4 or 7 is
    // accepted, their sum 11 is not.
    EXPECT_EQ(w->passes, 1);
    EXPECT_TRUE(w->total == 4 || w->total == 7) << w->total;
    // Each flag counts as 0 or 1, so a sum of 1 means that exactly one of the two doors is still
    // shown.
    EXPECT_EQ(gate->leftDoor->activeSelf() + gate->midDoor->activeSelf(), 1) << "the door walked through is hidden";
    EXPECT_EQ(openDoors(), "");
}

struct PassCase {
    const char* name;
    // An index into the list of walked objects in the test below, so the two orders have to be
    // kept the same.
    int which;  // 0 left, 1 middle, 2 right, 3 another object, 4 none
    int32_t number;
};
std::ostream& operator<<(std::ostream& o, const PassCase& c) { return o << c.name; }

class BoilerPassTest : public BoilerDoorTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(BoilerPassTest, EachDoorGivesItsOwnNumberAndEveryPassShutsAllThree) {
    const PassCase& c = GetParam();
    gate->AddAnimFloat = 0.35f;
    // Fills of 0.35, 0.7 and 1 open one door each, since a single large step would leave out the
    // lower bands.
    for (int i = 0; i < 3; ++i) deliver();
    ASSERT_EQ(openDoors(), "LMR");
    GameObject* stranger = scene().createObject("Stranger");
    GameObject* const walked[] = {gate->leftDoor.get(), gate->midDoor.get(), gate->rightDoor.get(), stranger, nullptr};
    // An object that is not one of the doors, or none at all, gives 0. The middle door gives 0 as
    // well, but as its own number; what sets it apart is that it gets hidden.
    EXPECT_EQ(gate->PlusNumber(walked[c.which]), c.number);
    // Holds for the stranger and for the null pointer too: any call counts as a pass and shuts
    // what was open.
    EXPECT_EQ(openDoors(), "");
    const engine::Ref<GameObject>* doors[] = {&gate->leftDoor, &gate->midDoor, &gate->rightDoor};
    // For the indices 3 and 4 the comparison is true for every door, so none of them may be
    // hidden.
    for (int d = 0; d < 3; ++d) EXPECT_EQ((*doors[d])->activeSelf(), d != c.which) << "door " << d;
    EXPECT_TRUE(stranger->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Doors, BoilerPassTest,
                         ::testing::Values(PassCase{"Left", 0, -2}, PassCase{"Middle", 1, 0}, PassCase{"Right", 2, 5},
                                           PassCase{"NoneOfThem", 3, 0}, PassCase{"Nothing", 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoilerDoorTest, AnOpenedDoorTurnsGreenInItsFirstSlotOnly) {
    gate->AddAnimFloat = 0.4f;
    deliver();
    // Slot 0 changes from closed to green while slot 1 keeps the frame. The middle door has a
    // renderer of its own and must not change with it.
    const auto& mats = gate->leftDoor->getComponent<engine::MeshRenderer>()->sharedMaterials();
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0], green);
    EXPECT_EQ(mats[1], frame);
    EXPECT_EQ(look(gate->midDoor), closed);
    const auto opens = boilerEvents("open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].data["door"], "left");
}

// ---- level data checks

std::vector<std::string> problems(const engine::Scene& s) {
    // Turns each finding of the registered checks into its message, so tests compare complete
    // texts and their order. An empty list means that the scene passed.
    std::vector<std::string> out;
    for (const auto& p : engine::ComponentRegistry::global().validate(s)) out.push_back(engine::describe(p));
    return out;
}

TEST_F(BoilerDoorTest, AWellFormedGatePassesTheLevelChecks) {
    EXPECT_EQ(problems(scene()), std::vector<std::string>{});
}

TEST_F(BoilerDoorTest, WhatTheGateCannotWorkWithIsNamedByField) {
    gate->pos2 = nullptr;
    gate->greenMaterial = nullptr;
    // A plain box has no blend shape, so the rope keeps a mesh but not one that can be bent.
    ropeSkin->sharedMesh = engine::makeBox();
    // With the receptacle moved away Body becomes the first child and could pass for it, which is
    // why the next line destroys that one too.
    receptacle->setParent(gateObject);
    scene().destroy(boiler->child(0));  // the body: the boiler is left without children
    // Taking the tag away keeps this door out of the separate rule for tagged objects without a
    // gate two levels up, which it would break after moving directly under the gate. Both of its
    // problems are then reported by the gate.
    gate->rightDoor->setTag("Untagged");
    gate->rightDoor->setParent(gateObject);
    scene().destroy(gate->midDoor->getComponent<engine::BoxCollider>());
    gateObject->getComponent<engine::BoxCollider>()->setIsTrigger(false);
    step();
    const std::string g = "object \"Boiler Gate\", component BoilerDoor, field ";
    // The messages follow the order in which the fields are registered, with the tag problem
    // before the depth problem for the same door. The one that concerns the whole component comes
    // last and names no field.
    EXPECT_EQ(
        problems(scene()),
        (std::vector<std::string>{
            g + "\"pos2\": not set",
            g + "\"boiler\": the boiler 'Boiler Gate/Boiler' needs its receptacle (where blocks land) as its first "
                "child",
            g + "\"midDoor\": the door 'Boiler Gate/Doors/Mid' has no BoxCollider",
            g + "\"rightDoor\": the door 'Boiler Gate/Right' must be tagged \"boilerDoor\", it is tagged \"Untagged\"",
            g + "\"rightDoor\": the door 'Boiler Gate/Right' must be a grandchild of the gate 'Boiler Gate'",
            g + "\"greenMaterial\": not set",
            g + "\"blendRope\": the SkinnedMeshRenderer on 'Boiler Gate/Rope' needs a mesh with a blend shape 0",
            "object \"Boiler Gate\", component BoilerDoor: the gate needs a trigger collider of its own, which the "
            "belt blocks meet"}));
}

TEST_F(BoilerDoorTest, ABoilerDoorWithoutAGateTwoLevelsUpIsRejected) {
    GameObject* loose = scene().createObject("Loose");
    // The door has one object above it and so no grandparent at all. The fixture's own three doors
    // are in the same scene and add no message.
    scene().createObject("Door", loose)->setTag("boilerDoor");
    EXPECT_EQ(problems(scene()),
              std::vector<std::string>{"object \"Loose/Door\": an object tagged \"boilerDoor\" needs a BoilerDoor on "
                                       "its grandparent (the gate it belongs to)"});
}

TEST_F(BoilerDoorTest, LevelsSetEveryFieldByName) {
    const engine::ComponentType* t = engine::ComponentRegistry::global().find("BoilerDoor");
    ASSERT_NE(t, nullptr);
    std::vector<std::string> names;
    for (const auto& f : t->fields()) names.push_back(f.name);
    // Names and order both count. The spelling midleDoorNumber is the registered name, so changing
    // it would also change the key that level data has to use.
    EXPECT_EQ(names, (std::vector<std::string>{"AddAnimFloat", "pos1", "pos2", "pos3", "boiler", "leftDoorNumber",
                                               "midleDoorNumber", "rightDoorNumber", "leftText", "midText", "rightText",
                                               "leftDoor", "midDoor", "rightDoor", "greenMaterial", "panel",
                                               "blendRope", "anim"}));
}

// ---- the first level's boiler gate, played

class FirstLevelBoiler : public ::testing::Test, protected testsupport::GameServices {
protected:
    FirstLevelBoiler() {
        // The initialiser of a static local runs once in a process, while a fixture is built for
        // each test, so the types are registered a single time. That has to happen before a level
        // is loaded, because its components are looked up by name.
        static const bool once = [] {
            engine::registerRenderComponents();
            engine::registerAnimComponents();
            engine::registerPhysicsComponents();
            engine::ui::registerUiComponents();
            engine::registerRigComponents();
            registerGameComponents();
            engine::registerRenderAssetKinds();
            return true;
        }();
        (void)once;
    }

    // A member is destroyed before the base class, so the services outlast the runtime and its
    // scene.
    engine::Runtime runtime;
};

TEST_F(FirstLevelBoiler, BlocksRunOffTheBeltIntoTheBoilerAndOpenItsDoors) {
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    o.label = "levels/level1.json";
    engine::SceneLoadResult r = engine::loadSceneFile(std::string(HOOKRUN_ASSET_DIR) + "/levels/level1.json", o);
    ASSERT_TRUE(r.ok()) << r.error();
    // The loaded scene is handed over to the runtime, and the reference is what the test works
    // with from here.
    engine::Scene& s = runtime.setScene(r.take());
    runtime.frame(0.02);
    const BoilerDoor* gate = s.findObjectOfType<BoilerDoor>();
    ASSERT_NE(gate, nullptr);
    // The plus sign is written out, so this also expects the level to give its left door a
    // positive number.
    EXPECT_EQ(gate->leftText->text, "+" + std::to_string(gate->leftDoorNumber));
    GameManager::GetInstance()->UpdateGameState(GameManager::State::Playing);
    // 50 frames a second for 30 seconds, 1500 in all. The test calls nothing on the gate during
    // that time: belt, trigger, path and fill have to work together by themselves.
    for (int i = 0; i < 50 * 30; ++i) runtime.frame(0.02);

    size_t fills = 0;
    // The condition adds 1 for each delivery and 0 for other events.
    for (const auto& e : GameEvents::events()) fills += e.kind == "boiler" && e.data["what"] == "fill";
    // A lower bound and not an exact count, so the level's blocks can be rearranged without
    // breaking the test as long as enough of them arrive.
    EXPECT_GE(fills, 10u);
    EXPECT_TRUE(gate->leftOpened()) << "fill " << gate->anim;
    EXPECT_TRUE(gate->leftDoor->getComponent<engine::BoxCollider>()->enabled());
    EXPECT_LT(gate->boiler->position().y, 0.0f) << "sunk by the fill";
    // Each line in the engine's log counts as a failure, so a level that plays through but logs
    // something does not pass.
    for (const auto& line : engine::Log::lines()) ADD_FAILURE() << line;
}

}  // namespace
