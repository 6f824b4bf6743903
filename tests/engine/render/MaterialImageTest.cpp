/*
 * Checks materials, procedural textures, PNG files and image comparison on the CPU, without a GL
 * context. Materials are tested for their defaults and for copies that can change without touching
 * the shared original. The PNG tests write pictures to a folder that lasts for one test, read them
 * back, then damage or omit files and look at the error text. Pixel checks rely on image row 0
 * being the top, while patterns begin at the bottom left.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

TEST(MaterialTest, DefaultsAndKeywords) {
    Material m("Red", {1, 0, 0, 1});
    EXPECT_EQ(m.renderQueue, 2000);
    EXPECT_FALSE(m.transparent());
    EXPECT_EQ(m.mainTextureScale, glm::vec2(1, 1));
    EXPECT_EQ(m.mainTextureOffset, glm::vec2(0, 0));
    EXPECT_FALSE(m.emissive());
    m.enableKeyword("_EMISSION");
    // Enabling a keyword twice keeps one entry, as the size check below shows, so a single disable
    // is enough to turn it off.
    m.enableKeyword("_EMISSION");
    EXPECT_TRUE(m.emissive());
    EXPECT_EQ(m.keywords().size(), 1u);
    m.disableKeyword("_EMISSION");
    m.disableKeyword("_EMISSION");  // disabling an absent keyword is harmless
    EXPECT_FALSE(m.isKeywordEnabled("_EMISSION"));

    // The pairs sit on both sides of the limit: queue 2999 is still opaque, while 3000 and above
    // are blended.
    for (auto [queue, blended] : {std::pair{2999, false}, {3000, true}, {3002, true}}) {
        m.renderQueue = queue;
        EXPECT_EQ(m.transparent(), blended) << queue;
    }
}

TEST(MaterialTest, InstanceIsIndependentOfTheSharedAsset) {
    MaterialPtr shared = makeMaterial("Belt");
    shared->mainTexture = makeSolidTexture({1, 1, 1, 1});
    MaterialPtr own = instantiateMaterial(*shared);
    EXPECT_NE(own.get(), shared.get());
    EXPECT_EQ(own->mainTexture, shared->mainTexture);  // the texture itself stays shared
    // Scrolling the texture, moving the queue and adding a keyword on the copy must leave the
    // shared material at its defaults.
    own->mainTextureOffset.y -= 0.26f;
    own->renderQueue = 3002;
    own->enableKeyword("_EMISSION");
    EXPECT_EQ(shared->mainTextureOffset, glm::vec2(0, 0));
    EXPECT_EQ(shared->renderQueue, 2000);
    EXPECT_FALSE(shared->emissive());
}

TEST(TextureTest, ProceduralTexturesStartAtTheBottomLeft) {
    // Four pixels across with two cells to a side, so each cell is 2 x 2 pixels.
    TexturePtr t = makeCheckerTexture(4, 2, {1, 0, 0, 1}, {0, 0, 1, 1});
    ASSERT_EQ(t->width(), 4);
    // Row 0 of the image is its top; the bottom-left cell (image row 3) has colour a.
    EXPECT_EQ(t->image.pixel(0, 3)[0], 255);
    EXPECT_EQ(t->image.pixel(0, 0)[2], 255);  // top-left is b
    TexturePtr s = makeStripeTexture(4, 1, {1, 1, 1, 1}, {0, 0, 0, 1});
    EXPECT_EQ(s->image.pixel(0, 3)[0], 255);  // bottom half a
    EXPECT_EQ(s->image.pixel(0, 0)[0], 0);    // top half b
}

class PngTest : public ::testing::Test {
protected:
    // The test's name is part of the folder, so TearDown in one test cannot delete the files of
    // another. The name can be read here because the fixture is built while its test is current.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("hookrun_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PngTest, RoundTripKeepsEveryByte) {
    Image img(3, 2);
    // 3 x 2 pixels of 4 bytes make 24 bytes, and the largest value is 23 * 11 = 253. No value
    // wraps or repeats, so swapped channels or rows would be noticed.
    for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<uint8_t>(i * 11);
    std::string error;
    const std::string path = (dir / "a.png").string();
    ASSERT_TRUE(writePng(path, img, error)) << error;
    Image back;
    ASSERT_TRUE(readPng(path, back, error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, img.rgba);
    TexturePtr t = loadTexture(path, error);
    ASSERT_TRUE(t) << error;
    // The texture is named after the file alone, without its folder.
    EXPECT_EQ(t->name, "a.png");
}

TEST_F(PngTest, BadFilesAreReportedByName) {
    std::string error;
    Image out;
    const std::string missing = (dir / "missing.png").string();
    EXPECT_FALSE(readPng(missing, out, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;

    const std::string text = (dir / "text.png").string();
    std::ofstream(text) << "not a picture at all";
    EXPECT_FALSE(readPng(text, out, error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;

    // A real PNG cut off in the middle of its pixel data.
    Image img(64, 64);
    // Varied bytes compress badly, so the pixel data fills most of the file and half its length
    // falls inside that data.
    for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<uint8_t>(i * 7919 >> 3);
    const std::string whole = (dir / "whole.png").string();
    ASSERT_TRUE(writePng(whole, img, error)) << error;
    const auto size = std::filesystem::file_size(whole);
    std::filesystem::resize_file(whole, size / 2);
    EXPECT_FALSE(readPng(whole, out, error));
    // A failed read must leave no half-decoded picture in `out`.
    EXPECT_TRUE(out.empty());
    EXPECT_NE(error.find(whole), std::string::npos) << error;
    EXPECT_FALSE(loadTexture(whole, error));

    // An image without pixels cannot be written, and the next line shows that a missing folder is
    // not created.
    EXPECT_FALSE(writePng((dir / "x.png").string(), Image(), error));
    EXPECT_FALSE(writePng((dir / "no_such_dir" / "x.png").string(), Image(1, 1), error));
}

TEST(ImageTest, DifferingPixelFraction) {
    Image a(2, 2), b(2, 2);
    EXPECT_EQ(differingPixelFraction(a, b, 0), 0.0f);
    // One pixel in four now differs by 10. A tolerance of 10 still accepts it, and 9 does not,
    // which gives 1 / 4 = 0.25.
    b.pixel(1, 1)[2] = 10;
    EXPECT_EQ(differingPixelFraction(a, b, 10), 0.0f);
    EXPECT_EQ(differingPixelFraction(a, b, 9), 0.25f);
    // Images of different sizes count as wholly different, even at the widest tolerance.
    EXPECT_EQ(differingPixelFraction(a, Image(2, 3), 255), 1.0f);
}

}  // namespace
}  // namespace engine
