/*
 * Tests the slider by itself, with no canvas or scene: how it clamps values, which settings reach
 * its listeners, and what happens when a listener adds another one during a call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/ui/Widgets.h"

namespace {

struct SetCase {
    float set;
    float expected;  // value afterwards
    bool heard;      // whether the listener was called
};

TEST(SliderTest, ClampsToItsRangeAndTellsListenersOfEveryChangeOnly) {
    engine::ui::Slider s;  // range 0..1, value 0
    std::vector<float> heard;
    s.addListener([&](float v) { heard.push_back(v); });
    // The rows share one slider, so their order matters. 5 leaves the value at 1, which is why 2,
    // clamped to 1, is silent; -3 brings it back to 0, so -infinity changes nothing. NaN differs
    // from every number, so a plain test for a changed value would not stop it.
    const std::vector<SetCase> cases = {
        {0.0f, 0.0f, false},                               // equal to the current value
        {0.25f, 0.25f, true},                              // code sets it: still a change
        {0.25f, 0.25f, false},        {5.0f, 1.0f, true},  // clamped to the top
        {2.0f, 1.0f, false},                               // clamps to the value it already has
        {-3.0f, 0.0f, true},          {-std::numeric_limits<float>::infinity(), 0.0f, false},
        {std::nanf(""), 0.0f, false},  // ignored
        {1.0f, 1.0f, true},
    };
    for (const auto& c : cases) {
        const size_t before = heard.size();
        s.setValue(c.set);
        EXPECT_EQ(s.value(), c.expected) << c.set;
        // ASSERT, because back() on an empty list is undefined.
        ASSERT_EQ(heard.size(), before + (c.heard ? 1u : 0u)) << c.set;
        if (c.heard) {
            EXPECT_EQ(heard.back(), c.expected) << "the listener hears the clamped value";
        }
    }
}

TEST(SliderTest, ACustomRangeClampsAndTheSilentSetterTellsNobody) {
    engine::ui::Slider s;
    s.minValue = 0.2f;
    s.maxValue = 0.8f;
    int calls = 0;
    s.addListener([&](float) { ++calls; });
    s.addListener([&](float) { ++calls; });
    // 0 is also the starting value, but clamping to the new minimum of 0.2 makes it a change.
    s.setValue(0.0f);
    EXPECT_EQ(s.value(), 0.2f);
    EXPECT_EQ(calls, 2) << "every listener";
    s.setValueWithoutNotify(1.0f);
    EXPECT_EQ(s.value(), 0.8f);
    EXPECT_EQ(calls, 2);
    s.removeAllListeners();
    s.setValue(0.5f);
    EXPECT_EQ(calls, 2);
}

TEST(SliderTest, AListenerThatAddsAListenerDoesNotBreakTheCall) {
    engine::ui::Slider s;
    int late = 0;
    // The list grows while it is being called. The second change adds another late listener, which
    // is not called yet either, so `late` ends at 1 and not 2.
    s.addListener([&](float) { s.addListener([&](float) { ++late; }); });
    s.setValue(0.5f);
    EXPECT_EQ(late, 0) << "added during the call, heard from the next change on";
    s.setValue(0.6f);
    EXPECT_EQ(late, 1);
}

}  // namespace
