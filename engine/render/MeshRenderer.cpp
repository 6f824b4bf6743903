/*
 * Keeps track of which material slots a renderer owns and which it shares, and stores blend-shape
 * weights. The flags in own_ run parallel to materials_, but own_ may be shorter, because
 * registerType() exposes only materials_ as a field; a missing flag counts as shared. ownSlot()
 * closes that gap and makes the copy on first access.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/AssetFields.h"

namespace engine {

void RenderComponent::setSharedMaterials(std::vector<MaterialPtr> materials) {
    materials_ = std::move(materials);
    own_.assign(materials_.size(), false);
}

void RenderComponent::setSharedMaterial(MaterialPtr material) {
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = std::move(material);
    own_.resize(materials_.size(), false);
    own_[0] = false;
}

// `i` must be below materials_.size(). The first call on a shared slot replaces it with a copy,
// and later calls return that same copy.
MaterialPtr RenderComponent::ownSlot(size_t i) {
    own_.resize(materials_.size(), false);
    if (!materials_[i]) return nullptr;
    if (!own_[i]) {
        materials_[i] = instantiateMaterial(*materials_[i]);
        own_[i] = true;
    }
    return materials_[i];
}

// Two slots that share one material end up with separate copies. The returned vector is itself a
// copy, so replacing its entries does not change the slots.
std::vector<MaterialPtr> RenderComponent::materials() {
    for (size_t i = 0; i < materials_.size(); ++i) ownSlot(i);
    return materials_;
}

MaterialPtr RenderComponent::material() { return materials_.empty() ? nullptr : ownSlot(0); }

void RenderComponent::setMaterial(MaterialPtr material) {
    setSharedMaterial(std::move(material));
    // Must come after setSharedMaterial(), which clears the flag.
    own_[0] = materials_[0] != nullptr;
}

void RenderComponent::setMaterials(std::vector<MaterialPtr> materials) {
    materials_ = std::move(materials);
    // Marked as owned, so materials() returns these very instances.
    own_.assign(materials_.size(), true);
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    // Without a mesh there are no shapes, so the mesh must be assigned before any weight.
    const int shapes = sharedMesh ? sharedMesh->blendShapeCount() : 0;
    if (index < 0 || index >= shapes) {
        Log::error("SkinnedMeshRenderer on '" + gameObject().path() + "': blend shape " + std::to_string(index) +
                   " does not exist (its mesh has " + std::to_string(shapes) +
                   "); give the renderer a mesh with that shape");
        return;
    }
    // The list grows only as far as needed: setting index 3 on an empty list stores 0, 0, 0 and
    // then the weight.
    if (blendShapeWeights.size() <= static_cast<size_t>(index))
        blendShapeWeights.resize(static_cast<size_t>(index) + 1, 0.0f);
    blendShapeWeights[static_cast<size_t>(index)] = weight;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= blendShapeWeights.size()) return 0.0f;
    return blendShapeWeights[static_cast<size_t>(index)];
}

void MeshRenderer::registerType() {
    ComponentRegistry::global()
        .add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field<std::vector<MaterialPtr>>("materials", &MeshRenderer::materials_);
}

void SkinnedMeshRenderer::registerType() {
    ComponentRegistry::global()
        .add<SkinnedMeshRenderer>("SkinnedMeshRenderer")
        .field("mesh", &SkinnedMeshRenderer::sharedMesh)
        .field<std::vector<MaterialPtr>>("materials", &SkinnedMeshRenderer::materials_)
        .field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights);
}

}  // namespace engine
