/*
 * Draws canvases with the screen renderer into an offscreen target and checks the pixels read
 * back. Each test builds widgets under one canvas, calls draw() and probes points well inside or
 * outside their rectangles. Widget units start at the middle of the screen with y up and are half
 * a pixel long, while pixels count from the top-left with y down, so unit (x, y) is pixel (50 +
 * x/2, 100 - y/2). Widgets must be in place before draw(), which collects the scene once.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/AssetKinds.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ScreenOverlay.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "tests/engine/render/OffscreenGl.h"
#include "tests/engine/ui/UiSceneFixture.h"

namespace {

using engine::GameObject;
using rendertest::pixelAt;

class CanvasDrawTest : public uitest::UiSceneFixture {
protected:
    // Draws an empty black frame and the scene's canvases over it, at 100 x 200 pixels.
    engine::Image draw() {
        engine::RenderTarget target(100, 200);
        engine::FrameDesc frame;
        frame.camera.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
        // The empty frame gives the target its opaque black ground, which the checks for (0, 0, 0,
        // 255) rely on.
        rendertest::OffscreenGl::get().renderer->render(frame, target);
        std::string error;
        auto screen = engine::ScreenRenderer::create(error);
        EXPECT_TRUE(screen) << error;
        // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
        // value. The empty image returned here is caught by the caller's
        // ASSERT_FALSE(img.empty()).
        if (!screen) return {};
        engine::ScreenDrawList list;
        engine::ui::collectScreen(scene(), {100.0f, 200.0f}, list);
        // Without this check, expectations of black pixels could pass on a canvas that drew
        // nothing.
        EXPECT_GT(screen->draw(list, target), 0);
        EXPECT_TRUE(screen->problems().empty());
        return target.readPixels();
    }
};

// Pixels of `img` in the box [x0, x1) x [y0, y1) that are not black.
int litPixels(const engine::Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const glm::ivec4 p = pixelAt(img, x, y);
            // The three colours are summed without alpha, out of 765. (20, 20, 20) gives 60 and
            // still counts as black, (21, 20, 20) is lit.
            if (p.x + p.y + p.z > 60) ++n;
        }
    return n;
}

TEST_F(CanvasDrawTest, ImagesLandOnTheirRectanglesWithTheirColours) {
    ASSERT_OFFSCREEN_GL();
    GameObject& ui = canvas();                                                             // one unit is half a pixel
    // Centre (50 - 25, 100 - 50) = (25, 50); 40 units make 20 pixels, so the sides lie 10 pixels
    // from it.
    image(widget("Red", ui, {-50.0f, 100.0f}, {40.0f, 40.0f}), {1.0f, 0.0f, 0.0f, 1.0f});  // pixels 15..35 x 40..60
    int presses = 0;
    GameObject& off = widget("Off", ui, {50.0f, 100.0f}, {40.0f, 40.0f});  // pixels 65..85 x 40..60
    image(off, {1.0f, 1.0f, 1.0f, 1.0f});
    button(off, presses).interactable = false;
    image(widget("Gold", ui, {60.0f, -100.0f}, {80.0f, 80.0f}), {1.0f, 0.8f, 0.15f, 1.0f});  // pixels 60..100 x 130..170
    GameObject& hidden = widget("Hidden", ui, {-50.0f, -100.0f}, {40.0f, 40.0f});            // (25, 150)
    image(hidden, glm::vec4(1.0f));
    hidden.SetActive(false);

    const engine::Image img = draw();
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(pixelAt(img, 25, 50), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(img, 16, 41), glm::ivec4(255, 0, 0, 255)) << "inside the corner";
    EXPECT_EQ(pixelAt(img, 13, 50), glm::ivec4(0, 0, 0, 255)) << "left of the rectangle";
    EXPECT_EQ(pixelAt(img, 25, 62), glm::ivec4(0, 0, 0, 255)) << "below it";
    // Dimming halves the white: 255 x 0.5 = 127.5, with room for rounding either way. Equal red
    // and blue show that it stays grey.
    const glm::ivec4 dim = pixelAt(img, 75, 50);
    EXPECT_NEAR(dim.x, 128, 2) << "a button that cannot be pressed is dimmed";
    EXPECT_EQ(dim.x, dim.z);
    const glm::ivec4 gold = pixelAt(img, 80, 150);
    // The tint comes to about (255, 204, 38), so these bounds are loose and only tell gold from
    // white, grey or black.
    EXPECT_GT(gold.x, 200);
    EXPECT_GT(gold.y, 150);
    EXPECT_LT(gold.z, 100);
    EXPECT_EQ(pixelAt(img, 58, 150), glm::ivec4(0, 0, 0, 255)) << "left of the rectangle";
    // This box is the whole rectangle that Hidden would fill.
    EXPECT_EQ(litPixels(img, 15, 140, 35, 160), 0) << "an inactive object draws nothing";
}

TEST_F(CanvasDrawTest, TextAndSliderBarsAreDrawn) {
    ASSERT_OFFSCREEN_GL();
    GameObject& ui = canvas();
    GameObject& label = widget("Label", ui, {0.0f, 200.0f}, {200.0f, 100.0f});  // pixels 0..100 x 0..50
    label.addComponent<engine::ui::Text>()->text = "88";
    GameObject& bar = widget("Bar", ui, {0.0f, -200.0f}, {160.0f, 40.0f});  // pixels 10..90 x 190..210
    // The slider's range is 0..1, so 0.5 fills pixels 10..50 of 10..90. The probes below, x = 30
    // and 70, are the middles of the two halves; y = 195 is used because the bar's lower half lies
    // off the 200 pixel screen.
    bar.addComponent<engine::ui::Slider>()->setValue(0.5f);

    const engine::Image img = draw();
    ASSERT_FALSE(img.empty());
    EXPECT_GT(litPixels(img, 0, 0, 100, 50), 50) << "the text shows";
    EXPECT_EQ(litPixels(img, 0, 60, 100, 180), 0) << "and stays in its place";
    const glm::ivec4 filled = pixelAt(img, 30, 195), empty = pixelAt(img, 70, 195);
    EXPECT_GT(filled.x, 200) << "the left half is filled";
    EXPECT_LT(empty.x, 60) << "the right half shows the dark track";
}

// A 2 x 2 picture: red top-left, green top-right, blue bottom-left, clear bottom-right.
engine::TexturePtr quadrants() {
    auto t = std::make_shared<engine::Texture>();
    t->name = "quad";
    t->image = engine::Image(2, 2);
    // The clear texel is white beneath its zero alpha, so a renderer that ignored alpha would show
    // white there and fail the test.
    const uint8_t texels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
    // Texels run row by row: i = 2 goes to column 0, row 1, the blue one at the bottom-left.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) t->image.pixel(i % 2, i / 2)[c] = texels[i][c];
    // Linear filtering would blend the four texels across the enlarged picture, and the exact
    // colour checks would fail.
    t->filter = engine::TextureFilter::Nearest;
    t->wrap = engine::TextureWrap::Clamp;
    return t;
}

TEST_F(CanvasDrawTest, SpritesAreDrawnUprightTintedAndScrolled) {
    ASSERT_OFFSCREEN_GL();
    engine::TexturePtr quad = quadrants();
    // The wrap mode is part of the texture, so the tiled sprite needs its own copy; changing the
    // shared one would make "quad" repeat as well.
    auto tiled = std::make_shared<engine::Texture>(*quad);
    tiled->wrap = engine::TextureWrap::Repeat;
    auto& assets = scene().system<engine::SceneAssets>();
    // The names given here are the ones the image() calls below ask for.
    assets.put("sprite", "quad", typeid(engine::Texture), quad);
    assets.put("sprite", "tiled", typeid(engine::Texture), tiled);
    GameObject& ui = canvas();
    image(widget("Plain", ui, {-50.0f, 100.0f}, {80.0f, 80.0f}), glm::vec4(1.0f), "quad");  // pixels 5..45 x 30..70
    image(widget("Tinted", ui, {50.0f, 100.0f}, {80.0f, 80.0f}), {1.0f, 1.0f, 1.0f, 0.5f}, "quad");  // 55..95
    int presses = 0;
    GameObject& off = widget("Off", ui, {-50.0f, -100.0f}, {80.0f, 80.0f});  // pixels 5..45 x 130..170
    image(off, glm::vec4(1.0f), "quad");
    button(off, presses).interactable = false;
    // Half a repeat to the right and up: the clear quarter comes to the top-left.
    engine::ui::Image& scrolled = image(widget("Scrolled", ui, {50.0f, -100.0f}, {80.0f, 80.0f}), glm::vec4(1.0f),
                                        "tiled");
    // Half a repeat both ways swaps each quarter with the one diagonally opposite: clear and red
    // change places, and so do blue and green. It needs the Repeat wrap, as half of the samples in
    // each direction fall outside the picture.
    scrolled.uvOffset = {0.5f, 0.5f};

    const engine::Image img = draw();
    ASSERT_FALSE(img.empty());
    // The probes are the middles of the quarters: 5..45 splits at 25, giving x = 15 and 35, and
    // 30..70 splits at 50, giving y = 40 and 60.
    EXPECT_EQ(pixelAt(img, 15, 40), glm::ivec4(255, 0, 0, 255)) << "top-left quarter, upright";
    EXPECT_EQ(pixelAt(img, 35, 40), glm::ivec4(0, 255, 0, 255));
    EXPECT_EQ(pixelAt(img, 15, 60), glm::ivec4(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(img, 35, 60), glm::ivec4(0, 0, 0, 255)) << "the clear quarter shows what lies below";
    // Red at half alpha over black is 127.5. The dimmed button below reaches the same value
    // through its halved colour.
    EXPECT_NEAR(pixelAt(img, 65, 40).x, 128, 2) << "half-transparent tint";
    EXPECT_NEAR(pixelAt(img, 15, 140).x, 128, 2) << "a button that cannot be pressed is dimmed";
    EXPECT_EQ(pixelAt(img, 15, 140).y, 0);
    EXPECT_EQ(pixelAt(img, 65, 140), glm::ivec4(0, 0, 0, 255)) << "scrolled: the clear quarter at the top-left";
    EXPECT_EQ(pixelAt(img, 85, 140), glm::ivec4(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(img, 65, 160), glm::ivec4(0, 255, 0, 255));
    EXPECT_EQ(pixelAt(img, 85, 160), glm::ivec4(255, 0, 0, 255));
}

}  // namespace
