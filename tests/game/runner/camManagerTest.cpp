#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "RunnerFixture.h"

namespace {

using runnertest::RunnerFixture;
using Framing = camManager::Framing;

class CameraFramings : public RunnerFixture {
protected:
    CameraFramings() { addCamera(); }
    bool at(const Framing& f) const { return vcam->followOffset == f.followOffset && vcam->aimOffset == f.aimOffset; }
};

struct PassCase {
    const char* name;
    float timeScale;
    double frameSeconds;
    int easingFrames;
    float firstFollowY;  // follow offset y after the first frame, from 0
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PlayPass : public CameraFramings, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PlayPass, EasesOnItsFramesThenSetsTheFraming) {
    const PassCase& c = GetParam();
    runtime.setTimeScale(c.timeScale);
    for (int i = 1; i <= c.easingFrames; ++i) {
        frames(1, c.frameSeconds);
        EXPECT_FALSE(at(camManager::kPlay)) << "frame " << i;
        if (i == 1) {
            EXPECT_NEAR(vcam->followOffset.y, c.firstFollowY, 1e-6f);
            EXPECT_NEAR(vcam->followOffset.z, -4.0f / 4.3f * c.firstFollowY, 1e-6f);
            EXPECT_NEAR(vcam->aimOffset.y, 1.5f / 4.3f * c.firstFollowY, 1e-6f);
        }
    }
    frames(1, c.frameSeconds);
    EXPECT_TRUE(at(camManager::kPlay)) << "set on frame " << c.easingFrames + 1;
    vcam->followOffset = engine::Vec3(9.0f);
    frames(3, c.frameSeconds);
    EXPECT_EQ(vcam->followOffset, engine::Vec3(9.0f)) << "the pass has ended";
}

INSTANTIATE_TEST_SUITE_P(Table, PlayPass,
                         ::testing::Values(
                             // The timer grows by twice the physics step per rendered frame: 0.04 at the normal step.
                             PassCase{"AtTheNormalStep", 1.0f, 1.0 / 60.0, 18, 4.3f * 0.04f * 0.3f},
                             // The same 19 ticks at 30 frames per second: twice the time.
                             PassCase{"At30Fps", 1.0f, 1.0 / 30.0, 18, 4.3f * 0.04f * 0.3f},
                             PassCase{"AtTimeScale3", 3.0f, 1.0 / 60.0, 6, 4.3f * 0.12f * 0.3f}),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// Requests made before given frames; the framing left at the end and the frame on which it is set.
struct Request {
    int beforeFrame;
    enum Which { Play, Voxel, Final } which;
};

struct SideBySideCase {
    const char* name;
    std::vector<Request> requests;
    Request::Which end;
    int endFrame;
};

void PrintTo(const SideBySideCase& c, std::ostream* os) { *os << c.name; }

class PassesSideBySide : public CameraFramings, public ::testing::WithParamInterface<SideBySideCase> {};

TEST_P(PassesSideBySide, ThePassThatEndsLastLeavesItsFraming) {
    const SideBySideCase& c = GetParam();
    const Framing& end = c.end == Request::Play    ? camManager::kPlay
                         : c.end == Request::Voxel ? camManager::kVoxel
                                                   : camManager::kFinal;
    for (int frame = 1; frame <= c.endFrame + 10; ++frame) {
        for (const Request& r : c.requests) {
            if (r.beforeFrame != frame) continue;
            if (r.which == Request::Play) cams->PlayMode();
            else if (r.which == Request::Voxel) cams->VoxelMode();
            else cams->finalMode();
        }
        frames(1, 1.0 / 60.0);
        if (frame == c.endFrame - 1) {
            EXPECT_FALSE(at(end)) << "frame " << frame;
        }
        if (frame >= c.endFrame) {
            EXPECT_TRUE(at(end)) << "frame " << frame;
        }
    }
}

using R = Request;
INSTANTIATE_TEST_SUITE_P(
    Table, PassesSideBySide,
    ::testing::Values(
        // The play pass of the first frame ends on frame 19; the final one started on frame 5 ends later.
        SideBySideCase{"FinalTriggerDuringThePlayPass", {{5, R::Final}}, R::Final, 23},
        SideBySideCase{"VoxelThenFinal", {{25, R::Voxel}, {28, R::Final}}, R::Final, 46},
        SideBySideCase{"FinalThenVoxel", {{25, R::Final}, {28, R::Voxel}}, R::Voxel, 46},
        SideBySideCase{"VoxelOnceThenPlay", {{25, R::Voxel}, {29, R::Play}}, R::Play, 47},
        // Asked twice, the voxel pass shares its timer: one copy ends early (frame 35), the other runs a
        // further full course and so outlasts the play pass.
        SideBySideCase{"VoxelTwiceThenPlay", {{25, R::Voxel}, {28, R::Voxel}, {29, R::Play}}, R::Voxel, 54}),
    [](const ::testing::TestParamInfo<SideBySideCase>& info) { return std::string(info.param.name); });

TEST_F(CameraFramings, APausedPassKeepsClosingInButSetsItsFramingOnlyAfterResume) {
    frames(5, 1.0 / 60.0);
    runtime.setTimeScale(0.0f);
    frames(100, 1.0 / 60.0);
    EXPECT_FALSE(at(camManager::kPlay));
    EXPECT_NEAR(vcam->followOffset.y, 4.3f, 0.05f);
    runtime.setTimeScale(1.0f);
    // The timer stood at 0.2: 13 more increments pass 0.7, and the 14th tick sets the framing.
    frames(13, 1.0 / 60.0);
    EXPECT_FALSE(at(camManager::kPlay));
    frames(1, 1.0 / 60.0);
    EXPECT_TRUE(at(camManager::kPlay));
}

TEST_F(CameraFramings, TheRigPlacesTheCameraFromTheFramedOffsets) {
    vcam->damping = engine::Vec3(0.0f);
    camTarget->setPosition({1.0f, 0.0f, 20.0f});
    frames(30, 1.0 / 60.0);
    // Offsets set at the end of one frame move the camera in the next.
    EXPECT_EQ(vcam->position(), engine::Vec3(1.0f, 4.3f, 16.0f));
    const engine::Vec3 look = vcam->rotation() * engine::kForward;
    const engine::Vec3 want = glm::normalize(engine::Vec3(1.0f, 1.5f, 20.0f) - vcam->position());
    EXPECT_NEAR(glm::dot(look, want), 1.0f, 1e-5f);
}

TEST_F(RunnerFixture, AFramingComponentWithoutACameraSaysSoOnceAndCarriesOn) {
    camManager* lone = scene().createObject("CameraManager")->addComponent<camManager>();
    frames(30, 1.0 / 60.0);
    int n = 0;
    for (const auto& line : engine::Log::lines())
        if (line.find("'Vcam'") != std::string::npos) ++n;
    EXPECT_EQ(n, 1);
    lone->finalMode();
    frames(30, 1.0 / 60.0);
    EXPECT_EQ(scene().liveRoutineCount(), 0u);
}

}  // namespace
