// Draws small scenes offscreen (SDL's offscreen driver: EGL, no display server) and checks pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "OffscreenGl.h"
#include "engine/render/Image.h"

namespace engine {
namespace {

constexpr int kSize = 128;

glm::mat4 trs(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f), glm::quat rotation = glm::quat(1, 0, 0, 0)) {
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_OFFSCREEN_GL();
        renderer_ = rendertest::OffscreenGl::get().renderer.get();
        target_ = std::make_unique<RenderTarget>(kSize, kSize);
        ASSERT_TRUE(target_->complete());
        frame_.camera.position = {0, 0, -5};
        frame_.camera.clearColor = {0, 0, 0, 1};
        // Light straight from the camera: every face the camera sees is lit evenly.
        frame_.light.direction = {0, 0, 1};
        frame_.light.intensity = 0.5f;
        frame_.light.ambient = glm::vec3(0.5f);
    }
    void TearDown() override { target_.reset(); }

    Image draw() {
        stats_ = renderer_->render(frame_, *target_);
        return target_->readPixels();
    }
    static glm::ivec4 at(const Image& img, int x, int y) { return rendertest::pixelAt(img, x, y); }
    void add(const MeshPtr& mesh, const MaterialPtr& mat, glm::mat4 model, const std::vector<float>* weights = nullptr) {
        frame_.items.push_back(DrawItem{mesh.get(), mat.get(), model, weights});
    }

    Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderTarget> target_;
    FrameDesc frame_;
    FrameStats stats_;
    MeshPtr box_ = makeBox();
    MeshPtr quad_ = makeQuad();
};

// The fixed scene of the reference picture: coloured boxes (one glowing, one with a tiled and shifted
// checker texture), a ground plane, a blended box drawn late, a particle and a label.
void buildReferenceScene(FrameDesc& f, std::vector<MaterialPtr>& keep, std::vector<MeshPtr>& meshes) {
    f.camera.position = {0.0f, 2.2f, -4.5f};
    f.camera.rotation = glm::angleAxis(glm::radians(22.0f), glm::vec3(1, 0, 0));
    f.camera.fieldOfView = 60.0f;
    f.camera.clearColor = {0.19f, 0.30f, 0.47f, 1.0f};
    f.light = DirectionalLight{};
    MeshPtr box = makeBox(), plane = makePlane(), sphere = makeSphere();
    meshes = {box, plane, sphere};
    auto mat = [&](glm::vec4 c) {
        keep.push_back(makeMaterial("m", c));
        return keep.back().get();
    };
    Material* ground = mat({0.55f, 0.55f, 0.5f, 1});
    Material* red = mat({0.9f, 0.15f, 0.1f, 1});
    Material* glow = mat({0.1f, 0.6f, 0.15f, 1});
    glow->emissionColor = {0.4f, 0.4f, 0.1f};
    glow->enableKeyword("_EMISSION");
    Material* tiled = mat({1, 1, 1, 1});
    tiled->mainTexture = makeCheckerTexture(16, 2, {0.95f, 0.85f, 0.2f, 1}, {0.2f, 0.2f, 0.8f, 1});
    tiled->mainTexture->filter = TextureFilter::Nearest;
    tiled->mainTextureScale = {2.0f, 2.0f};
    tiled->mainTextureOffset = {0.25f, 0.0f};
    Material* glass = mat({0.9f, 0.9f, 1.0f, 0.45f});
    glass->renderQueue = 3002;
    f.items = {
        {plane.get(), ground, trs({0, -0.5f, 3}, glm::vec3(0.6f)), nullptr},
        {box.get(), red, trs({-1.4f, 0, 0}), nullptr},
        {box.get(), glow, trs({0, 0, 0.5f}), nullptr},
        {box.get(), tiled, trs({1.4f, 0, 0}, glm::vec3(1.0f), glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0))),
         nullptr},
        {sphere.get(), glass, trs({0.7f, 0.2f, -1.2f}, glm::vec3(0.9f)), nullptr},
    };
    f.particles = {{{-0.7f, 1.0f, -0.5f}, {1.0f, 0.6f, 0.1f, 0.9f}, 0.5f}};
    f.labels = {{"25", {0.0f, 1.2f, 0.5f}, {1, 1, 1, 1}, 0.9f, ""}};
}

