#pragma once

#include <cstdint>
#include <vector>

#include "engine/rig/RigPose.h"

namespace engine {

// How a bone rests: its offset and rotation in its parent bone's frame (the root bone's in the anchor's).
struct SoftBoneRest {
    int32_t parent = -1;  // index of the parent bone; -1 only for bone 0, the root
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A shape that bones are pushed out of. Boxes are oriented (rotation), spheres ignore rotation.
struct SoftBoneCollider {
    enum class Shape { Sphere, Box };
    Shape shape = Shape::Sphere;
    glm::vec3 center{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;          // sphere
};

// Settings of the wobble. The per-frame factors are defined per 1/60 s and rescaled to the
// actual substep, so the look does not depend on the frame rate.
struct SoftBoneSettings {
    float damping = 0.1f;      // 0..1: share of a bone's velocity lost per 1/60 s
    float elasticity = 0.1f;   // 0..1: share of the way back to the rest pose pulled per 1/60 s
    float stiffness = 0.1f;    // 0..1: 0 lets a bone swing freely, 1 holds it at its rest pose
    float inertia = 0.0f;      // 0..1: share of the anchor's motion that bones follow at once (1: rigidly)
    float radius = 0.1f;       // radius of every bone's collision sphere
    glm::vec3 gravity{0.0f};   // constant acceleration, units/s^2
    float blendWeight = 1.0f;  // 0 shows the rest pose, 1 the simulated pose
};

// One tree of bones under an anchor pose (a chain in the simple case; a bone may have several
// children). Bone 0 is the root and stays on its rest pose relative to the anchor; every other
// bone is a damped spring toward its rest pose relative to its parent's current pose, kept at
// its rest distance from the parent and pushed out of the colliders. Independent of the scene graph.
class SoftBonesSim {
public:
    // Replaces the bones and puts them on their rest poses under `anchor`.
    // Returns false (and holds no bones) when the parents do not form a tree rooted at bone 0
    // with every parent listed before its children.
    bool build(const std::vector<SoftBoneRest>& bones, const RigPose& anchor);
    void clear();

    // The collider list is replaced as a whole.
    void setColliders(std::vector<SoftBoneCollider> colliders) { colliders_ = std::move(colliders); }
    const std::vector<SoftBoneCollider>& colliders() const { return colliders_; }

    // A disabled simulation holds its bones where they are; enabling it again starts the
    // bones afresh from their rest poses on the next step.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    void setSettings(const SoftBoneSettings& s);
    const SoftBoneSettings& settings() const { return settings_; }

    // Advances by dt seconds with the anchor moved to `anchor` (substeps of at most 1/60 s).
    void step(float dt, const RigPose& anchor);
    // Puts every bone on its rest pose under `anchor`, at rest.
    void reset(const RigPose& anchor);

    int32_t boneCount() const { return static_cast<int32_t>(rest_.size()); }
    const SoftBoneRest& rest(int32_t i) const { return rest_[static_cast<size_t>(i)]; }
    // The pose each bone is shown at: rest pose and simulated pose blended by blendWeight.
    glm::vec3 blendedPosition(int32_t i) const;
    glm::quat blendedRotation(int32_t i) const;
    // The rest pose of bone i as it follows from the anchor through the rest offsets alone.
    RigPose restPose(int32_t i) const { return restPose_[static_cast<size_t>(i)]; }

private:
    void substep(float h, const RigPose& anchor, const glm::vec3& anchorDelta);
    void computeRestPoses(const RigPose& anchor);
    void collide(glm::vec3& p) const;

    std::vector<SoftBoneRest> rest_;
    std::vector<float> restLength_;
    std::vector<glm::vec3> pos_;
    std::vector<glm::vec3> prev_;
    std::vector<glm::quat> rot_;
    std::vector<RigPose> restPose_;
    std::vector<SoftBoneCollider> colliders_;
    SoftBoneSettings settings_;
    RigPose anchor_;
    bool enabled_ = true;
    bool restart_ = false;
};

}  // namespace engine
