// Throw-back levels: belt blocks fly to the back point and burst into five debris blocks that fall,
// shrink and go; every 41st block thrown back adds 1 power.
#include <algorithm>

#include "GateFixture.h"
#include "engine/physics/Rigidbody.h"

namespace hooktest {
namespace {

using engine::Vec3;

class ThrowBackTest : public GateFixture {
protected:
    ThrowBackTest() {
        scene().addTemplate("Dust", std::make_unique<engine::GameObject>("Dust"));
        backPoint = scene().createObject("BackPoint");
        backPoint->setPosition({0.0f, 3.0f, -4.0f});
        player->backMachine = true;
        player->backPoint = backPoint;
        player->dustParticle = scene().findTemplate("Dust");
        // As the levels ship it: the belt block only flies, its collider is switched on at the landing.
        scene().findTemplate("BeltBlock")->getComponent<engine::BoxCollider>()->setEnabled(false);
    }
    void throwBack() { player->goMachine(nullptr, {0.0f, 1.0f, 0.4f}, engine::identityRotation()); }
    std::vector<engine::GameObject*> debris() {
        std::vector<engine::GameObject*> out;
        for (const auto& r : scene().roots())
            if (r->compareTag("voxel") && r->getComponent<engine::Rigidbody>()) out.push_back(r.get());
        return out;
    }
    engine::GameObject* flyingBlock() {
        for (const auto& r : scene().roots())
            if (r->compareTag("voxel") && !r->getComponent<engine::Rigidbody>()) return r.get();
        return nullptr;
    }

    engine::GameObject* backPoint = nullptr;
};

TEST_F(ThrowBackTest, ABlockFliesToTheBackPointAndBurstsIntoFiveDebris) {
    const size_t underConveyor = machineParent->childCount();
    throwBack();
    engine::GameObject* block = flyingBlock();
    ASSERT_NE(block, nullptr) << "made at the scene root";
    EXPECT_EQ(machineParent->childCount(), underConveyor) << "nothing goes onto the belt";
    // 0.7 s of frames, then the burst on the next end of frame.
    frames(36);
    EXPECT_EQ(debris().size(), 0u);
    frames(1);
    const GameEvents::Event* e = lastEvent("backBurst");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(flyingBlock(), nullptr) << "the block is gone";
    // The block ends at the back point shifted sideways by at most 0.2.
    const Vec3 end(e->data["at"][0].get<float>(), e->data["at"][1].get<float>(), e->data["at"][2].get<float>());
    EXPECT_LE(std::abs(end.x - backPoint->position().x), 0.2f);
    EXPECT_EQ(end.y, backPoint->position().y);
    EXPECT_EQ(end.z, backPoint->position().z);
    EXPECT_EQ(clones("Dust", backPoint), 1);

    const auto pieces = debris();
    ASSERT_EQ(pieces.size(), 5u);
    for (engine::GameObject* d : pieces) {
        EXPECT_EQ(d->layer(), 13);
        EXPECT_FALSE(d->getComponent<engine::BoxCollider>()->isTrigger());
        const float k = d->localScale().x;
        EXPECT_GE(k, 0.3f);
        EXPECT_LE(k, 0.5f);
        EXPECT_EQ(d->localScale(), Vec3(k));
        // Pushed down and back, spun about y in the positive sense only.
        const auto* body = d->getComponent<engine::Rigidbody>();
        EXPECT_LE(body->velocity().y, 0.0f);
        EXPECT_LE(body->velocity().z, 0.0f);
        EXPECT_GE(body->angularVelocity().y, 0.0f);
        EXPECT_GT(body->angularVelocity().y, 0.0f);
        EXPECT_GT(glm::length(body->velocity()), 0.0f) << "the impulse took";
        expectNear(d->position(), backPoint->position(), 0.5f);
    }
    // They tumble away under physics: down, back and turning.
    std::vector<Vec3> from;
    for (engine::GameObject* d : pieces) from.push_back(d->position());
    frames(10);
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LT(pieces[i]->position().y, from[i].y - 0.05f) << i;
        EXPECT_LE(pieces[i]->position().z, from[i].z) << i;
        EXPECT_GT(std::fabs(glm::angle(pieces[i]->rotation())), 0.01f) << i;
    }
    EXPECT_TRUE(engine::Log::lines().empty());
    // 0.05 s of waiting, then the shrink: 36 steps and the removal on the 37th.
    frames(20);
    EXPECT_EQ(debris().size(), 5u);
    for (engine::GameObject* d : debris()) EXPECT_LT(d->localScale().x, 0.3f);
    frames(15);
    EXPECT_EQ(debris().size(), 0u);
}

// The double-hook pickup switches the single thrower off for good: a block on its way back still
// bursts, and its debris still shrink and go.
TEST_F(ThrowBackTest, ABlockInFlightWhenTheThrowerGoesStillBurstsAndItsDebrisGo) {
    throwBack();
    frames(10);
    thrower->SetActive(false);
    frames(27);
    EXPECT_NE(lastEvent("backBurst"), nullptr);
    EXPECT_EQ(flyingBlock(), nullptr);
    EXPECT_EQ(debris().size(), 5u);
    frames(45);
    EXPECT_EQ(debris().size(), 0u) << "shrunk and removed";
    EXPECT_TRUE(engine::Log::lines().empty());
}

TEST_F(ThrowBackTest, EveryFortyFirstBlockAddsOnePower) {
    for (int i = 0; i < 40; ++i) throwBack();
    EXPECT_EQ(player->attackPower, 10);
    EXPECT_EQ(inspect().backCounter(), 40);
    throwBack();
    EXPECT_EQ(player->attackPower, 11);
    EXPECT_EQ(inspect().backCounter(), 0);
    EXPECT_EQ(clones("Green", thrower), 1) << "the power gain shows the green effect";
    for (int i = 0; i < 40; ++i) throwBack();
    EXPECT_EQ(player->attackPower, 11);
    throwBack();
    EXPECT_EQ(player->attackPower, 12) << "the next gain comes with the 82nd";
}

TEST_F(ThrowBackTest, PausedFlightStillRisesButItsTimerStandsStill) {
    runtime.setTimeScale(0.0f);
    throwBack();
    engine::GameObject* block = flyingBlock();
    ASSERT_NE(block, nullptr);
    const float y0 = block->position().y;
    frames(3);
    // The pull toward the back point uses the frozen timer (0): only the rise of 0.2 per frame shows.
    EXPECT_NEAR(block->position().y, y0 + 0.6f, 1e-5f);
    EXPECT_EQ(block->position().z, 0.4f);
    frames(100);
    EXPECT_EQ(lastEvent("backBurst"), nullptr) << "no burst while paused";
}

}  // namespace
}  // namespace hooktest
