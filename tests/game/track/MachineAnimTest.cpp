/*
 * Drives a conveyor frame by frame and checks that listed blocks and the belt's texture move
 * together, at 13 units per second of game time and only while the game is Playing. The fixture
 * builds a tagged, textured belt under a parent; tests lay blocks beside it, hand them to the
 * conveyor, set the state and step. Moves show in block positions and in the belt's own material,
 * while the shared material must stay as it was. Further tests cover the block list with
 * duplicates, removals and destroyed entries, and the checks that reject a badly set up belt.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"

#include "engine/render/MeshRenderer.h"
#include "game/track/machineAnim.h"
#include "tests/game/track/TrackFixture.h"

namespace {

using State = GameManager::State;

// Keeps the belt, its renderer and the shared material at hand, so a test can tell a change to the
// belt's own material from one to the asset.
class MachineAnimTest : public tracktest::TrackFixture {
protected:
    // Tag, scale and material are set before wake(), because the conveyor reads its scale in its
    // first-frame calls: length 6 becomes a texture scale of 6 along y.
    MachineAnimTest() {
        engine::GameObject* parent = scene().createObject("MachineParent");
        belt = scene().createObject("Machine", parent);
        belt->setTag("machine");
        belt->setLocalScale({1.0f, 1.0f, 6.0f});
        shared = engine::makeMaterial("belt");
        renderer = belt->addComponent<engine::MeshRenderer>();
        renderer->setSharedMaterial(shared);
        machine = belt->addComponent<machineAnim>();
        wake();
    }

    // Makes a sibling of the belt, not a child, so the belt's scale of 6 and its rotation do not
    // distort the block's position.
    engine::GameObject* block(const std::string& name, engine::Vec3 at) {
        engine::GameObject* b = scene().createObject(name, belt->parent());
        b->setPosition(at);
        return b;
    }
    engine::Vec2 offset() { return renderer->material()->mainTextureOffset; }

    engine::GameObject* belt = nullptr;
    engine::MaterialPtr shared;
    engine::MeshRenderer* renderer = nullptr;
    machineAnim* machine = nullptr;
};

TEST_F(MachineAnimTest, IsTheScenesConveyorAndTilesThePatternByTheBeltLength) {
    EXPECT_EQ(machineAnim::GetInstance(), machine);
    EXPECT_EQ(renderer->material()->mainTextureScale, engine::Vec2(1.0f, 6.0f));
    EXPECT_EQ(shared->mainTextureScale, engine::Vec2(1.0f, 1.0f)) << "the shared belt asset is left alone";
}

TEST_F(MachineAnimTest, WhilePlayingABlockMoves13UnitsPerSecondAndTheTextureScrolls) {
    engine::GameObject* b = block("Red", {2.0f, 0.5f, 10.0f});
    machine->machineAddVoxel(b);
    play();
    step();
    // One step is 0.02 s, and 13 x 0.02 = 0.26, so z goes from 10 to 10.26 while the texture
    // offset goes the same distance the other way.
    EXPECT_FLOAT_EQ(b->position().z, 10.26f);
    EXPECT_EQ(b->position().x, 2.0f);
    EXPECT_EQ(b->position().y, 0.5f);
    EXPECT_FLOAT_EQ(offset().y, -0.26f);
    EXPECT_EQ(offset().x, 0.0f);
    // With the step above this makes 50 steps, or one second. Fifty float additions gather
    // rounding error, hence the tolerance.
    step(49);
    EXPECT_NEAR(b->position().z, 23.0f, 1e-4f) << "one second of game time";
    EXPECT_NEAR(offset().y, -13.0f, 1e-4f);
    EXPECT_EQ(shared->mainTextureOffset, engine::Vec2(0.0f, 0.0f)) << "scrolls its own instance only";
}

TEST_F(MachineAnimTest, BlocksMoveAlongWorldZWhateverTheBeltsRotation) {
    // A quarter turn about y would point the belt's own forward axis along world x; a move in the
    // belt's local space would show up there.
    belt->setEulerAngles({0.0f, 90.0f, 0.0f});
    engine::GameObject* b = block("Red", {0.0f, 0.0f, 10.0f});
    machine->machineAddVoxel(b);
    play();
    step();
    EXPECT_FLOAT_EQ(b->position().z, 10.26f);
    EXPECT_FLOAT_EQ(b->position().x, 0.0f);
}

struct StillCase {
    State state;
    const char* name;
};
std::ostream& operator<<(std::ostream& o, const StillCase& c) { return o << c.name; }

// Runs once for each state other than Playing that is listed below, with a block on the belt so
// that both kinds of movement could show.
class MachineAnimStillTest : public MachineAnimTest, public ::testing::WithParamInterface<StillCase> {};

TEST_P(MachineAnimStillTest, OutsidePlayingNeitherBlocksNorTextureMove) {
    engine::GameObject* b = block("Red", {0.0f, 0.0f, 10.0f});
    machine->machineAddVoxel(b);
    manager->state = GetParam().state;
    step(5);
    EXPECT_EQ(b->position().z, 10.0f);
    EXPECT_EQ(offset(), engine::Vec2(0.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(States, MachineAnimStillTest,
                         ::testing::Values(StillCase{State::WaitToTap, "WaitToTap"}, StillCase{State::Dead, "Dead"},
                                           StillCase{State::Win, "Win"}, StillCase{State::Stop, "Stop"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineAnimTest, AnEmptyBeltStillScrolls) {
    play();
    step();
    EXPECT_FLOAT_EQ(offset().y, -0.26f);
}

TEST_F(MachineAnimTest, APauseFreezesTheBeltAndAResumeGoesOnFromThere) {
    engine::GameObject* b = block("Red", {0.0f, 0.0f, 10.0f});
    machine->machineAddVoxel(b);
    play();
    step();
    // Frames still run at time scale 0, but no game time passes. The step after the resume adds
    // 0.26 to 10.26, giving 10.52, so the ten paused frames are not caught up.
    runtime.setTimeScale(0.0f);
    step(10);
    EXPECT_FLOAT_EQ(b->position().z, 10.26f);
    EXPECT_FLOAT_EQ(offset().y, -0.26f);
    runtime.setTimeScale(1.0f);
    step();
    EXPECT_FLOAT_EQ(b->position().z, 10.52f);
}

TEST_F(MachineAnimTest, ARemovedBlockStaysBehindAndTheOthersKeepTheirOrder) {
    engine::GameObject* a = block("A", {0.0f, 0.0f, 10.0f});
    engine::GameObject* b = block("B", {0.0f, 0.0f, 11.0f});
    engine::GameObject* c = block("C", {0.0f, 0.0f, 12.0f});
    engine::GameObject* stranger = block("Stranger", {0.0f, 0.0f, 0.0f});
    // b goes in twice on purpose: adding does not filter duplicates, so the list holds four
    // entries.
    for (auto* v : {a, b, c, b}) machine->machineAddVoxel(v);
    machine->removeVoxel(stranger);
    machine->removeVoxel(nullptr);
    ASSERT_EQ(machine->voxels().size(), 4u) << "a block that is not listed changes nothing";

    // From a, b, c, b this leaves a, c, b: the later entries close up in order, and the second b
    // is still listed.
    machine->removeVoxel(b);  // the first entry only
    ASSERT_EQ(machine->voxels().size(), 3u);
    EXPECT_EQ(machine->voxels()[0].get(), a);
    EXPECT_EQ(machine->voxels()[1].get(), c);
    EXPECT_EQ(machine->voxels()[2].get(), b);
    // Takes out the last entry of b; one left behind would carry it on from 11 in the step below.
    machine->removeVoxel(b);
    play();
    step();
    EXPECT_EQ(b->position().z, 11.0f);
    EXPECT_FLOAT_EQ(a->position().z, 10.26f);
    EXPECT_FLOAT_EQ(c->position().z, 12.26f);
    EXPECT_EQ(stranger->position().z, 0.0f);
}

TEST_F(MachineAnimTest, ABlockDestroyedWhileListedIsSkipped) {
    engine::GameObject* a = block("A", {0.0f, 0.0f, 10.0f});
    engine::GameObject* b = block("B", {0.0f, 0.0f, 11.0f});
    machine->machineAddVoxel(a);
    machine->machineAddVoxel(b);
    // The destroyed block is not removed from the list first, so the conveyor meets a dead entry;
    // b must still get both its steps, 11 + 2 x 0.26 = 11.52.
    scene().destroy(a);
    play();
    step(2);
    EXPECT_FLOAT_EQ(b->position().z, 11.52f);
}

TEST_F(MachineAnimTest, TheConveyorMustBeTaggedTexturedAndHaveAParent) {
    // Validates the whole scene but keeps only the conveyor's own problems, so findings on other
    // components do not disturb the comparison.
    const auto problems = [&] {
        std::vector<std::string> out;
        for (const auto& p : engine::ComponentRegistry::global().validate(scene()))
            if (p.component == "machineAnim") out.push_back(engine::describe(p));
        return out;
    };
    EXPECT_EQ(problems(), std::vector<std::string>{});
    // Three faults at once, to show that validation reports them all instead of stopping at the
    // first. The vectors are compared in order, so the order of the messages counts too.
    belt->setTag("Untagged");
    belt->setParent(nullptr);
    renderer->setSharedMaterials({});
    EXPECT_EQ(problems(),
              (std::vector<std::string>{
                  "object \"Machine\", component machineAnim: the conveyor needs a MeshRenderer with the belt material "
                  "in its first slot",
                  "object \"Machine\", component machineAnim: the conveyor must be tagged \"machine\", it is tagged "
                  "\"Untagged\"",
                  "object \"Machine\", component machineAnim: the conveyor needs a parent object, which takes the laid "
                  "blocks"}));
    play();
    step();  // and if it ran anyway, nothing breaks
}

}  // namespace
