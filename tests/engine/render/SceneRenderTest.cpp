// Renderer components on scene objects: own material instances, blend-shape weights, and the walk
// that turns a scene into a frame.
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSource.h"
#include "engine/render/SceneRender.h"
#include "engine/render/TextLabel.h"
#include "tests/engine/core/CoreFixture.h"

namespace engine {
namespace {

class SceneRenderTest : public enginetest::CoreFixture {
protected:
    // GoogleTest runs this once, before the suite's first fixture is built, so the registration is
    // done before a test adds a component.
    static void SetUpTestSuite() { registerRenderComponents(); }

    // The material goes in through the shared setter, so slot 0 starts out not owned and the first
    // material() call has something to copy. A null material leaves the block with an empty slot.
    MeshRenderer* block(const std::string& name, const MaterialPtr& m, Vec3 pos = {0, 0, 0}) {
        GameObject* o = scene().createObject(name);
        o->setPosition(pos);
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = builtInMesh("Box");
        r->setSharedMaterial(m);
        return r;
    }
    // Each call fills a fresh FrameDesc, so the counts in a test belong to one walk alone. The
    // items hold raw pointers to materials and weights, so read the result while the scene objects
    // still exist.
    FrameDesc collect() {
        FrameDesc f;
        collectScene(scene(), f);
        return f;
    }
    // GoogleTest builds a new fixture for each test, so changes to this asset do not carry over
    // into the next one.
    MaterialPtr red = makeMaterial("Red", {1, 0, 0, 1});
};

TEST_F(SceneRenderTest, OwnMaterialIsCopiedOnceAndLeavesTheSharedAssetAlone) {
    MeshRenderer* a = block("a", red);
    MeshRenderer* b = block("b", red);
    EXPECT_FALSE(a->ownsMaterial(0));
    // This call makes the copy and puts it into the slot, which is why sharedMaterial() returns it
    // further down.
    MaterialPtr own = a->material();
    EXPECT_NE(own, red);
    EXPECT_EQ(a->material(), own);        // second access: the same instance
    EXPECT_EQ(a->sharedMaterial(), own);  // the slot now holds it
    own->mainTextureOffset.y = -0.26f;
    own->enableKeyword("_EMISSION");
    EXPECT_EQ(b->sharedMaterial(), red);
    EXPECT_EQ(red->mainTextureOffset.y, 0.0f);
    EXPECT_FALSE(red->emissive());

    // A material handed over with setMaterial is used as it is, not copied again.
    b->setMaterial(own);
    // From here a and b hold the same instance, so a change through one shows on both.
    EXPECT_EQ(b->material(), own);
    // Putting a shared asset back makes the next access copy again.
    b->setSharedMaterial(red);
    EXPECT_NE(b->material(), red);

    MeshRenderer* empty = block("empty", nullptr);
    // An empty slot has nothing to copy: material() returns null and makes no default, so callers
    // must check.
    EXPECT_EQ(empty->material(), nullptr);
}

TEST_F(SceneRenderTest, MaterialsGivesOwnInstancesOfEverySlot) {
    MaterialPtr blue = makeMaterial("Blue", {0, 0, 1, 1});
    GameObject* o = scene().createObject("masked");
    auto* skinned = o->addComponent<SkinnedMeshRenderer>();
    skinned->setSharedMaterials({red, blue});
    auto* other = scene().createObject("other")->addComponent<SkinnedMeshRenderer>();
    other->setSharedMaterials({red});
    // What a render-order component does: raise the queue of every own material.
    for (const MaterialPtr& m : skinned->materials()) m->renderQueue = 3002;
    // The instances are read back through the shared getter, which shows that they stayed in their
    // slots and were not just temporaries.
    ASSERT_EQ(skinned->sharedMaterials().size(), 2u);
    EXPECT_EQ(skinned->sharedMaterials()[0]->renderQueue, 3002);
    EXPECT_EQ(skinned->sharedMaterials()[1]->renderQueue, 3002);
    // Both assets keep the queue they were made with. The other renderer uses red itself, so it
    // would read 3002 if the loop had written to the asset.
    EXPECT_EQ(red->renderQueue, 2000);
    EXPECT_EQ(blue->renderQueue, 2000);
    EXPECT_EQ(other->sharedMaterial()->renderQueue, 2000);
}

TEST_F(SceneRenderTest, CloneSharesTheMaterialUntilItAsksForItsOwn) {
    MeshRenderer* source = block("source", red);
    // The source takes its own instance first, so the clone is made from a slot that is already
    // owned.
    MaterialPtr sourceOwn = source->material();
    GameObject* clone = scene().instantiate(source->gameObject());
    auto* cr = clone->getComponent<MeshRenderer>();
    ASSERT_TRUE(cr);
    EXPECT_EQ(cr->mesh, source->mesh);
    EXPECT_EQ(cr->sharedMaterial(), sourceOwn);
    // The clone gets the material pointer but not the ownership. If ownership came along,
    // material() would hand out the source's instance and the colour written below would turn the
    // source green.
    EXPECT_FALSE(cr->ownsMaterial(0));
    MaterialPtr cloneOwn = cr->material();
    EXPECT_NE(cloneOwn, sourceOwn);
    cloneOwn->color = {0, 1, 0, 1};
    EXPECT_EQ(sourceOwn->color, glm::vec4(1, 0, 0, 1));
}

TEST_F(SceneRenderTest, BlendShapeWeightsByIndex) {
    MeshPtr rope = makeCylinder();
    rope->blendShapes.push_back({"fill", std::vector<glm::vec3>(rope->vertexCount(), glm::vec3(0.1f)), {}});
    GameObject* o = scene().createObject("rope");
    auto* s = o->addComponent<SkinnedMeshRenderer>();
    s->sharedMesh = rope;
    s->setSharedMaterial(red);
    s->setBlendShapeWeight(0, 40.0f);
    EXPECT_EQ(s->getBlendShapeWeight(0), 40.0f);
    // Reading an index that was never set gives 0. The log is cleared only after this, so just the
    // two writes below are counted.
    EXPECT_EQ(s->getBlendShapeWeight(7), 0.0f);

    Log::clear();
    // The rope has one blend shape, so 0 is the only valid index. Each bad write adds one log line
    // and leaves the weight list at its size.
    s->setBlendShapeWeight(1, 50.0f);
    s->setBlendShapeWeight(-1, 50.0f);
    EXPECT_EQ(s->blendShapeWeights.size(), 1u);
    ASSERT_EQ(Log::lines().size(), 2u);
    EXPECT_NE(Log::lines()[0].find("'rope'"), std::string::npos) << Log::lines()[0];
    EXPECT_NE(Log::lines()[0].find("blend shape 1"), std::string::npos) << Log::lines()[0];

    const FrameDesc f = collect();
    ASSERT_EQ(f.items.size(), 1u);
    // The addresses are compared because the frame points at the component's own vector and holds
    // no copy of the weights.
    EXPECT_EQ(f.items[0].blendShapeWeights, &s->blendShapeWeights);
}

// Adds exactly one particle per component, so the particle count tells how many sources the walk
// visited.
struct Sparks : Component, ParticleSource {
    void collectParticles(std::vector<ParticleDraw>& out) const override {
        out.push_back({gameObject().position(), {1, 1, 0, 1}, 0.2f});
    }
};

TEST_F(SceneRenderTest, CollectTakesActiveEnabledRenderersLabelsAndParticles) {
    MaterialPtr blue = makeMaterial("Blue", {0, 0, 1, 1});
    MeshRenderer* shown = block("shown", red, {1, 2, 3});
    shown->setSharedMaterials({red, blue});  // one item per material slot
    block("disabled", red)->setEnabled(false);
    MeshRenderer* hidden = block("hidden child", red);
    GameObject* parent = scene().createObject("inactive parent");
    // The block's own object stays active and only its parent is switched off, so the walk has to
    // respect the state of the ancestors.
    hidden->gameObject().setParent(parent);
    parent->SetActive(false);
    block("no mesh", red)->mesh = nullptr;

    GameObject* labelObject = scene().createObject("label");
    labelObject->setPosition({0, 1, 0});
    labelObject->setLocalScale({2, 2, 2});
    auto* label = labelObject->addComponent<TextLabel>();
    label->text = "25";
    label->fontSize = 0.3f;
    scene().createObject("blank")->addComponent<TextLabel>();  // empty text shows nothing
    scene().createObject("sparks")->addComponent<Sparks>();

    const FrameDesc f = collect();
    // Both items come from the block named "shown", one for each of its two slots. The disabled,
    // hidden and meshless blocks add none.
    ASSERT_EQ(f.items.size(), 2u);
    EXPECT_EQ(f.items[0].material, red.get());
    EXPECT_EQ(f.items[1].material, blue.get());
    EXPECT_EQ(glm::vec3(f.items[0].model[3]), glm::vec3(1, 2, 3));
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text, "25");
    // The height is the font size times the object's scale: 0.3 * 2 = 0.6.
    EXPECT_FLOAT_EQ(f.labels[0].height, 0.6f);
    EXPECT_EQ(f.particles.size(), 1u);