TEST_F(RendererTest, ReferenceSceneMatchesCommittedPicture) {
    std::vector<MaterialPtr> keep;
    std::vector<MeshPtr> meshes;
    buildReferenceScene(frame_, keep, meshes);
    const Image first = draw();
    EXPECT_EQ(renderer_->problems(), std::vector<std::string>{});
    // Same frame again: identical bytes (nothing in the pipeline depends on timing or caches).
    const Image second = draw();
    EXPECT_EQ(first.rgba, second.rgba);

    const std::string reference = std::string(HOOKRUN_TEST_DIR) + "/reference_scene.png";
    std::string error;
    if (const char* update = std::getenv("HOOKRUN_UPDATE_REFERENCE"); update && *update && *update != '0') {
        ASSERT_TRUE(writePng(reference, first, error)) << error;
        GTEST_SKIP() << "reference picture rewritten: " << reference;
    }
    Image expected;
    ASSERT_TRUE(readPng(reference, expected, error)) << error << " (run with HOOKRUN_UPDATE_REFERENCE=1 to create it)";
    // Tolerance: a pixel counts as different when a channel is off by more than 8 of 255; at most 0.3 %
    // of the pixels (49 of 16384) may differ. That absorbs edge pixels that move with a rasteriser or
    // font-hinting change, and still catches a missing object, a wrong colour, a lost texture offset,
    // emission or render queue, or one changed digit of the label (0.6 %).
    const float differing = differingPixelFraction(first, expected, 8);
    if (differing > 0.003f) {
        std::string ignored;
        (void)writePng("reference_scene_actual.png", first, ignored);
    }
    EXPECT_LE(differing, 0.003f) << "rendered frame differs from " << reference
                                 << " (written to reference_scene_actual.png in the test's working directory)";
}

TEST_F(RendererTest, SameMeshAndMaterialDrawAsOneInstancedCall) {
    MaterialPtr a = makeMaterial("a", {1, 0, 0, 1}), b = makeMaterial("b", {0, 1, 0, 1});
    // Equal values, an own instance: it comes right after a in the drawing order and joins a's call.
    MaterialPtr aCopy = instantiateMaterial(*a);
    for (int i = 0; i < 200; ++i) add(box_, i % 2 ? a : b, trs({float(i % 20) * 0.1f - 1, 0, float(i / 20)}));
    add(box_, aCopy, trs({0, 1, 0}));
    add(quad_, b, trs({0, -1, 0}));
    draw();
    EXPECT_EQ(stats_.drawCalls, 3);
    EXPECT_EQ(stats_.batches, 3);
    EXPECT_EQ(stats_.instances, 202);
    EXPECT_EQ(stats_.triangles, 201 * 12 + 2);
    // An own copy that was changed in anything drawn (here its texture offset) is a batch of its own;
    // a name is not drawn.
    aCopy->mainTextureOffset = {0.25f, 0.0f};
    draw();
    EXPECT_EQ(stats_.drawCalls, 4);
    aCopy->mainTextureOffset = {1.0f, 0.0f};  // a whole turn of a repeating texture: drawn the same
    aCopy->name = "renamed";
    draw();
    EXPECT_EQ(stats_.drawCalls, 3);
    // Mirrored boxes in between (negative scale) form one more batch, not one per run; they also part
    // a from its copy, which keeps its place in the order and so its own call.
    for (int i = 0; i < 10; ++i) add(box_, a, trs({float(i), 2, 0}, glm::vec3(-1, 1, 1)));
    for (int i = 0; i < 10; ++i) add(box_, a, trs({float(i), 3, 0}));
    draw();
    EXPECT_EQ(stats_.drawCalls, 5);
}

TEST_F(RendererTest, LowerQueuesDrawFirstAndBlendedQueuesOverlay) {
    // Two full-screen blended quads: the nearer one in queue 3000, the farther in 3002. Blended items
    // write no depth, so the later queue ends on top even though it is behind.
    MaterialPtr nearRed = makeMaterial("near", {1, 0, 0, 1}), farGreen = makeMaterial("far", {0, 1, 0, 1});
    nearRed->renderQueue = 3000;
    farGreen->renderQueue = 3002;
    add(quad_, farGreen, trs({0, 0, 1}, glm::vec3(20)));
    add(quad_, nearRed, trs({0, 0, 0}, glm::vec3(20)));
    frame_.light.ambient = glm::vec3(1.0f);
    frame_.light.intensity = 0.0f;
    EXPECT_EQ(at(draw(), 64, 64), glm::ivec4(0, 255, 0, 255));
    nearRed->renderQueue = 3003;
    EXPECT_EQ(at(draw(), 64, 64), glm::ivec4(255, 0, 0, 255));

    // An opaque item behind both still shows through half-transparent ones drawn after it.
    frame_.items.clear();
    MaterialPtr opaqueBlue = makeMaterial("blue", {0, 0, 1, 1});
    MaterialPtr halfWhite = makeMaterial("veil", {1, 1, 1, 0.5f});
    halfWhite->renderQueue = 3000;
    add(quad_, halfWhite, trs({0, 0, 0}, glm::vec3(20)));
    add(quad_, opaqueBlue, trs({0, 0, 2}, glm::vec3(20)));
    const glm::ivec4 mixed = at(draw(), 64, 64);
    EXPECT_NEAR(mixed.x, 128, 2);
    EXPECT_NEAR(mixed.z, 255, 1);
    EXPECT_EQ(mixed.w, 255);  // captured frames stay opaque
}

