/*
 * Sends presses, drags and releases to a ScreenPointer and checks what the sliders and buttons
 * under them do. press() answers at once whether a widget took the press, but the effects wait for
 * apply(), so the tests call it before they look at values or click counts. The fixture lays a
 * draggable bar, a greyed card and a progress bar over a full-screen button, which would count any
 * press that fell through. The last test checks a slider's binding alone, without a pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/ui/ScreenPointer.h"
#include "tests/engine/ui/UiSceneFixture.h"

namespace {

using engine::GameObject;
using engine::ui::Slider;

// What a slider's level data binds to: writes down each call with the slider's value at that time.
class VolumeProbe : public engine::Component {
public:
    // -1 lies outside the slider's range of 0..1, so a call on a probe without a slider stands out
    // in the list.
    void Apply() { applied.push_back(slider ? slider->value() : -1.0f); }
    Slider* slider = nullptr;
    std::vector<float> applied;
};

class ScreenPointerTest : public uitest::UiSceneFixture {
protected:
    // On a 100 x 200 pixel screen one unit is half a pixel; unit (0, 0) is pixel (50, 100).
    void SetUp() override {
        engine::Log::setSink({});
        engine::Log::clear();
        // Registered for each test here and again in the SliderBinding test, so that either can
        // run on its own.
        engine::ComponentRegistry::global().add<VolumeProbe>("VolumeProbe").method("Apply", &VolumeProbe::Apply);
        GameObject& ui = canvas();
        // Created first so that the widgets after it lie on top. Created last, it would take their
        // presses.
        button(widget("Start", ui, {0.0f, 0.0f}, {200.0f, 400.0f}), start);      // the whole screen
        GameObject& card = widget("Card", ui, {0.0f, -150.0f}, {40.0f, 40.0f});  // pixels 40..60 x 165..185
        button(card, bought).interactable = false;
        // A bar of 100 units, pixels 25..75 across, 95..105 down.
        GameObject& bar = widget("Volume", ui, {0.0f, 0.0f}, {100.0f, 20.0f});
        volume = bar.addComponent<Slider>();
        // Set silently and before anything listens, so `heard` and the probe's list start out
        // empty.
        volume->setValueWithoutNotify(1.0f);
        volume->addListener([this](float v) { heard.push_back(v); });
        probe = scene().createObject("Sound")->addComponent<VolumeProbe>();
        probe->slider = volume;
        volume->target = probe;
        volume->onValueChanged = "Apply";
        GameObject& progress = widget("Progress", ui, {0.0f, 150.0f}, {100.0f, 20.0f});  // pixels 25..75 x 20..30
        shown = progress.addComponent<Slider>();
        shown->interactable = false;
        shown->setValueWithoutNotify(0.5f);
    }
    bool press(glm::vec2 pixel) { return pointer.press(scene(), {100.0f, 200.0f}, pixel); }

    engine::ui::ScreenPointer pointer;
    Slider* volume = nullptr;
    Slider* shown = nullptr;
    VolumeProbe* probe = nullptr;
    std::vector<float> heard;
    int start = 0, bought = 0;
};

TEST_F(ScreenPointerTest, ABarFollowsThePressAndDragAlongItAndCallsWhatItIsBoundTo) {
    ASSERT_TRUE(press({50.0f, 100.0f}));
    EXPECT_TRUE(pointer.holding());
    EXPECT_EQ(volume->value(), 1.0f) << "nothing acts before apply()";
    pointer.apply();
    EXPECT_FLOAT_EQ(volume->value(), 0.5f) << "the middle of the bar";
    // (37.5 - 25) / 50 = 0.25 of the bar's width.
    pointer.drag({37.5f, 160.0f});  // a quarter along; off the bar up or down still drags it
    pointer.drag({0.0f, 100.0f});   // beyond the left end
    // The release moves the bar too: (30 - 25) / 50 = 0.1, the final value below.
    pointer.release({30.0f, 100.0f});
    EXPECT_FALSE(pointer.holding());
    pointer.apply();
    EXPECT_FLOAT_EQ(volume->value(), 0.1f);
    // One change each for the press, the two drags and the release: 0.5, 0.25, 0 and 0.1.
    // Positions between two apply() calls are all played in order, not merged into the last one.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_FLOAT_EQ(heard[1], 0.25f);
    EXPECT_EQ(heard[2], 0.0f);
    EXPECT_EQ(probe->applied.size(), heard.size()) << "the bound operation runs on every change";
    EXPECT_FLOAT_EQ(probe->applied[1], 0.25f) << "after the value and the code's listeners";
    EXPECT_EQ(start, 0) << "the bar took the press: the button under it was not pressed";

    // The right end would give 1.0 if the bar were still held.
    pointer.drag({75.0f, 100.0f});  // released: no more dragging
    pointer.apply();
    EXPECT_FLOAT_EQ(volume->value(), 0.1f);
}

TEST_F(ScreenPointerTest, AWidgetThatIsNotInteractableTakesThePressAndDoesNothing) {
    EXPECT_TRUE(press({50.0f, 175.0f}));  // the greyed card over the full-screen button
    pointer.release({50.0f, 175.0f});
    // A bar that took input would go to 0.3 at x = 40 and to 0.9 at x = 70, so the 0.5 below shows
    // that neither had an effect.
    EXPECT_TRUE(press({40.0f, 25.0f}));  // the progress bar
    pointer.drag({70.0f, 25.0f});
    pointer.release({70.0f, 25.0f});
    pointer.apply();
    EXPECT_EQ(bought + start, 0);
    EXPECT_EQ(shown->value(), 0.5f);

    EXPECT_TRUE(press({10.0f, 60.0f}));  // the full-screen button itself
    pointer.release({10.0f, 60.0f});
    pointer.apply();
    EXPECT_EQ(start, 1);
    scene().findByPath("UI/Card")->getComponent<engine::ui::Button>()->interactable = true;
    // No release comes before apply() here: a button clicks on the press alone.
    EXPECT_TRUE(press({50.0f, 175.0f}));
    pointer.apply();
    EXPECT_EQ(bought, 1) << "once interactable the card clicks";
}

TEST_F(ScreenPointerTest, APressBesideEveryWidgetIsNotTakenAndAGoneWidgetIsSkipped) {
    // Start covers the whole screen, so it has to go before any spot on the screen is free of
    // widgets.
    scene().findByPath("UI/Start")->SetActive(false);
    EXPECT_FALSE(press({10.0f, 60.0f}));
    EXPECT_FALSE(pointer.holding());

    ASSERT_TRUE(press({50.0f, 100.0f}));
    // The press has already been taken, so apply() has to notice that the bar is now inactive.
    // Otherwise the value would become 0.5.
    scene().findByPath("UI/Volume")->SetActive(false);  // hidden before the next frame
    pointer.apply();
    EXPECT_EQ(volume->value(), 1.0f);
    EXPECT_TRUE(heard.empty());
}

TEST(SliderBinding, ABindingToAnOperationTheTargetLacksIsAProblemOfTheLevelData) {
    engine::Log::setSink({});
    engine::ComponentRegistry::global().add<VolumeProbe>("VolumeProbe").method("Apply", &VolumeProbe::Apply);
    VolumeProbe probe;
    Slider s;
    EXPECT_TRUE(Slider::validate(s).empty()) << "no binding is fine";
    s.target = &probe;
    s.onValueChanged = "Louder";
    // Each problem is a pair of the field's name and a message.
    const auto problems = Slider::validate(s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].first, "onValueChanged");
    EXPECT_EQ(problems[0].second, "VolumeProbe has no operation \"Louder\"; it has \"Apply\"");
    // A missing target is a problem only while an operation is named; with both unset the first
    // check found none.
    s.target = nullptr;
    EXPECT_EQ(Slider::validate(s).at(0).second, "not set; a change of its value would call \"Louder\" on nothing");
}

}  // namespace
