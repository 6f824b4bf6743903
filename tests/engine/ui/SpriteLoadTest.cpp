// Sprites in scene files: the "sprite" asset kind reads a PNG of the asset folder, a screen Image names
// one, and every way a level can get this wrong is refused with the file, the object and the field.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/AssetKinds.h"
#include "engine/core/GameObject.h"
#include "engine/render/Image.h"
#include "engine/render/RenderAssets.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own with one good and one broken PNG. load() wraps a sprite
// definition and a sprite name in a small scene, so a test varies just the part it is about.
class SpriteLoadTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    void SetUp() override {
        engine::registerRenderAssetKinds();
        engine::ui::registerUiComponents();
        fs::create_directories(dir.path() / "images");
        engine::Image coin(4, 2);
        // Sets red and alpha of the top row, which makes it opaque red. The first test reads one
        // of these pixels back.
        for (int x = 0; x < 4; ++x) coin.pixel(x, 0)[0] = coin.pixel(x, 0)[3] = 255;
        std::string error;
        ASSERT_TRUE(engine::writePng((dir.path() / "images/coin.png").string(), coin, error)) << error;
        // The file exists but holds text, so its error can be told apart from that of a missing
        // file.
        std::ofstream(dir.path() / "images/broken.png") << "not a picture";
    }

    // A scene with one sprite asset defined as `sprite` and an object whose Image names `name`.
    engine::SceneLoadResult load(const std::string& sprite, const std::string& name = "coin") {
        // `sprite` is pasted in as raw JSON, so a test can pass any value, also a wrong one.
        // `name` goes between quotes and must not need escaping.
        const std::string text = R"({"assets": {"sprite": {"coin": )" + sprite + R"(}},
            "objects": [{"name": "UI", "components": [{"type": "CanvasScaler"}],
                         "children": [{"name": "Coin", "components": [{"type": "Image", "sprite": ")" +
                                 name + R"("}]}]}]})";
        engine::SceneLoadOptions options;
        // File names in the scene are looked up under this folder. "levels/test.json" is just the
        // label that errors show, since the text is passed in directly.
        options.assetRoot = dir.path();
        return engine::loadSceneText(text, "levels/test.json", options);
    }
};

TEST_F(SpriteLoadTest, APngOfTheAssetFolderBecomesTheImagesPicture) {
    engine::SceneLoadResult r = load(R"({"file": "images/coin.png"})");
    ASSERT_TRUE(r) << r.error();
    // A name that the scene lacks gives null, as the check for "other" below shows.
    std::shared_ptr<const engine::Texture> coin = engine::ui::findSprite(r.get(), "coin");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->width(), 4);
    EXPECT_EQ(coin->height(), 2);
    EXPECT_EQ(coin->image.pixel(1, 0)[0], 255);
    EXPECT_EQ(coin->wrap, engine::TextureWrap::Clamp) << "a sprite stands alone unless told to tile";
    EXPECT_FALSE(engine::ui::findSprite(r.get(), "other"));

    engine::SceneLoadResult tiled = load(R"({"file": "images/coin.png", "wrap": "repeat", "filter": "nearest"})");
    ASSERT_TRUE(tiled) << tiled.error();
    EXPECT_EQ(engine::ui::findSprite(tiled.get(), "coin")->wrap, engine::TextureWrap::Repeat);
    EXPECT_EQ(engine::ui::findSprite(tiled.get(), "coin")->filter, engine::TextureFilter::Nearest);

    // The canvas draws the picture itself over the image's rectangle.
    engine::ScreenDrawList list;
    // Uses the first scene, whose `coin` is compared below; the tiled scene was loaded separately.
    engine::ui::collectScreen(r.get(), {100.0f, 100.0f}, list);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].shape, engine::ScreenShape::Picture);
    // Compares pointers: the list must hold the scene's own texture, not an equal copy.
    EXPECT_EQ(list.items[0].picture, coin);
}

