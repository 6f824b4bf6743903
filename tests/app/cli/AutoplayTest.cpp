/*
 * Tests the autoplay bot and the structure lookup it steers by, on scenes built in code. The
 * lookup tests place tagged blocks and ask for the x of the nearest structure ahead of a given z.
 * The bot tests hook beforeFrame into a headless driver at 60 frames per second, so frame counts
 * stand for exact times, then check the game state, the pointer or the runner's position.
 * FakeRunner turns the pointer input back into movement, which closes the steering loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/Autoplay.h"
#include "app/HeadlessDriver.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/state/GameManager.h"

namespace {

// Steers like the game's runner: a drag across the whole screen moves it 2 x range x speed units,
// held within +-range; it stands still outside Playing.
class FakeRunner : public engine::Component {
public:
    // With these defaults a drag across the full width is worth 2 x 2 x 1.5 = 6 units, more than
    // the 4 units between the two limits.
    float swerveRange = 2.0f;
    float swerveSpeed = 1.5f;
    void Update() override {
        const GameManager* gm = GameManager::GetInstance();
        if (!gm || gm->state != GameManager::State::Playing) return;
        gameObject().translate({0.0f, 0.0f, 3.0f * engine::Time::deltaTime()}, engine::Space::World);
        if (engine::Input::pointerHeld()) {
            const float p = engine::Input::pointerX();
            // The first held frame becomes its own previous position, so pressing down anywhere
            // moves the runner by nothing.
            if (!last) last = p;
            const float prev = *last;
            last = p;
            const float w = static_cast<float>(engine::Screen::width());
            engine::Vec3 pos = gameObject().position();
            // Pointer travel is divided by pixels per unit: with the defaults, a tenth of the
            // screen width moves the runner 0.6 units.
            pos.x = std::clamp(pos.x + (p - prev) / (w / (2.0f * swerveRange * swerveSpeed)), -swerveRange, swerveRange);
            gameObject().setPosition(pos);
        }
        // Forgetting the position on release keeps the next press from counting the distance
        // between the two touches as a drag.
        if (engine::Input::pointerReleased()) last.reset();
    }
    std::optional<float> last;
};

class AutoplayTest : public ::testing::Test {
protected:
    AutoplayTest() {
        engine::Log::setSink({});
        engine::Log::clear();
        GameManager::registerType();
        // The name registered here has to match the one the tests pass to app::Autoplay.
        engine::ComponentRegistry::global()
            .add<FakeRunner>("AutoplayTestRunner")
            .field("swerveRange", &FakeRunner::swerveRange)
            .field("swerveSpeed", &FakeRunner::swerveSpeed);
        // The scene has to be set before scene() is used to create the manager's object.
        runtime.setScene(std::make_unique<engine::Scene>("level"));
        manager = scene().createObject("GameManager")->addComponent<GameManager>();
    }
    engine::Scene& scene() { return runtime.scene(); }
    // A block structure: `count` hookable blocks in a row along z from `z`, at x.
    engine::GameObject* structure(const char* name, float x, float z, int count) {
        engine::GameObject* parent = scene().createObject(name);
        for (int i = 0; i < count; ++i) {
            engine::GameObject* b = scene().createObject("Red", parent);
            b->setTag("hookable");
            b->setPosition({x, 0.5f, z + static_cast<float>(i)});
        }
        return parent;
    }
    engine::Runtime runtime;
    GameManager* manager = nullptr;
};

TEST_F(AutoplayTest, NearestStructureAhead) {
    structure("Behind", -1.0f, -10.0f, 3);  // blocks at z -10 .. -8
    structure("Far", 1.5f, 20.0f, 2);
    structure("Near", -0.5f, 8.0f, 4);  // z 8 .. 11
    // With a count of 0 this parent has no blocks, so it must be passed over although it would be
    // the closest ahead.
    structure("Untagged", 0.9f, 2.0f, 0);
    EXPECT_EQ(app::nearestStructureX(scene(), 0.0f), -0.5f);
    EXPECT_EQ(app::nearestStructureX(scene(), 9.5f), -0.5f) << "the runner is inside it: still the nearest";
    // A structure counts while some block is strictly ahead: Near's last block is at z 11, so from
    // 11.0 the answer moves on to Far.
    EXPECT_EQ(app::nearestStructureX(scene(), 11.0f), 1.5f) << "its last block is level with the runner";
    EXPECT_EQ(app::nearestStructureX(scene(), 30.0f), std::nullopt);
}

TEST_F(AutoplayTest, TheCentreOfAStructureIsTheMeanOfItsBlocks) {
    engine::GameObject* wall = structure("Wall", 1.0f, 5.0f, 1);
    engine::GameObject* b = scene().createObject("Blue", wall);
    b->setTag("hookable");
    // The two blocks at x 1 and 2 average to 1.5, which neither block nor the parent's own
    // position would give by itself.
    b->setPosition({2.0f, 0.0f, 5.0f});
    EXPECT_FLOAT_EQ(*app::nearestStructureX(scene(), 0.0f), 1.5f);
}

TEST_F(AutoplayTest, StructuresReadOnceFollowTheirBlocksAsTheyAreTakenOrSwitchedOff) {
    engine::GameObject* near = structure("Near", -0.5f, 8.0f, 2);
    structure("Far", 1.5f, 20.0f, 1);
    const auto structures = app::blockStructures(scene());
    ASSERT_EQ(structures.size(), 2u);
    EXPECT_EQ(structures[0].get(), near);
    EXPECT_EQ(app::nearestStructureX(structures, 0.0f), -0.5f);
    // The mean of 0.5 and the other block's -0.5 is 0; switching the moved block off below leaves
    // -0.5 alone.
    near->child(0)->setPosition({0.5f, 0.5f, 8.0f});  // blocks that move count where they are
    EXPECT_FLOAT_EQ(*app::nearestStructureX(structures, 0.0f), 0.0f);
    near->child(0)->SetActive(false);
    EXPECT_EQ(app::nearestStructureX(structures, 0.0f), -0.5f);
    near->child(1)->setTag("Untagged");  // a block taken off the structure (a popping copy)
    EXPECT_EQ(app::nearestStructureX(structures, 0.0f), 1.5f) << "emptied: the next one ahead";
    scene().destroy(near);
    // Runs a frame after the destroy call, so that the list read earlier is tested with an entry
    // whose object is gone.
    runtime.frame(1.0 / 60.0);
    EXPECT_EQ(app::nearestStructureX(structures, 0.0f), 1.5f) << "a destroyed structure is passed over";
}

TEST_F(AutoplayTest, TapsStartAfterHalfASecond) {
    app::HeadlessDriver driver(runtime, 60.0);
    app::Autoplay bot(60.0, "AutoplayTestRunner");
    driver.setBeforeFrame([&](engine::Runtime& rt, int64_t f, app::FrameCalls& c) { bot.beforeFrame(rt, f, c); });
    // Thirty frames are exactly 0.5 s and must still be too early; the tap belongs to the 31st
    // frame. No runner exists here, so the tap cannot depend on one.
    driver.run(30);
    EXPECT_EQ(manager->state, GameManager::State::WaitToTap);
    driver.run(1);
    EXPECT_TRUE(bot.tapped());
    EXPECT_EQ(manager->state, GameManager::State::Playing);
}

TEST_F(AutoplayTest, SteersTheRunnerOntoTheStructureAhead) {
    engine::GameObject* rig = scene().createObject("Runner");
    rig->addComponent<FakeRunner>();
    structure("Wall", 1.25f, 12.0f, 3);
    structure("Later", -1.5f, 40.0f, 3);

    app::HeadlessDriver driver(runtime, 60.0);
    app::Autoplay bot(60.0, "AutoplayTestRunner");
    driver.setBeforeFrame([&](engine::Runtime& rt, int64_t f, app::FrameCalls& c) { bot.beforeFrame(rt, f, c); });
    driver.run(150);  // 0.5 s to the tap, then 2 s of running: the runner is at z 6
    EXPECT_NEAR(rig->position().x, 1.25f, app::Autoplay::kDeadBand * 2);
    // Seven more seconds at 3 units per second add 21, which puts the runner near z 27: beyond the
    // first wall, with the second at z 40 still ahead.
    driver.run(420);  // past the first wall (z 14) by now: on to the next
    EXPECT_GT(rig->position().z, 16.0f);
    EXPECT_NEAR(rig->position().x, -1.5f, app::Autoplay::kDeadBand * 2);
}

TEST_F(AutoplayTest, LetsGoOutsidePlaying) {
    app::HeadlessDriver driver(runtime, 60.0);
    app::Autoplay bot(60.0, "AutoplayTestRunner");
    driver.setBeforeFrame([&](engine::Runtime& rt, int64_t f, app::FrameCalls& c) { bot.beforeFrame(rt, f, c); });
    // Forty frames reach past the tap, so the pointer is down because the bot is in its playing
    // phase.
    driver.run(40);
    EXPECT_TRUE(runtime.input().pointerHeld);
    manager->UpdateGameState(GameManager::State::Stop);
    driver.run(2);
    EXPECT_FALSE(runtime.input().pointerHeld);
    EXPECT_EQ(manager->state, GameManager::State::Stop) << "no second tap";
}

}  // namespace
