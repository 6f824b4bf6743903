// Collider and rigid-body components in a scene driven by the frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerTable.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/rig/RigComponents.h"
#include "engine/rig/SoftBones.h"
#include "tests/engine/core/CoreFixture.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::GameObject;
using engine::RaycastHit;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vec3;
namespace Physics = engine::Physics;

constexpr double kStepFrame = 0.02;  // one physics step per frame

// Writes down every trigger contact that its object hears, by the other object's name.
struct ContactLog : engine::Component {
    std::vector<std::string> touched;
    void OnTriggerEnter(Collider& other) override { touched.push_back(other.gameObject().name()); }
};

// Switches the other collider off on contact, the way a gate takes a block in.
struct TakeIn : engine::Component {
    int calls = 0;
    void OnTriggerEnter(Collider& other) override {
        ++calls;
        other.setEnabled(false);
    }
};

class PhysicsComponents : public enginetest::CoreFixture {
protected:
    static void SetUpTestSuite() {
        engine::registerPhysicsComponents();
        engine::registerRigComponents();  // soft bones collide with these colliders
    }

    GameObject* box(const std::string& name, Vec3 position, Vec3 size = Vec3(1.0f), bool trigger = false,
                    int32_t layer = 0) {
        GameObject* o = scene().createObject(name);
        o->setPosition(position);
        o->setLayer(layer);
        auto* c = o->addComponent<BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        return o;
    }
    void steps(int n) { frames(n, kStepFrame); }
};

TEST_F(PhysicsComponents, RaysFindColliderComponentsAndFollowTheirObjects) {
    GameObject* wall = box("wall", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_EQ(hit.collider.get(), wall->getComponent<BoxCollider>());
    EXPECT_EQ(hit.gameObject(), wall);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_FLOAT_EQ(hit.point.z, 4.5f);

    // Moved by code: the very next ray sees it, no step needed.
    wall->setPosition({0, 0, 3});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);

    // A child's collider moves with its parent; scale and center shape it.
    GameObject* holder = scene().createObject("holder");
    GameObject* child = box("child", {10, 0, 0});
    child->setParent(holder);
    child->getComponent<BoxCollider>()->setCenter({0, 0, -1});
    holder->setLocalScale({1, 1, 2});  // center now 2 units back, box 2 deep
    holder->setPosition({0, 5, 10});
    ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, 0, 1}, hit, 20.0f));
    EXPECT_EQ(hit.gameObject(), child);
    EXPECT_FLOAT_EQ(hit.distance, 7.0f);

    // A miss clears the record.
    EXPECT_FALSE(Physics::Raycast({0, 100, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_EQ(hit.collider.get(), nullptr);
    EXPECT_EQ(hit.gameObject(), nullptr);
}

TEST_F(PhysicsComponents, InactiveObjectsAndDisabledCollidersAreInvisible) {
    GameObject* wall = box("wall", {0, 0, 5});
    auto* c = wall->getComponent<BoxCollider>();
    c->setEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
    c->setEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
    wall->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 5}, 1.0f));
    wall->setPosition({0, 0, 3});  // moved while inactive
    wall->SetActive(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    // Destroyed at the end of the frame: found until then, gone after.
    scene().destroy(wall);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
    frames(1);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
    EXPECT_FALSE(hit.collider);  // the kept record lets go of the destroyed collider
}

TEST_F(PhysicsComponents, LayerOfTheObjectSelectsTheMask) {
    GameObject* block = box("block", {0, 0, 2}, Vec3(1.0f), false, 8);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.0f, 1u << 8));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.0f, 1u << 0));
    block->setLayer(0);  // what a grab does to a block it takes
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.0f, 1u << 8));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.0f, 1u << 0));
}

TEST_F(PhysicsComponents, OverlapSphereReturnsCollidersInCreationOrder) {
    GameObject* a = box("a", {0.3f, 0, 0}, Vec3(0.25f));
    GameObject* b = scene().createObject("b");
    b->setPosition({-0.3f, 0, 0});
    b->addComponent<SphereCollider>()->setRadius(0.1f);
    box("far", {0.9f, 0.9f, 0}, Vec3(0.25f));
    const std::vector<Collider*> found = Physics::OverlapSphere({0, 0, 0}, 0.4f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], a->getComponent<Collider>());
    EXPECT_EQ(found[1], b->getComponent<Collider>());
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 0.4f));
    EXPECT_FALSE(Physics::CheckSphere({0, 5, 0}, 0.4f));
}

