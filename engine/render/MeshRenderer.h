#pragma once
// Renderers: components that draw a mesh of their object with a list of materials.
//
// Materials are shared assets until a renderer asks for its own: material() and materials() copy each
// shared slot on first access and keep the copy, so changing it (texture offset, keywords, render
// queue) changes this renderer only. sharedMaterial() and sharedMaterials() give the slots as they are.
// A disabled renderer, or one on an inactive object, draws nothing.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class RenderComponent : public Component {
public:
    // The slots as assigned; whatever they point to, nothing is copied.
    const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
    MaterialPtr sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    // Puts shared assets into the slots; a later material() copies them again.
    void setSharedMaterials(std::vector<MaterialPtr> materials);
    void setSharedMaterial(MaterialPtr material);

    // This renderer's own instances, made from the shared slots on first access.
    std::vector<MaterialPtr> materials();
    // Own instance of slot 0 (null when the renderer has no material).
    MaterialPtr material();
    // Uses `material` in slot 0 as this renderer's own: no copy is made of it later.
    void setMaterial(MaterialPtr material);
    void setMaterials(std::vector<MaterialPtr> materials);

    // True when slot `i` holds an instance this renderer owns (made by material() or given by setMaterial()).
    bool ownsMaterial(size_t i) const { return i < own_.size() && own_[i]; }

protected:
    MaterialPtr ownSlot(size_t i);

    std::vector<MaterialPtr> materials_;  // level data: "materials"
    std::vector<bool> own_;               // runtime: which slots are this renderer's own (fresh in a clone)
};

// Draws `mesh` once per material slot.
class MeshRenderer : public RenderComponent {
public:
    MeshPtr mesh;  // level data: "mesh"

    static void registerType();
};

// A mesh with blend shapes whose weights game code sets by index.
class SkinnedMeshRenderer : public RenderComponent {
public:
    MeshPtr sharedMesh;                    // level data: "mesh"
    std::vector<float> blendShapeWeights;  // level data: "blendShapeWeights"; percent, by shape index

    // Sets shape `index` to `weight` percent. An index the mesh has no shape for is logged and ignored.
    void setBlendShapeWeight(int index, float weight);
    // 0 for a shape that has no weight set or does not exist.
    float getBlendShapeWeight(int index) const;

    static void registerType();
};

}  // namespace engine
