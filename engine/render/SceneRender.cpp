/*
 * Turns the active part of a scene into a FrameDesc and hands it to the renderer. One walk over
 * the active objects sorts enabled components by dynamic type into draw items, labels and
 * particles, and notes camera candidates on the way; the view is taken once the walk is over.
 * renderScene builds its frame on the stack, so the raw pointers in it need to stay valid just for
 * that one render call.
 */
#include "engine/render/SceneRender.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSource.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/TextLabel.h"

namespace engine {

void registerRenderComponents() {
    MeshRenderer::registerType();
    SkinnedMeshRenderer::registerType();
    Camera::registerType();
    TextLabel::registerType();
    registerRenderAssetKinds();
}

namespace {

void addMaterials(FrameDesc& frame, const RenderComponent& r, const Mesh* mesh, const glm::mat4& model,
                  const std::vector<float>* weights) {
    // Each non-null material draws the whole mesh again: three slots with one empty give two items
    // that share mesh, matrix and weights.
    for (const MaterialPtr& m : r.sharedMaterials())
        if (m) frame.items.push_back(DrawItem{mesh, m.get(), model, weights});
}

}  // namespace

void collectScene(const Scene& scene, FrameDesc& frame) {
    frame.items.clear();
    frame.particles.clear();
    frame.labels.clear();
    const Camera* tagged = nullptr;
    const Camera* first = nullptr;
    scene.visitActive([&](GameObject& o) {
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            const Component* comp = c.get();
            if (auto* mr = dynamic_cast<const MeshRenderer*>(comp)) {
                if (mr->mesh) addMaterials(frame, *mr, mr->mesh.get(), o.localToWorldMatrix(), nullptr);
            } else if (auto* sr = dynamic_cast<const SkinnedMeshRenderer*>(comp)) {
                if (sr->sharedMesh)
                    addMaterials(frame, *sr, sr->sharedMesh.get(), o.localToWorldMatrix(), &sr->blendShapeWeights);
            } else if (auto* label = dynamic_cast<const TextLabel*>(comp)) {
                if (!label->text.empty()) frame.labels.push_back(label->draw());
            } else if (auto* cam = dynamic_cast<const Camera*>(comp)) {
                if (!first) first = cam;
                if (!tagged && o.compareTag("MainCamera")) tagged = cam;
            }
            // Tested apart from the chain above, so a component that already matched there can
            // also emit particles.
            if (auto* particles = dynamic_cast<const ParticleSource*>(comp))
                particles->collectParticles(frame.particles);
        }
        return true;
    });
    // The tagged camera wins even when an untagged one came earlier in the walk.
    if (const Camera* cam = tagged ? tagged : first) frame.camera = cam->view();
}

FrameStats renderScene(const Scene& scene, Renderer& renderer, RenderTarget& target, const DirectionalLight& light) {
    FrameDesc frame;
    frame.light = light;
    collectScene(scene, frame);
    return renderer.render(frame, target);
}

}  // namespace engine