TEST_F(PhysicsComponents, AMovingTriggerPassingAStaticColliderTellsBothSidesOnce) {
    GameObject* gate = box("gate", {0, 0, 2});
    auto* gateLog = gate->addComponent<ContactLog>();
    GameObject* runner = box("runner", {0, 0, -1}, Vec3(0.5f), true);
    auto* runnerLog = runner->addComponent<ContactLog>();
    for (int i = 0; i < 60; ++i) {
        runner->translate({0, 0, 0.1f}, engine::Space::World);
        steps(1);
    }
    EXPECT_EQ(runnerLog->touched, std::vector<std::string>{"gate"});
    EXPECT_EQ(gateLog->touched, std::vector<std::string>{"runner"});
}

TEST_F(PhysicsComponents, AColliderSwitchedOffAndOnWhileOverlappingEntersAgain) {
    GameObject* cube = box("cube", {0, 0, 2});
    GameObject* runner = box("runner", {0, 0, 1.8f}, Vec3(0.5f), true);
    auto* log = runner->addComponent<ContactLog>();
    steps(2);
    ASSERT_EQ(log->touched.size(), 1u);
    auto* c = cube->getComponent<BoxCollider>();
    c->setEnabled(false);
    steps(2);
    EXPECT_EQ(log->touched.size(), 1u);
    c->setEnabled(true);
    steps(2);
    EXPECT_EQ(log->touched.size(), 2u);
    // Deactivating and reactivating the object counts the same.
    cube->SetActive(false);
    steps(1);
    cube->SetActive(true);
    steps(1);
    EXPECT_EQ(log->touched.size(), 3u);
}

TEST_F(PhysicsComponents, AContactThatSwitchesTheOtherSideOffEndsThatPair) {
    GameObject* gate = box("gate", {0, 0, 0}, Vec3(2.0f), true);
    auto* take = gate->addComponent<TakeIn>();
    GameObject* block = box("block", {0, 0, 0.5f}, Vec3(0.3f));
    auto* blockLog = block->addComponent<ContactLog>();
    steps(3);
    EXPECT_EQ(take->calls, 1);
    EXPECT_FALSE(block->getComponent<BoxCollider>()->enabled());
    // The gate spoke first and switched the block off: the block's side of the pair is not told.
    EXPECT_TRUE(blockLog->touched.empty());
}

TEST_F(PhysicsComponents, LayerTableOfTheSceneDecidesTriggerPairsAndCollisions) {
    auto& table = scene().system<engine::LayerTable>();
    table.setCollision(3, 4, false);
    box("a", {0, 0, 0}, Vec3(1.0f), false, 3);
    GameObject* t = box("t", {0, 0, 0.5f}, Vec3(1.0f), true, 4);
    auto* log = t->addComponent<ContactLog>();
    // Debris on layer 4 falls through a floor on layer 3.
    box("floor", {5, -0.5f, 0}, {4, 1, 4}, false, 3);
    GameObject* debris = box("debris", {5, 0.5f, 0}, Vec3(0.5f), false, 4);
    debris->addComponent<Rigidbody>();
    steps(2);
    EXPECT_TRUE(log->touched.empty());
    steps(30);
    EXPECT_LT(debris->position().y, -0.5f);
    table.setCollision(3, 4, true);
    steps(1);
    EXPECT_EQ(log->touched, std::vector<std::string>{"a"});
}

TEST_F(PhysicsComponents, ARigidBodyAddedAtRunTimeFallsAndCarriesItsObject) {
    GameObject* piece = box("piece", {0, 10, 0}, Vec3(0.2f));
    GameObject* label = box("label", {0, 11, 0}, Vec3(0.1f));
    label->setParent(piece);
    auto* rb = piece->addComponent<Rigidbody>();
    rb->AddForce({0, 0, 3});
    rb->AddTorque({0, 0.5f, 0});
    EXPECT_FLOAT_EQ(rb->velocity().z, 3.0f);
    steps(25);
    const Vec3 p = piece->position();
    EXPECT_NEAR(p.z, 3.0f * 0.5f, 1e-3f);
    EXPECT_LT(p.y, 10.0f - 1.0f);
    EXPECT_GT(std::fabs(glm::angle(piece->rotation())), 0.01f);
    // The child's collider followed the body.
    RaycastHit hit;
    const Vec3 lp = label->position();
    ASSERT_TRUE(Physics::Raycast({lp.x, lp.y, lp.z - 3}, {0, 0, 1}, hit, 5.0f));
    EXPECT_EQ(hit.gameObject(), label);
    // Removing the body leaves the object where it fell.
    piece->removeComponent(rb);
    frames(1, kStepFrame);  // removal takes effect at the end of this frame
    const Vec3 stopped = piece->position();
    steps(10);
    EXPECT_EQ(piece->position(), stopped);
}

