/*
 * Feeds hook strengths to InGameUI::setPercent and checks what the tier bar shows: the slider's
 * fill, the two icons and the bar's pop. A shared fixture builds a small canvas with the widgets
 * and the thresholds 20, 30 and 40, and runs one frame before a test starts. The band test runs a
 * table of strengths on it, while the single tests look at repeated calls, a falling strength and
 * the tiny step above a threshold. The last test leaves setPercent aside and runs the component
 * checks over the same scene after spoiling its data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Widgets.h"
#include "game/GameRegistry.h"
#include "game/ui/InGameUI.h"
#include "tests/engine/core/CoreFixture.h"

namespace {

class HookTierBarTest : public enginetest::CoreFixture {
protected:
    // Runs once for each suite, and HookTierBandTest inherits it, so the registrations are
    // repeated within one process and must allow that.
    static void SetUpTestSuite() {
        engine::registerAnimComponents();
        engine::ui::registerUiComponents();
        registerGameComponents();
    }

    HookTierBarTest() {
        engine::GameObject* canvas = scene().createObject("Canvas");
        engine::GameObject* bar = scene().createObject("Bar", canvas);
        barAnimator = bar->addComponent<engine::Animator>();
        engine::ui::Slider* slider = bar->addComponent<engine::ui::Slider>();
        // Attached before the first frame, so a change of the bar made there would be counted too.
        slider->addListener([this](float) { ++barChanges; });
        ui = canvas->addComponent<InGameUI>();
        ui->slider = slider;
        ui->hook1Image = scene().createObject("Hook1", canvas)->addComponent<engine::ui::Image>();
        ui->hook2Image = scene().createObject("Hook2", canvas)->addComponent<engine::ui::Image>();
        ui->hook1Sprite = "hook1";
        ui->hook2Sprite = "hook2";
        ui->hook2Dark = "hook2dark";
        ui->hook3Sprite = "hook3";
        ui->hook3Dark = "hook3dark";
        // With the fixed lower limit of 12 these give tiers that span 8, 10 and 10 units of
        // strength.
        ui->Hook2 = 20.0f;
        ui->Hook3 = 30.0f;
        ui->Hook4 = 40.0f;
        frames(1);
    }

    InGameUI* ui = nullptr;
    engine::Animator* barAnimator = nullptr;
    int barChanges = 0;
};

struct BandCase {
    const char* name;
    float strength;
    // The fill within the strength's own tier. Strength 16 lies in the tier from 12 to 20, so it
    // is (16 - 12) / (20 - 12) = 0.5.
    float bar;
    // Expected on hook1Image, the tier reached; dark is expected on hook2Image, the tier to come.
    // The top tier has no next one and shows its own dark icon.
    const char* bright;
    const char* dark;
};
// Lets the test framework print a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& o, const BandCase& c) { return o << c.name; }

class HookTierBandTest : public HookTierBarTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(HookTierBandTest, DrawsTheBandsBarAndIcons) {
    const BandCase& c = GetParam();
    ui->setPercent(c.strength);
    // The tolerance matters for the case just above Hook3: the next float after 30 is about
    // 0.0000019 higher, which fills a tier of 10 units by about 0.0000002 and passes as 0.
    EXPECT_NEAR(ui->slider->value(), c.bar, 1e-6f);
    EXPECT_EQ(ui->hook1Image->sprite, c.bright);
    EXPECT_EQ(ui->hook2Image->sprite, c.dark);
}

// Thresholds 12 | Hook2 20 | Hook3 30 | Hook4 40.
INSTANTIATE_TEST_SUITE_P(Bands, HookTierBandTest,
                         ::testing::Values(BandCase{"ThrowerDefaults", 16.0f, 0.5f, "hook1", "hook2dark"},
                                           BandCase{"BelowTwelveIsEmpty", 10.0f, 0.0f, "hook1", "hook2dark"},
                                           BandCase{"AtHook2IsAFullTierOne", 20.0f, 1.0f, "hook1", "hook2dark"},
                                           BandCase{"TierTwo", 25.0f, 0.5f, "hook2", "hook3dark"},
                                           BandCase{"AtHook3IsAFullTierTwo", 30.0f, 1.0f, "hook2", "hook3dark"},
                                           BandCase{"JustAboveHook3IsAnEmptyTierThree", std::nextafter(30.0f, 31.0f),
                                                    0.0f, "hook3", "hook3dark"},
                                           BandCase{"TierThree", 35.0f, 0.5f, "hook3", "hook3dark"},
                                           BandCase{"AboveHook4IsFull", 55.0f, 1.0f, "hook3", "hook3dark"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the side the threshold belongs to: 30 itself still fills tier two, and the very next float
// already opens tier three with a fill that is tiny but above zero.
TEST_F(HookTierBarTest, JustAboveHook3TheBarIsAlmostButNotQuiteEmpty) {
    ui->setPercent(std::nextafter(30.0f, 31.0f));
    EXPECT_GT(ui->slider->value(), 0.0f);
    EXPECT_LT(ui->slider->value(), 1e-5f);
}

TEST_F(HookTierBarTest, EveryCallPopsTheBarAlsoWhenNothingChanges) {
    ui->setPercent(16.0f);
    ui->setPercent(16.0f);
    ui->setPercent(16.0f);
    // The pop is triggered per call, while the slider reports only the first call, as the later
    // ones set the value it already has.
    EXPECT_EQ(barAnimator->triggerCount("pop"), 3);
    EXPECT_EQ(barChanges, 1) << "the bar itself changed once";
}

TEST_F(HookTierBarTest, TheBarGoesDownAsReadilyAsUp) {
    ui->setPercent(35.0f);
    ui->setPercent(16.0f);
    EXPECT_FLOAT_EQ(ui->slider->value(), 0.5f);
    // Strengths 35 and 16 both fill their tier by half, so the icons are what shows that the bar
    // came down from tier three to tier one.
    EXPECT_EQ(ui->hook1Image->sprite, "hook1");
    EXPECT_EQ(ui->hook2Image->sprite, "hook2dark");
}

// What the checks find in the tier bar's data (the interface here has no screens, shop or settings).
std::vector<std::string> problems(const engine::Scene& s) {
    // A broken threshold order is reported under "Hook2" whichever threshold is wrong, so this one
    // name covers all three.
    static const std::vector<std::string> barFields = {"slider", "hook1Image", "hook2Image", "Hook2"};
    std::vector<std::string> out;
    for (const auto& p : engine::ComponentRegistry::global().validate(s))
        if (std::find(barFields.begin(), barFields.end(), p.field) != barFields.end())
            out.push_back(engine::describe(p));
    return out;
}

TEST_F(HookTierBarTest, LevelDataMustKeepTheThresholdsInOrderAndSetTheWidgets) {
    // The baseline: the fixture's own data gives no complaint, so those below come from the two
    // edits.
    EXPECT_EQ(problems(scene()), std::vector<std::string>{});
    // Equal to Hook3, which shows that the order must be strict.
    ui->Hook4 = 30.0f;
    ui->hook2Image = nullptr;
    EXPECT_EQ(problems(scene()),
              (std::vector<std::string>{
                  "object \"Canvas\", component InGameUI, field \"hook2Image\": not set",
                  "object \"Canvas\", component InGameUI, field \"Hook2\": the tier thresholds must keep 12 < Hook2 < "
                  "Hook3 < Hook4; found Hook2 20, Hook3 30, Hook4 30"}));
}

}  // namespace
