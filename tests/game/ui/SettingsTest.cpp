// The settings panel (volume slider and sound icon, haptic and notification toggles) and the canvas
// scaling by the screen's proportions.
#include <ostream>
#include <string>

#include "UiFixture.h"
#include "game/state/SaveLoadManager.h"

namespace uitest {
namespace {

// Checks how the settings panel is filled from saved values at start and how its controls then
// write back to the store, the haptics and the artwork. Values that the start-up reads, such as
// the saved volume, the haptic state and the screen size, have to be in place before start(). The
// two toggle helpers compare sprites and handle position together, since a toggle is right only
// when all three agree. The canvas tests share the fixture but look only at the reference
// resolution.
class SettingsTest : public UiFixture {
protected:
    // The handle moves between x = 45 for on and x = -45 for off, with y fixed at -5.4. EXPECT is
    // used so that one wrong part does not hide the others.
    void expectHapticToggle(bool on) {
        EXPECT_EQ(it.ui->hapticFillImage->sprite, on ? "fillOn" : "fillOff");
        EXPECT_EQ(it.ui->hapticHandleImage->sprite, on ? "handleOn" : "handleOff");
        EXPECT_EQ(handle(it.ui->hapticHandleImage), on ? glm::vec2(45.0f, -5.4f) : glm::vec2(-45.0f, -5.4f));
    }
    void expectNotificationToggle(bool on) {
        EXPECT_EQ(it.ui->notificationFillImage->sprite, on ? "fillOn" : "fillOff");
        EXPECT_EQ(it.ui->notificationHandleImage->sprite, on ? "handleOn" : "handleOff");
        EXPECT_EQ(handle(it.ui->notificationHandleImage), on ? glm::vec2(45.0f, -5.4f) : glm::vec2(-45.0f, -5.4f));
    }
    static glm::vec2 handle(engine::ui::Image* image) {
        return image->gameObject().getComponent<engine::ui::RectTransform>()->anchoredPosition;
    }
};

// Haptics are switched off beforehand, so finding them on proves that start() enabled them. The
// slider already stands at full, so setting it to the default volume is no change, and the handler
// neither saves a key nor asks for a pulse.
TEST_F(SettingsTest, WithNothingSavedHapticsAreOnAndTheSliderIsFull) {
    haptics.setEnabled(false);
    start();
    EXPECT_TRUE(inspect().hapticIsOn());
    EXPECT_TRUE(haptics.isEnabled());
    EXPECT_EQ(it.ui->volumeSlider->value(), 1.0f);
    EXPECT_EQ(it.ui->soundIcon->sprite, "soundOn");
    expectHapticToggle(true);
    EXPECT_FALSE(store.hasKey("soundVolume")) << "the slider already held the saved volume";
    EXPECT_EQ(selections(), 0);
}

struct VolumeCase {
    const char* name;
    float saved;
    const char* icon;
};
std::ostream& operator<<(std::ostream& o, const VolumeCase& c) { return o << c.name; }

// Gives the volume tests the same fixture and adds the parameter, so each case begins with a fresh
// panel.
class SavedVolumeTest : public SettingsTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SavedVolumeTest, TheSoundIconIsMutedBelowFiveHundredths) {
    ASSERT_TRUE(store.setFloat("soundVolume", GetParam().saved));
    start();
    EXPECT_EQ(it.ui->volumeSlider->value(), GetParam().saved);
    EXPECT_EQ(it.ui->soundIcon->sprite, GetParam().icon);
}

// The cases 0.04 and 0.05 sit on either side of the limit, and the limit itself counts as audible.
INSTANTIATE_TEST_SUITE_P(Volumes, SavedVolumeTest,
                         ::testing::Values(VolumeCase{"Silent", 0.0f, "soundOff"},
                                           VolumeCase{"JustBelow", 0.04f, "soundOff"},
                                           VolumeCase{"AtTheEdge", 0.05f, "soundOn"},
                                           VolumeCase{"Half", 0.5f, "soundOn"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order inside start() is what counts. Moving the slider from 0.3 to the saved 0.6 fires the
// handler, which saves 0.6 again and gives one pulse, and only then is the saved "off" applied.
// With the flag applied first, the pulse count would differ.
TEST_F(SettingsTest, ASliderThatDiffersFromTheSavedVolumeRunsTheVolumeHandlerOnceBeforeTheHapticFlagIsSet) {
    ASSERT_TRUE(store.setInt("hapticState", 0));
    ASSERT_TRUE(store.setFloat("soundVolume", 0.6f));
    Options o;
    o.sliderValue = 0.3f;
    start(o);
    EXPECT_EQ(store.getFloat("soundVolume"), 0.6f) << "the same volume saved again";
    EXPECT_EQ(selections(), 1) << "asked for while the haptics were still on";
    EXPECT_FALSE(haptics.isEnabled());
    expectHapticToggle(false);
}

TEST_F(SettingsTest, TheSliderListenerSavesEveryChangeAndRedrawsTheIcon) {
    start();
    it.ui->volumeSlider->setValue(0.02f);
    EXPECT_EQ(SaveLoadManager::getSoundVolume(), 0.02f);
    EXPECT_EQ(it.ui->soundIcon->sprite, "soundOff");
    EXPECT_EQ(selections(), 1);
    it.ui->volumeSlider->setValue(0.02f);
    EXPECT_EQ(selections(), 1) << "no change, no call";
    // 7 is clamped to 1, which still differs from 0.02, so the handler runs a second time and
    // saves the clamped value.
    it.ui->volumeSlider->setValue(7.0f);
    EXPECT_EQ(SaveLoadManager::getSoundVolume(), 1.0f) << "the slider clamps to its range";
    EXPECT_EQ(it.ui->soundIcon->sprite, "soundOn");
    EXPECT_EQ(selections(), 2);
}

TEST_F(SettingsTest, TheSliderListenerEndsWithTheInterface) {
    start();
    // The slider pointer is copied first, because it is reached through the interface object that
    // is about to be destroyed.
    engine::ui::Slider* volume = it.ui->volumeSlider;
    scene().destroy(it.ui);
    frames(1);
    // 0.3 differs from the full slider, so a listener that was still attached would save it and
    // create the key.
    volume->setValue(0.3f);
    EXPECT_FALSE(store.hasKey("soundVolume"));
}

// Two presses must bring back the saved value, the haptics flag and the artwork together. The
// press that switches off adds a click but no pulse; the one that switches on adds both.
TEST_F(SettingsTest, TheHapticTogglePressedTwiceRestoresSettingArtworkAndFlag) {
    start();
    it.ui->ToggleHaptic();
    EXPECT_FALSE(inspect().hapticIsOn());
    EXPECT_EQ(store.getInt("hapticState"), 0);
    EXPECT_FALSE(haptics.isEnabled());
    expectHapticToggle(false);
    EXPECT_EQ(selections(), 0) << "switching haptics off gives no pulse";
    EXPECT_EQ(clicks(), 1);

    it.ui->ToggleHaptic();
    EXPECT_TRUE(inspect().hapticIsOn());
    EXPECT_EQ(store.getInt("hapticState"), 1);
    EXPECT_TRUE(haptics.isEnabled());
    expectHapticToggle(true);
    EXPECT_EQ(selections(), 1);
    EXPECT_EQ(clicks(), 2) << "the click sounds each time";
}

// The panel shows on while the store holds 2, which reads as off. A toggle based on the shown
// state would switch off; this one switches on and writes 1.
TEST_F(SettingsTest, TheHapticToggleReadsTheSavedStateNotTheShownOne) {
    start();
    ASSERT_TRUE(store.setInt("hapticState", 2));  // reads as off
    it.ui->ToggleHaptic();
    EXPECT_TRUE(inspect().hapticIsOn());
    EXPECT_EQ(store.getInt("hapticState"), 1);
}

// Repeated presses matter here: a toggle that alternated would fail on the second one. The shown
// state changes only after the haptic setting does, and the presses themselves save nothing.
TEST_F(SettingsTest, TheNotificationToggleShowsTheHapticSettingHoweverOftenItIsPressed) {
    ASSERT_TRUE(store.setInt("hapticState", 0));
    start();
    EXPECT_EQ(it.ui->notificationFillImage->sprite, "") << "the level data's artwork until the first press";
    for (int i = 0; i < 3; ++i) {
        it.ui->ToggleNotification();
        expectNotificationToggle(false);
    }
    it.ui->ToggleHaptic();
    for (int i = 0; i < 2; ++i) {
        it.ui->ToggleNotification();
        expectNotificationToggle(true);
    }
    EXPECT_FALSE(store.hasKey("notification"));
    EXPECT_EQ(store.allEntries().size(), 1u) << "only the haptic setting was saved";
}

struct ScreenCase {
    const char* name;
    int32_t width;
    int32_t height;
    glm::vec2 reference;
};
std::ostream& operator<<(std::ostream& o, const ScreenCase& c) { return o << c.name; }

class CanvasScalingTest : public SettingsTest, public ::testing::WithParamInterface<ScreenCase> {};

// The screen size has to be set before start(), which is when the reference resolution is chosen.
TEST_P(CanvasScalingTest, TheReferenceResolutionFollowsTheScreensProportions) {
    runtime.screenWidth = GetParam().width;
    runtime.screenHeight = GetParam().height;
    start();
    EXPECT_EQ(it.scaler->referenceResolution, GetParam().reference);
}

// The ratio is height over width: 2048 / 1536 is 1.33 and gives 4100, 1920 / 1080 is 1.78 and
// gives 3000, 2340 / 1080 is 2.17 and gives 2560. The exact cases show that 1.6 and 1.95 belong to
// the taller group. Landscape, at 0.56, falls in with the tablets. Case names use an underscore
// for the decimal point because test names allow no dot.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScalingTest,
                         ::testing::Values(ScreenCase{"Tablet1536x2048", 1536, 2048, {4100.0f, 1440.0f}},
                                           ScreenCase{"Phone1080x1920", 1080, 1920, {3000.0f, 1440.0f}},
                                           ScreenCase{"Tall1080x2340", 1080, 2340, {2560.0f, 1440.0f}},
                                           ScreenCase{"Exactly1_6", 1000, 1600, {3000.0f, 1440.0f}},
                                           ScreenCase{"Exactly1_95", 1000, 1950, {2560.0f, 1440.0f}},
                                           ScreenCase{"Landscape", 1920, 1080, {4100.0f, 1440.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace uitest