TEST_F(PhysicsComponents, KinematicPiecesHoldUntilReleased) {
    GameObject* piece = box("piece", {0, 5, 0}, Vec3(0.2f));
    auto* rb = piece->addComponent<Rigidbody>();
    rb->setIsKinematic(true);
    steps(10);
    EXPECT_EQ(piece->position(), Vec3(0, 5, 0));
    // Code moves it while kinematic, then lets it go: it falls from the new place.
    piece->setPosition({1, 6, 0});
    rb->setIsKinematic(false);
    piece->getComponent<BoxCollider>()->setIsTrigger(true);
    rb->AddForce({0, 5, 0});
    steps(1);
    EXPECT_NEAR(piece->position().x, 1.0f, 1e-5f);
    EXPECT_GT(piece->position().y, 6.0f);
}

TEST_F(PhysicsComponents, ClonesOfATemplateRegisterTheirOwnColliders) {
    auto tmpl = std::make_unique<GameObject>("debris");
    auto* c = tmpl->addComponent<BoxCollider>();
    c->setSize({0.5f, 0.5f, 0.5f});
    c->setIsTrigger(true);
    scene().addTemplate("debris", std::move(tmpl));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 10.0f));
    GameObject* clone = scene().instantiate(*scene().findTemplate("debris"), {0, 0, 3}, engine::identityRotation());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_EQ(hit.gameObject(), clone);
    EXPECT_FLOAT_EQ(hit.distance, 2.75f);
    EXPECT_TRUE(hit.collider->isTrigger());
    // A clone gets a rigid body and falls.
    clone->addComponent<Rigidbody>()->AddForce({0, -1, 0});
    steps(5);
    EXPECT_LT(clone->position().y, -0.1f);
}

// A clone of a template whose collider is switched off (a block that only flies, as the belt block of
// the levels): a rigid body added to it tumbles under its impulses and gravity, and nothing sees it
// until the collider is switched on.
TEST_F(PhysicsComponents, ARigidBodyOnAColliderThatStartsOffMovesAndIsSeenByNothing) {
    auto tmpl = std::make_unique<GameObject>("piece");
    tmpl->addComponent<BoxCollider>()->setEnabled(false);
    scene().addTemplate("piece", std::move(tmpl));
    GameObject* floor = box("floor", {0, 1.5f, 5}, {20, 1, 20});
    GameObject* gate = box("gate", {0, 3.1f, 2}, {4, 2, 0.2f}, true);
    auto* heard = gate->addComponent<ContactLog>();
    GameObject* piece = scene().instantiate(*scene().findTemplate("piece"), {0, 3, 0}, engine::identityRotation());
    auto* rb = piece->addComponent<Rigidbody>();
    ASSERT_NE(rb->collider(), nullptr) << "the switched-off collider carries the body";
    rb->AddForce({0, 0, 10});
    rb->AddTorque({0, 3, 0});
    EXPECT_FLOAT_EQ(rb->velocity().z, 10.0f);
    EXPECT_GT(rb->angularVelocity().y, 0.0f);
    steps(50);  // 1 s: through the gate at 0.2 s, through the floor at 0.5 s
    EXPECT_NEAR(piece->position().z, 10.0f, 1e-3f);
    EXPECT_LT(piece->position().y, 0.9f) << "it falls through the floor: it collides with nothing";
    EXPECT_GT(std::fabs(glm::angle(piece->rotation())), 0.1f) << "and turns";
    EXPECT_TRUE(heard->touched.empty()) << "no contact on the way through the gate";
    RaycastHit hit;
    const Vec3 at = piece->position();
    EXPECT_FALSE(Physics::Raycast({at.x, at.y, at.z - 3}, {0, 0, 1}, hit, 5.0f)) << "no query finds it";
    EXPECT_FALSE(Physics::CheckSphere(at, 0.2f));
    // Switched on, it takes part like any collider.
    piece->getComponent<BoxCollider>()->setEnabled(true);
    const Vec3 now = piece->position();
    ASSERT_TRUE(Physics::Raycast({now.x, now.y, now.z - 3}, {0, 0, 1}, hit, 5.0f));
    EXPECT_EQ(hit.gameObject(), piece);
    EXPECT_NE(floor->getComponent<BoxCollider>(), nullptr);
}

TEST_F(PhysicsComponents, AnImpulseOnABodyWithoutAColliderInTheWorldIsDroppedWithAnError) {
    GameObject* lone = scene().createObject("lone");
    auto* rb = lone->addComponent<Rigidbody>();
    rb->AddForce({0, 0, 1});
    rb->AddTorque({0, 1, 0});
    ASSERT_EQ(engine::Log::lines().size(), 2u);
    for (const std::string& line : engine::Log::lines()) {
        EXPECT_NE(line.find("'lone'"), std::string::npos) << line;
        EXPECT_NE(line.find("dropped"), std::string::npos) << line;
    }
    steps(5);
    EXPECT_EQ(lone->position(), Vec3(0.0f));
}