    parent->SetActive(true);
    // The hidden block now adds its single slot, 2 + 1 = 3, while the disabled and meshless ones
    // stay out.
    EXPECT_EQ(collect().items.size(), 3u);
}

TEST_F(SceneRenderTest, CameraTaggedMainWinsOverTheFirstOne) {
    GameObject* first = scene().createObject("first camera");
    first->addComponent<Camera>()->fieldOfView = 40.0f;
    GameObject* main = scene().createObject("main camera");
    main->setTag("MainCamera");
    main->setPosition({0, 5, -7});
    auto* cam = main->addComponent<Camera>();
    cam->fieldOfView = 50.0f;
    EXPECT_EQ(collect().camera.fieldOfView, 50.0f);
    EXPECT_EQ(collect().camera.position, glm::vec3(0, 5, -7));
    cam->setEnabled(false);
    // The tagged object is still there, but its camera is disabled, so the choice falls back to
    // the untagged one.
    EXPECT_EQ(collect().camera.fieldOfView, 40.0f);
}

TEST_F(SceneRenderTest, SceneDrawsThroughItsCameraWithBlocksBatched) {
    ASSERT_OFFSCREEN_GL();
    Renderer& renderer = *rendertest::OffscreenGl::get().renderer;
    RenderTarget target(128, 128);
    GameObject* camObject = scene().createObject("camera");
    camObject->setPosition({0, 0, -10});
    camObject->addComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    std::vector<MeshRenderer*> blocks;
    // A ten by ten grid with a step of 0.5, centred on the view axis: block 37 sits at x = 7 * 0.5
    // - 2.25 = 1.25 and y = 3 * 0.5 - 2.25 = -0.75. The scale of 0.45 set below is smaller than
    // the step.
    for (int i = 0; i < 100; ++i)
        blocks.push_back(block("Red", red, {float(i % 10) * 0.5f - 2.25f, float(i / 10) * 0.5f - 2.25f, 0}));
    for (MeshRenderer* b : blocks) b->gameObject().setLocalScale(glm::vec3(0.45f));

    FrameStats stats = renderScene(scene(), renderer, target);
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.instances, 100);
    // With an even number of blocks per side the nearest centres are at 0.25 on either side of the
    // axis, so the exact middle of the picture falls between blocks. Three pixels off lands on
    // one.
    const glm::ivec4 centre = rendertest::pixelAt(target.readPixels(), 64 + 3, 64 + 3);
    EXPECT_GT(centre.x, 100);
    EXPECT_EQ(centre.y, 0);

    // One block takes its own material to flash: it leaves the batch, the others stay together.
    blocks[0]->material()->enableKeyword("_EMISSION");
    stats = renderScene(scene(), renderer, target);
    EXPECT_EQ(stats.drawCalls, 2);
    blocks[1]->setEnabled(false);
    stats = renderScene(scene(), renderer, target);
    // Instances are summed over both calls: 98 blocks in the batch plus the flashing one.
    EXPECT_EQ(stats.instances, 99);
}

}  // namespace
}  // namespace engine