TEST_F(RendererTest, EmissionKeywordAddsItsColour) {
    MaterialPtr m = makeMaterial("grey", {0.4f, 0.4f, 0.4f, 1});
    m->emissionColor = {0.5f, 0.0f, 0.0f};
    add(box_, m, trs({0, 0, 0}));
    const glm::ivec4 plain = at(draw(), 64, 64);
    m->enableKeyword("_EMISSION");
    const glm::ivec4 glowing = at(draw(), 64, 64);
    EXPECT_NEAR(glowing.x - plain.x, 128, 2);
    EXPECT_EQ(glowing.y, plain.y);
    m->disableKeyword("_EMISSION");
    EXPECT_EQ(at(draw(), 64, 64), plain);
}

TEST_F(RendererTest, MainTextureOffsetAndTilingMoveThePattern) {
    // Bottom half of the texture white, top half black; nearest filtering keeps the edge sharp.
    MaterialPtr m = makeMaterial("belt");
    m->mainTexture = makeStripeTexture(8, 1, {1, 1, 1, 1}, {0, 0, 0, 1});
    m->mainTexture->filter = TextureFilter::Nearest;
    add(quad_, m, trs({0, 0, 0}, glm::vec3(5.0f)));
    frame_.light.ambient = glm::vec3(1.0f);
    frame_.light.intensity = 0.0f;
    auto sample = [&](int y) { return at(draw(), 64, y).x; };
    // The quad spans about y 9..119; y 90 is in its lower half, y 40 in its upper half.
    EXPECT_EQ(sample(90), 255);
    EXPECT_EQ(sample(40), 0);
    m->mainTextureOffset = {0.0f, 0.5f};  // shift by half a repeat: the halves swap
    EXPECT_EQ(sample(90), 0);
    EXPECT_EQ(sample(40), 255);
    m->mainTextureOffset = {0.0f, -1300.5f};  // a belt that has scrolled for a long time
    EXPECT_EQ(sample(90), 0);
    m->mainTextureOffset = {0.0f, 0.0f};
    m->mainTextureScale = {1.0f, 2.0f};  // two repeats: lower quarter white, next quarter black
    EXPECT_EQ(sample(110), 255);
    EXPECT_EQ(sample(80), 0);
}

TEST_F(RendererTest, EveryFaceOfABoxIsVisibleFromOutside) {
    MaterialPtr m = makeMaterial("white");
    frame_.light.ambient = glm::vec3(1.0f);
    frame_.light.intensity = 0.0f;
    MeshPtr cylinder = makeCylinder();
    const glm::vec3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0.001f}, {0, -1, 0.001f}};
    for (glm::vec3 dir : directions) {
        for (bool mirror : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "looking along " << dir.x << "," << dir.y << "," << dir.z << (mirror ? " mirrored" : ""));
            frame_.items.clear();
            add(box_, m, trs({0, 0, 0}, mirror ? glm::vec3(-1, 1, 1) : glm::vec3(1)));
            add(cylinder, m, trs({0, 0, 0}, glm::vec3(0.3f)));  // inside the box, hidden
            frame_.camera.position = -glm::normalize(dir) * 5.0f;
            frame_.camera.rotation = glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
            EXPECT_EQ(at(draw(), 64, 64), glm::ivec4(255, 255, 255, 255));
        }
    }
}

TEST_F(RendererTest, BlendShapeWeightsDeformTheirItemOnly) {
    MeshPtr m = makeQuad();
    m->blendShapes.push_back({"stretch", std::vector<glm::vec3>(m->vertexCount()), {}});
    for (size_t i = 0; i < m->vertexCount(); ++i)
        m->blendShapes[0].positionDeltas[i] = glm::vec3(m->positions[i].x, 0, 0) * 4.0f;  // widens 5x at 100
    MaterialPtr white = makeMaterial("white");
    frame_.light.ambient = glm::vec3(1.0f);
    frame_.light.intensity = 0.0f;
    std::vector<float> none{0.0f}, half{50.0f}, full{100.0f};
    add(m, white, trs({0, 0.5f, 0}), &none);
    add(m, white, trs({0, -0.5f, 0}), &full);
    Image img = draw();
    EXPECT_EQ(stats_.drawCalls, 2);  // the deformed one cannot share the instanced call
    // Upper quad is 1 wide (about 22 px), lower 5 wide.
    EXPECT_EQ(at(img, 64 + 30, 64 - 11).x, 0);
    EXPECT_EQ(at(img, 64 + 30, 64 + 11).x, 255);
    frame_.items[1].blendShapeWeights = &half;  // 3 wide: about 33 px from the centre
    img = draw();
    EXPECT_EQ(at(img, 64 + 30, 64 + 11).x, 255);
    EXPECT_EQ(at(img, 64 + 40, 64 + 11).x, 0);
    frame_.items[1].blendShapeWeights = &none;
    draw();
    EXPECT_EQ(stats_.drawCalls, 1);  // all-zero weights batch with the rest again
}