TEST_F(PhysicsComponents, SoftBonesCollideWithTheCollidersThatTakePart) {
    GameObject* road = box("road", {0, -1, 0}, {10, 1, 10});
    GameObject* off = box("off", {0, 0, 0});
    off->getComponent<BoxCollider>()->setEnabled(false);
    GameObject* bone0 = scene().createObject("bone0");
    scene().createObject("bone1", bone0)->setLocalPosition({0, -0.3f, 0});
    auto* bones = scene().createObject("holder")->addComponent<engine::SoftBones>();
    bones->setRoot(bone0);
    bones->setColliders({road->getComponent<BoxCollider>(), off->getComponent<BoxCollider>(), nullptr});
    steps(1);
    // The switched-off collider and the empty slot give nothing; the road gives its world box.
    ASSERT_EQ(bones->sim().colliders().size(), 1u);
    const auto& shape = bones->sim().colliders()[0];
    EXPECT_EQ(shape.shape, engine::SoftBoneCollider::Shape::Box);
    EXPECT_FLOAT_EQ(shape.center.y, -1.0f);
    EXPECT_FLOAT_EQ(shape.halfExtents.x, 5.0f);
    EXPECT_FLOAT_EQ(shape.halfExtents.y, 0.5f);
}

}  // namespace

namespace {

size_t logLinesWith(const std::string& text) {
    size_t n = 0;
    for (const std::string& l : engine::Log::lines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

// Boxes that are not finite or absurdly large (a structure scaled by 1e16, a size of 1e20, a place at
// 3e38 whose box overflows) would corrupt the broad phase's tree, most of all in its rebuild after a
// bulk of insertions. They are kept out of it, each logged once by name, while the rest plays on.
TEST_F(PhysicsComponents, CollidersWithWorldBoxesOutOfRangeAreKeptOutOfTheBroadPhaseAndLogged) {
    engine::Log::clear();
    GameObject* structure = scene().createObject("Structure");
    structure->setLocalScale(Vec3(1e16f));
    for (int i = 0; i < 300; ++i) {
        GameObject* b = scene().createObject("Block" + std::to_string(i), structure);
        b->setLocalPosition({0.0f, 0.0f, static_cast<float>(i)});
        b->addComponent<BoxCollider>();
    }
    box("Huge", {0.0f, 0.0f, 0.0f}, Vec3(1e20f));
    box("Far", {0.0f, 0.0f, 3e38f});
    GameObject* ok = box("Ok", {-3.0f, 0.0f, 5.0f});
    for (int i = 0; i < 300; ++i) box("Row" + std::to_string(i), {3.0f, 0.0f, static_cast<float>(i)});
    steps(3);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-3.0f, 0.0f, -10.0f}, engine::kForward, hit, 100.0f));
    EXPECT_EQ(hit.gameObject(), ok);
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, -10.0f}, engine::kForward, hit, 100.0f))
        << "only the colliders in range are found";
    EXPECT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 0.0f}, 1.0f).size(), 0u);
    EXPECT_EQ(logLinesWith("of 'Structure/Block"), 300u);
    EXPECT_EQ(logLinesWith("collider BoxCollider of 'Huge': its world box"), 1u);
    EXPECT_EQ(logLinesWith("collider BoxCollider of 'Far': its world box (centre (0, 0, 3e+38))"), 1u);
    EXPECT_EQ(logLinesWith("is not finite or reaches beyond 1e+09 units"), 302u);

    // Back in range by a new scale: found again; sent out again by a move: gone again, logged again.
    structure->setLocalScale(Vec3(1.0f));
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, -10.0f}, engine::kForward, hit, 100.0f));
    EXPECT_EQ(hit.gameObject()->name(), "Block0");
    ok->setPosition({-3.0f, std::numeric_limits<float>::infinity(), 5.0f});
    steps(1);
    EXPECT_EQ(logLinesWith("of 'Ok'"), 1u);
    EXPECT_EQ(Physics::OverlapSphere({-3.0f, 0.0f, 5.0f}, 0.1f).size(), 0u);
}

// A body that flies out of range stops where it last was in range, out of the tree, and is logged.
TEST_F(PhysicsComponents, ABodyFlungOutOfRangeStopsOutOfTheBroadPhase) {
    engine::Log::clear();
    GameObject* o = box("Debris", {0.0f, 0.0f, 0.0f}, Vec3(0.2f));
    auto* rb = o->addComponent<Rigidbody>();
    rb->setUseGravity(false);
    steps(1);
    // 8e5 units per step: just under what Bullet's own swept-box check stops, past the bound in 1250 steps.
    rb->AddForce({0.0f, 0.0f, 4e7f});
    steps(1300);
    EXPECT_EQ(logLinesWith("of 'Debris'"), 1u);
    EXPECT_TRUE(std::isfinite(o->position().z));
    EXPECT_LE(std::fabs(o->position().z), engine::kMaxWorldCoordinate);
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, -10.0f}, engine::kForward, 1e9f));
}

}  // namespace