TEST_F(SpriteLoadTest, BadSpritesAreRefusedNamingFileObjectAndField) {
    struct Case {
        const char* sprite;
        const char* name;
        std::vector<std::string> expected;  // parts of the message
    };
    // The first seven cases break the sprite's definition, so the error names the asset. In the
    // last the definition is good and the object misspells the name, so the error has to name the
    // object and its field instead.
    const Case cases[] = {
        {R"({"file": "images/broken.png"})", "coin", {"levels/test.json", "sprite \"coin\" field \"file\"", "not a PNG"}},
        {R"({"file": "images/missing.png"})", "coin", {"levels/test.json", "assets.sprite.coin", "missing.png"}},
        {R"({"file": "../outside.png"})", "coin", {"levels/test.json", "assets.sprite.coin", "outside.png"}},
        {R"({"file": 7})", "coin", {"sprite \"coin\" field \"file\"", "a path of a PNG file"}},
        {R"({})", "coin", {"sprite \"coin\"", "\"file\""}},
        {R"({"file": "images/coin.png", "size": 3})", "coin", {"sprite \"coin\" field among"}},
        {R"({"file": "images/coin.png", "wrap": "mirror"})", "coin", {"field \"wrap\""}},
        {R"({"file": "images/coin.png"})", "coni", {"object \"UI/Coin\"", "Image", "field \"sprite\"", "\"coni\""}},
    };
    for (const Case& c : cases) {
        engine::SceneLoadResult r = load(c.sprite, c.name);
        // ASSERT, because the loop below reads the error of a failed load.
        ASSERT_FALSE(r) << c.sprite << " " << c.name;
        // The parts are searched one by one, so the wording between them can change without
        // breaking the test.
        for (const std::string& part : c.expected)
            EXPECT_NE(r.error().find(part), std::string::npos) << "\"" << part << "\" not in: " << r.error();
    }
}

// The pictures that tools/make_images.py makes, as every level includes them.
TEST_F(SpriteLoadTest, TheShippedSpritesLoad) {
    engine::SceneLoadOptions options;
    // Reads the real asset folder and not the temporary one, so renaming or removing a listed
    // sprite there fails this test.
    options.assetRoot = HOOKRUN_ASSET_DIR;
    engine::SceneLoadResult r = engine::loadSceneText(R"({"include": ["images/sprites.json"], "objects": []})",
                                                      "sprites", options);
    ASSERT_TRUE(r) << r.error();
    for (const char* name :
         {"coin",      "confetti",     "emojiHappy1",  "emojiHappy2",   "emojiHappy3",    "emojiSad1",
          "emojiSad2", "hook1",        "hook2",        "hook3",         "hook2Dark",      "hook3Dark",
          "soundOn",   "soundOff",     "fillToggleOn", "fillToggleOff", "handleToggleOn", "handleToggleOff",
          "pause",     "resume",       "next",         "restart",       "shopRate",       "shopRange",
          "shopPower", "shopDisabled", "panel",        "progress"}) {
        std::shared_ptr<const engine::Texture> sprite = engine::ui::findSprite(r.get(), name);
        ASSERT_TRUE(sprite) << name;
        EXPECT_GE(sprite->width(), 16) << name;
        int shown = 0;
        // Four bytes a pixel with alpha last, so i = 3, 7, 11 and so on visits the alpha bytes.
        // Each comparison adds 1 for a pixel that is not fully clear.
        for (size_t i = 3; i < sprite->image.rgba.size(); i += 4) shown += sprite->image.rgba[i] > 0;
        // More visible pixels than one full row: a sprite 16 pixels wide needs at least 17.
        EXPECT_GT(shown, sprite->width()) << name << " is (almost) empty";
    }
    EXPECT_EQ(engine::ui::findSprite(r.get(), "confetti")->wrap, engine::TextureWrap::Repeat) << "it scrolls";
}

}  // namespace
