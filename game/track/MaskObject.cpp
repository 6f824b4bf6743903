/*
 * Writes one render queue value into the materials of each listed renderer at start, while
 * validate reports empty entries by their zero-based index.
 */
#include "game/track/MaskObject.h"

#include "engine/core/ComponentRegistry.h"

void MaskObject::registerType() {
    engine::ComponentRegistry::global()
        .add<MaskObject>("MaskObject")
        .field("ObjMasked", &MaskObject::ObjMasked)
        .validate(&MaskObject::validate);
}

std::vector<std::pair<std::string, std::string>> MaskObject::validate(const MaskObject& m) {
    std::vector<std::pair<std::string, std::string>> problems;
    for (size_t i = 0; i < m.ObjMasked.size(); ++i)
        if (!m.ObjMasked[i]) problems.emplace_back("ObjMasked", "entry " + std::to_string(i) + " is empty");
    return problems;
}

void MaskObject::Start() {
    // The queue is assigned, not added to, so a renderer listed twice ends up the same.
    for (const auto& entry : ObjMasked) {
        engine::SkinnedMeshRenderer* r = entry.get();
        if (!r) continue;  // destroyed before the first frame
        // materials() hands out this renderer's own instances: shared assets keep their queue.
        for (const engine::MaterialPtr& m : r->materials())
            if (m) m->renderQueue = kMaskedQueue;
    }
}
