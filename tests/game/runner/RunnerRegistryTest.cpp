/*
 * Checks what the component registry knows about the runner and the camera framing component, and
 * what its validation reports for a scene with missing references. The game components are
 * registered once for the suite, and the tests then query the global registry against the
 * fixture's scene without running a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RunnerFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "game/GameRegistry.h"

namespace {

using runnertest::RunnerFixture;

class RunnerRegistry : public RunnerFixture {
protected:
    // Runs once before the first test of the suite, since the registry is shared by the whole
    // process and not rebuilt per test.
    static void SetUpTestSuite() { registerGameComponents(); }
    std::vector<std::string> problems() {
        std::vector<std::string> out;
        for (const auto& p : engine::ComponentRegistry::global().validate(runtime.scene()))
            out.push_back(engine::describe(p));
        return out;
    }
    // Matches part of a line, so the tests depend neither on the full wording nor on the order of
    // the reports.
    static bool mentions(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

TEST_F(RunnerRegistry, ALevelNamesTheModesAndNeedsTheFinalObject) {
    const auto& registry = engine::ComponentRegistry::global();
    const auto* runner = registry.find("PlayerMovement");
    ASSERT_NE(runner, nullptr);
    EXPECT_TRUE(runner->isSingleton());
    EXPECT_EQ(runner->requiredTags(), std::vector<std::string>{"final"});
    for (const char* f : {"speed", "swerveRange", "swerveSpeed", "camTarget", "mode"})
        EXPECT_NE(runner->field(f), nullptr) << f;
    // Fields are written out as text, so the enum appears by name: value 2 gives "midMode".
    EXPECT_EQ(runner->field("mode")->write(*movement), "playMode");
    movement->mode = static_cast<PlayerMovement::Mode>(2);
    EXPECT_EQ(runner->field("mode")->write(*movement), "midMode");

    const auto* cam = registry.find("camManager");
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->isSingleton());
    for (const char* m : {"PlayMode", "VoxelMode", "finalMode"}) EXPECT_TRUE(cam->hasMethod(m)) << m;
}

TEST_F(RunnerRegistry, MissingCameraReferencesAreReportedBeforeTheLevelStarts) {
    addCamera();
    // An empty report for the complete level shows that the problems found below come from the two
    // references cleared next.
    EXPECT_TRUE(problems().empty());
    movement->camTarget = nullptr;
    cams->Vcam = nullptr;
    const auto found = problems();
    EXPECT_TRUE(mentions(found, "object \"Runner\", component PlayerMovement, field \"camTarget\"")) << found.size();
    EXPECT_TRUE(mentions(found, "object \"CameraManager\", component camManager, field \"Vcam\"")) << found.size();
}

}  // namespace