TEST_F(RendererTest, LabelsDrawTheirTextAndAreCachedPerString) {
    const size_t before = renderer_->cachedLabelCount();
    const size_t known = renderer_->problems().size();
    frame_.labels = {{"88", {0, 0, 0}, {1, 0, 0, 1}, 1.0f, ""}};
    Image img = draw();
    int red = 0;
    for (int y = 40; y < 88; ++y)
        for (int x = 30; x < 98; ++x) red += at(img, x, y).x > 128 && at(img, x, y).y < 64;
    EXPECT_GT(red, 100);
    EXPECT_EQ(at(img, 5, 5), glm::ivec4(0, 0, 0, 255));
    EXPECT_EQ(stats_.labels, 1);
    draw();
    EXPECT_EQ(renderer_->cachedLabelCount(), before + 1);
    frame_.labels.push_back({"15", {0, 1.5f, 0}, {1, 1, 1, 1}, 0.5f, ""});
    frame_.labels.push_back({"88", {0, -1.5f, 0}, {0, 1, 0, 1}, 0.5f, ""});
    draw();
    EXPECT_EQ(renderer_->cachedLabelCount(), before + 2);
    EXPECT_EQ(stats_.labels, 3);

    // Empty text draws nothing and is no error.
    frame_.labels = {{"", {0, 0, 0}, {1, 1, 1, 1}, 1.0f, ""}};
    draw();
    EXPECT_EQ(stats_.labels, 0);
    EXPECT_EQ(renderer_->problems().size(), known);
}

TEST_F(RendererTest, ParticlesAreSoftDiscsOfTheirColour) {
    frame_.particles = {{{0, 0, 0}, {0, 1, 0, 1}, 1.0f}, {{1.5f, 0, 0}, {0, 0, 1, 0.5f}, 1.0f}};
    const Image img = draw();
    EXPECT_EQ(stats_.particles, 2);
    EXPECT_EQ(stats_.drawCalls, 1);
    EXPECT_EQ(at(img, 64, 64), glm::ivec4(0, 255, 0, 255));
    EXPECT_EQ(at(img, 64 + 10, 64 + 10).y, 0);  // a disc, not a square: the corner is empty
    const glm::ivec4 half = at(img, 64 + 33, 64);
    EXPECT_NEAR(half.z, 128, 2);
}

TEST_F(RendererTest, ChangedAssetsAreUploadedAgain) {
    MaterialPtr m = makeMaterial("tex");
    m->mainTexture = makeSolidTexture({1, 0, 0, 1});
    frame_.light.ambient = glm::vec3(1.0f);
    frame_.light.intensity = 0.0f;
    add(quad_, m, trs({0, 0, 0}, glm::vec3(3)));
    EXPECT_EQ(at(draw(), 64, 64), glm::ivec4(255, 0, 0, 255));
    m->mainTexture->image.pixel(0, 0)[1] = 255;
    m->mainTexture->markChanged();
    EXPECT_EQ(at(draw(), 64, 64), glm::ivec4(255, 255, 0, 255));
    for (glm::vec3& p : quad_->positions) p *= 0.1f;
    quad_->markChanged();
    EXPECT_EQ(at(draw(), 64, 64 + 20), glm::ivec4(0, 0, 0, 255));

    // A malformed mesh is reported once and skipped; the frame still draws.
    MeshPtr broken = makeBox();
    broken->indices.push_back(1000);
    broken->indices.push_back(1001);
    broken->indices.push_back(1002);
    add(broken, m, trs({0, 0, 0}));
    const size_t known = renderer_->problems().size();
    draw();
    draw();
    ASSERT_EQ(renderer_->problems().size(), known + 1);
    EXPECT_NE(renderer_->problems().back().find("mesh 'Box': index 1000 is out of range"), std::string::npos);
}

}  // namespace
}  // namespace engine
