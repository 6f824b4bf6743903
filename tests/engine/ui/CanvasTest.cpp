#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "tests/engine/ui/UiSceneFixture.h"

namespace {

using engine::GameObject;
using engine::ScreenDrawList;
using engine::ScreenShape;
using engine::ui::Button;
using engine::ui::CanvasScaler;
using engine::ui::RectTransform;

struct ScaleCase {
    glm::vec2 reference;
    float match;
    glm::vec2 screen;
    float expected;
};

TEST(CanvasScaleTest, BlendsTheWidthAndHeightFitsInLogSpace) {
    const std::vector<ScaleCase> cases = {
        {{3000.0f, 1440.0f}, 1.0f, {1080.0f, 1920.0f}, 1920.0f / 1440.0f},
        {{3000.0f, 1440.0f}, 0.0f, {1080.0f, 1920.0f}, 1080.0f / 3000.0f},
        {{3000.0f, 1440.0f}, 0.5f, {1080.0f, 1920.0f}, 0.6928203f},  // sqrt(1.3333 x 0.36)
        {{100.0f, 100.0f}, 2.0f, {50.0f, 400.0f}, 4.0f},             // match is held to 0..1
        {{0.0f, 1440.0f}, 1.0f, {1080.0f, 1920.0f}, 1.0f},           // no reference: unscaled
        {{3000.0f, 1440.0f}, 1.0f, {0.0f, 0.0f}, 1.0f},              // minimised window
    };
    for (const ScaleCase& c : cases) {
        CanvasScaler s;
        s.referenceResolution = c.reference;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(engine::ui::canvasScaleFactor(s, c.screen), c.expected, 1e-5f)
            << c.reference.x << "x" << c.reference.y << " match " << c.match;
    }
}

class CanvasHitTest : public uitest::UiSceneFixture {
protected:
    // On a 100 x 200 pixel screen one unit is half a pixel; unit (0, 0) is pixel (50, 100).
    void SetUp() override {
        GameObject& ui = canvas();
        button(widget("Back", ui, {0.0f, 0.0f}, {200.0f, 400.0f}), back);
        button(widget("A", ui, {50.0f, 100.0f}, {40.0f, 40.0f}), a);                   // pixels 65..85 x 40..60
        button(widget("Top", ui, {50.0f, 100.0f}, {20.0f, 20.0f}), top);               // pixels 70..80 x 45..55
        GameObject& hidden = widget("Hidden", ui, {-50.0f, -100.0f}, {40.0f, 40.0f});  // pixel (25, 150)
        button(hidden, hiddenPresses);
        hidden.SetActive(false);
        button(widget("Off", ui, {-50.0f, 100.0f}, {40.0f, 40.0f}), off).interactable = false;         // (25, 50)
        button(widget("Disabled", ui, {50.0f, -100.0f}, {40.0f, 40.0f}), disabled).setEnabled(false);  // (75, 150)
        // A child inside its parent's rectangle, placed relative to the parent.
        GameObject& panel = widget("Panel", ui, {-50.0f, -300.0f}, {80.0f, 80.0f});  // off the bottom edge
        button(widget("Inner", panel, {0.0f, 300.0f}, {20.0f, 20.0f}), inner);       // units (-50, 0): pixel (25, 100)
    }
    // Presses `pixel` like the window does: the topmost widget under it takes the press, and a button
    // is clicked if it is interactable.
    std::string press(glm::vec2 pixel, glm::vec2 screen = {100.0f, 200.0f}) {
        const engine::ui::WidgetHit hit = engine::ui::widgetAt(scene(), screen, pixel);
        if (!hit.button) return "";
        EXPECT_EQ(hit.button->click(), hit.button->interactable);
        return hit.button->gameObject().name();
    }
    int back = 0, a = 0, top = 0, hiddenPresses = 0, off = 0, disabled = 0, inner = 0;
};

TEST_F(CanvasHitTest, ThePressGoesToTheTopmostButtonUnderItInteractableOrNot) {
    struct Case {
        glm::vec2 pixel;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{75.0f, 50.0f}, "Top"},    // A and Top overlap; Top comes later, so it is drawn on top
        {{83.0f, 50.0f}, "A"},      // inside A, outside Top
        {{25.0f, 150.0f}, "Back"},  // the inactive button is skipped, also by its children
        {{25.0f, 50.0f}, "Off"},    // not interactable: it takes the press and does nothing
        {{75.0f, 150.0f}, "Back"},  // its Button component is switched off
        {{99.0f, 199.0f}, "Back"},  // the screen's corner is inside the full-screen button
        {{120.0f, 100.0f}, ""},     // beside the screen: nothing there
    };
    for (const Case& c : cases) EXPECT_EQ(press(c.pixel), c.expected) << c.pixel.x << "," << c.pixel.y;
    EXPECT_EQ(top, 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(back, 3) << "the press on Off never falls through to the button beneath";
    EXPECT_EQ(hiddenPresses + off + disabled, 0);
}

TEST_F(CanvasHitTest, ChildRectanglesSitRelativeToTheirParent) {
    // Panel, off the screen's bottom, holds Inner 300 units up, back on the screen.
    EXPECT_EQ(press({25.0f, 100.0f}), "Inner");
    EXPECT_EQ(press({25.0f, 106.0f}), "Back") << "Inner is 10 pixels tall";
    EXPECT_EQ(inner, 1);
}

TEST_F(CanvasHitTest, AScaledCanvasMovesAndSizesTheButtons) {
    // On 200 x 400 pixels one unit is one pixel: A spans pixels 130..170 x 80..120, Top 140..160 x 90..110.
    const glm::vec2 big{200.0f, 400.0f};
    EXPECT_EQ(press({135.0f, 85.0f}, big), "A");
    EXPECT_EQ(press({150.0f, 100.0f}, big), "Top");
    EXPECT_EQ(press({75.0f, 50.0f}, big), "Back") << "A's place on the small screen is empty on the big one";
    // Scaling the object (an animated pop) grows its rectangle.
    scene().findByPath("UI/Top")->setLocalScale({2.0f, 2.0f, 1.0f});
    EXPECT_EQ(press({135.0f, 85.0f}, big), "Top");
}

TEST_F(CanvasHitTest, AButtonOfAnInactiveCanvasCannotBePressed) {
    scene().findByPath("UI")->SetActive(false);
    EXPECT_EQ(press({75.0f, 50.0f}), "");
    EXPECT_EQ(top, 0);
}

TEST_F(CanvasHitTest, AnAnchoredPositionSetByCodeMovesTheObjectAndAMoveOfTheObjectMovesTheRectangle) {
    GameObject& a = *scene().findByPath("UI/A");
    auto* rect = a.getComponent<RectTransform>();
    rect->anchoredPosition = {-50.0f, -100.0f};  // pixel (25, 150), over the inactive Hidden
    EXPECT_EQ(press({25.0f, 150.0f}), "A");
    EXPECT_EQ(a.localPosition(), glm::vec3(-50.0f, -100.0f, 0.0f));

    a.setLocalPosition({50.0f, -100.0f, 0.0f});  // pixel (75, 150)
    EXPECT_EQ(press({75.0f, 150.0f}), "A");
    EXPECT_EQ(rect->anchoredPosition, glm::vec2(50.0f, -100.0f)) << "follows the object once laid out";

    // A move of the canvas leaves a pending anchored position alone.
    rect->anchoredPosition = {50.0f, 100.0f};
    scene().findByPath("UI")->setLocalPosition({0.0f, 0.0f, 5.0f});
    EXPECT_EQ(rect->anchoredPosition, glm::vec2(50.0f, 100.0f));
    EXPECT_EQ(press({83.0f, 50.0f}), "A");
}

class CanvasDrawListTest : public uitest::UiSceneFixture {};

TEST_F(CanvasDrawListTest, ListsWidgetsInTreeOrderWithDimmedButtonsAndSliderFill) {
    GameObject& ui = canvas();
    GameObject& panel = widget("Panel", ui, {0.0f, 0.0f}, {100.0f, 100.0f});
    image(panel, {1.0f, 0.0f, 0.0f, 1.0f});
    GameObject& off = widget("Off", panel, {40.0f, 0.0f}, {20.0f, 20.0f});
    image(off, {1.0f, 1.0f, 1.0f, 1.0f}, "coin");
    int presses = 0;
    button(off, presses).interactable = false;
    GameObject& bar = widget("Bar", ui, {0.0f, -100.0f}, {100.0f, 10.0f});
    bar.addComponent<engine::ui::Slider>()->setValue(0.25f);
    bar.addComponent<engine::ui::Text>()->text = "12";
    GameObject& gone = widget("Gone", ui, {0.0f, 0.0f}, {10.0f, 10.0f});
    image(gone, glm::vec4(1.0f)).setEnabled(false);

    ScreenDrawList list;
    engine::ui::collectScreen(scene(), {100.0f, 200.0f}, list);
    ASSERT_EQ(list.items.size(), 5u);
    const auto& p = list.items[0];
    EXPECT_EQ(p.shape, ScreenShape::Rect);
    EXPECT_EQ(p.centre, glm::vec2(50.0f, 100.0f));
    EXPECT_EQ(p.size, glm::vec2(50.0f, 50.0f));
    EXPECT_EQ(p.color, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    const auto& coin = list.items[1];
    EXPECT_EQ(coin.shape, ScreenShape::Rect) << "a sprite that the scene lacks shows as a plain rectangle";
    EXPECT_EQ(coin.centre, glm::vec2(70.0f, 100.0f));
    EXPECT_EQ(coin.color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)) << "not interactable: dimmed";
    const auto& track = list.items[2];
    const auto& fill = list.items[3];
    EXPECT_EQ(track.size, glm::vec2(50.0f, 5.0f));
    EXPECT_EQ(fill.size, glm::vec2(12.5f, 5.0f)) << "a quarter of the bar";
    EXPECT_EQ(fill.centre, glm::vec2(25.0f + 6.25f, 150.0f)) << "filled from the left";
    const auto& text = list.items[4];
    EXPECT_EQ(text.shape, ScreenShape::Text);
    EXPECT_EQ(text.text, "12");
    EXPECT_GT(text.size.y, 0.0f);
    EXPECT_LE(text.size.y, 5.0f * 0.6f);
}

}  // namespace
