#pragma once
// Raises the render queue of a list of skinned meshes to 3002 once, on the first frame, so they draw
// after everything with a lower queue. Only these renderers' own material instances change.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"

class MaskObject : public engine::Component {
public:
    static constexpr int kMaskedQueue = 3002;

    static void registerType();
    // Problems of the list's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const MaskObject& m);

    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> ObjMasked;

    void Start() override;
};
