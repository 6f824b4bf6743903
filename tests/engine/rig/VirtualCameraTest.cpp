/*
 * Runs whole runtime frames and checks where the virtual camera ends up, where it looks and which
 * camera is live. The fixture makes one target and one camera that follows and aims at it; a test
 * changes fields or moves the target, runs frames and reads the pose. A camera snaps on its first
 * frame, so the damping tests run one frame before they open a gap. The last two tests need no
 * scene: they check the damping fraction and the registered field names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/rig/RigComponents.h"
#include "engine/rig/VirtualCamera.h"
#include "tests/engine/core/CoreFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using engine::VirtualCamera;

class VirtualCameraTest : public enginetest::CoreFixture {
protected:
    VirtualCameraTest() {
        target = scene().createObject("target");
        target->setPosition({1.0f, 0.0f, 10.0f});
        cam = scene().createObject("vcam")->addComponent<VirtualCamera>();
        cam->follow = target;
        cam->lookAt = target;
        // Added to the target's position this gives (1, 4, 6), the framing the tests expect. The
        // aim point is (1, 1, 10), one unit above the target.
        cam->followOffset = {0.0f, 4.0f, -4.0f};
        cam->aimOffset = {0.0f, 1.0f, 0.0f};
        cam->damping = Vec3(0.5f);
    }
    Vec3 lookDirection() const { return cam->rotation() * engine::kForward; }
    // A unit vector, like the look direction, so their dot product is 1 when the camera points
    // straight at the aim point.
    Vec3 toAim() const { return glm::normalize(target->position() + cam->aimOffset - cam->position()); }

    GameObject* target = nullptr;
    VirtualCamera* cam = nullptr;
};

TEST_F(VirtualCameraTest, TheFirstFrameSnapsToTheFramingAndWritesTheObject) {
    frames(1);
    EXPECT_EQ(cam->position(), Vec3(1.0f, 4.0f, 6.0f));
    EXPECT_NEAR(glm::dot(lookDirection(), toAim()), 1.0f, 1e-6f);
    EXPECT_EQ(cam->gameObject().position(), cam->position());
    EXPECT_EQ(cam->gameObject().rotation(), cam->rotation());
    EXPECT_EQ(scene().system<engine::VirtualCameraRig>().live(), cam);
}

TEST_F(VirtualCameraTest, DampingClosesNinetyNinePercentOfAGapInItsTime) {
    frames(1);
    target->setPosition({1.0f, 0.0f, 20.0f});
    frames(30);  // 0.5 s at 60 frames per second
    // The move opens a gap of 10, from z = 6 to z = 16. After the damping time of 0.5 s, 1% of it
    // is left, so the camera stands at 15.9.
    EXPECT_NEAR(cam->position().z, 16.0f - 10.0f * 0.01f, 1e-3f);
    EXPECT_EQ(cam->position().x, 1.0f);
    frames(300);
    EXPECT_NEAR(cam->position().z, 16.0f, 1e-4f);
}

TEST_F(VirtualCameraTest, DampingIsPerAxisAndZeroSnaps) {
    // One axis without damping, one quick and one slow, so an axis that used another's time would
    // show.
    cam->damping = {0.0f, 0.5f, 2.0f};
    frames(1);
    target->setPosition({5.0f, 3.0f, 20.0f});
    frames(1);
    EXPECT_EQ(cam->position().x, 5.0f);
    const float fy = engine::dampingFraction(0.5f, 1.0f / 60.0f);
    const float fz = engine::dampingFraction(2.0f, 1.0f / 60.0f);
    EXPECT_GT(fy, fz);
    // One frame closes the fraction fy of a gap of 3 in height and fz of a gap of 10 in depth. The
    // longer damping time gives the smaller fraction.
    EXPECT_NEAR(cam->position().y, 4.0f + 3.0f * fy, 1e-5f);
    EXPECT_NEAR(cam->position().z, 6.0f + 10.0f * fz, 1e-5f);
}

TEST_F(VirtualCameraTest, AFrameOfZeroScaledTimeMovesNothingDamped) {
    frames(1);
    target->setPosition({1.0f, 0.0f, 30.0f});
    runtime.setTimeScale(0.0f);
    frames(20);
    EXPECT_EQ(cam->position(), Vec3(1.0f, 4.0f, 6.0f));
    runtime.setTimeScale(1.0f);
    // Time runs again, so the camera must start to close the gap; this shows that it was held by
    // the time scale and had not lost its target.
    frames(1);
    EXPECT_GT(cam->position().z, 6.0f);
}

TEST_F(VirtualCameraTest, AimDampingTurnsGraduallyTowardTheAimPoint) {
    cam->aimDamping = 1.0f;
    frames(1);
    EXPECT_NEAR(glm::dot(lookDirection(), toAim()), 1.0f, 1e-6f) << "the first frame snaps";
    // Shifts the aim point 6 units sideways while the camera's position stays put, so only the
    // rotation has work to do.
    cam->aimOffset = {6.0f, 1.0f, 0.0f};
    frames(1);
    const float after1 = glm::dot(lookDirection(), toAim());
    EXPECT_LT(after1, 0.999f);
    // Two seconds, twice the aim damping time.
    frames(120);
    EXPECT_NEAR(glm::dot(lookDirection(), toAim()), 1.0f, 1e-5f);
}

TEST_F(VirtualCameraTest, WithoutTargetsItKeepsItsPose) {
    cam->follow = nullptr;
    cam->lookAt = nullptr;
    // With neither a follow nor a look-at target, the object's own pose is what the camera must
    // take over and keep.
    cam->gameObject().setPosition({3.0f, 2.0f, 1.0f});
    frames(5);
    EXPECT_EQ(cam->position(), Vec3(3.0f, 2.0f, 1.0f));
    EXPECT_EQ(cam->rotation(), engine::identityRotation());
}

TEST_F(VirtualCameraTest, TheLiveCameraIsTheOneMadeActiveLast) {
    auto* other = scene().createObject("vcam2")->addComponent<VirtualCamera>();
    auto& rig = scene().system<engine::VirtualCameraRig>();
    // Adding the component is enough to make a camera live. Deactivating its object or disabling
    // the component both hand over to the camera activated before it, and with none left the
    // result is null.
    EXPECT_EQ(rig.live(), other);
    other->gameObject().SetActive(false);
    EXPECT_EQ(rig.live(), cam);
    cam->setEnabled(false);
    EXPECT_EQ(rig.live(), nullptr);
    cam->setEnabled(true);
    EXPECT_EQ(rig.live(), cam);
}

TEST_F(VirtualCameraTest, ReenabledItSnapsAgain) {
    frames(1);
    cam->setEnabled(false);
    target->setPosition({1.0f, 0.0f, 50.0f});
    frames(1);
    EXPECT_EQ(cam->position().z, 6.0f);
    cam->setEnabled(true);
    frames(1);
    // The new framing is 50 - 4 = 46, reached in one frame. A damped move from 6 would still be
    // well short of it.
    EXPECT_EQ(cam->position().z, 46.0f);
}

TEST(DampingFraction, EdgeValues) {
    EXPECT_EQ(engine::dampingFraction(0.0f, 0.1f), 1.0f);
    // No damping wins over no elapsed time: a time of zero or less snaps even in a frame of zero
    // length.
    EXPECT_EQ(engine::dampingFraction(-1.0f, 0.0f), 1.0f);
    EXPECT_EQ(engine::dampingFraction(1.0f, 0.0f), 0.0f);
    EXPECT_NEAR(engine::dampingFraction(1.0f, 1.0f), 0.99f, 1e-6f);
}

TEST(VirtualCameraRegistry, ALevelSetsItsFields) {
    engine::registerRigComponents();
    const auto* type = engine::ComponentRegistry::global().find("VirtualCamera");
    ASSERT_NE(type, nullptr);
    // Levels name these fields by string, so renaming one in the registration breaks this list.
    for (const char* f : {"follow", "followOffset", "damping", "lookAt", "aimOffset", "aimDamping", "fieldOfView"})
        EXPECT_NE(type->field(f), nullptr) << f;
}

}  // namespace
