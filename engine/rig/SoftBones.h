#pragma once
// Soft-body bones: the object tree under a root wobbles as one bone chain and is pushed out of a
// list of colliders. The component's own enable switch turns the simulation on and off.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/rig/SoftBonesSim.h"

namespace engine {

class GameObject;

// One bone as the component shows it in this frame.
struct SoftBone {
    Ref<GameObject> object;
    Vec3 blendedPosition{0.0f};
    Quat blendedRotation = identityRotation();
};

struct SoftBoneChain {
    Ref<GameObject> root;
    std::vector<SoftBone> bones;  // the root first, then its subtree depth first in child order
};

class SoftBones : public Component {
public:
    // Turns a collider component of the list into the shape bones are pushed out of; nothing for
    // one that takes part in nothing now (switched off, on an inactive object). The physics
    // module sets it; without it the list is kept but nothing collides.
    using ColliderShapeSource = std::function<std::optional<SoftBoneCollider>(const Component&)>;
    static void setColliderShapeSource(ColliderShapeSource source);

    Ref<GameObject> root;  // root of the chain; the tree under it is read when the chain is built
    float damping = 0.1f;
    float elasticity = 0.1f;
    float stiffness = 0.1f;
    float inertia = 0.0f;
    float radius = 0.1f;
    Vec3 gravity{0.0f};
    float blendWeight = 1.0f;

    // A new root: the chain is built from the tree under it on the next simulation step.
    void setRoot(GameObject* newRoot);
    // Replaces the collider list as a whole; empty slots (null) are allowed and skipped.
    void setColliders(std::vector<Ref<Component>> list) { colliders_ = std::move(list); }
    const std::vector<Ref<Component>>& colliders() const { return colliders_; }

    // The chains (one, once a root is set) with each bone's object and blended world pose.
    const std::vector<SoftBoneChain>& chains() const { return chains_; }

    void OnEnable() override;
    void LateUpdate() override;

    const SoftBonesSim& sim() const { return sim_; }
    static void registerType();

private:
    RigPose anchorPose() const;
    void build();
    void pushSettings();
    void refreshChain();

    std::vector<Ref<Component>> colliders_;
    std::vector<SoftBoneChain> chains_;
    SoftBonesSim sim_;
    Ref<GameObject> builtRoot_;
    bool needsBuild_ = true;
};

}  // namespace engine
