/*
 * Registers the rig components and hands SoftBones a callback that translates physics colliders
 * into its own shape type, so the conversion between the two lives here.
 */
#include "engine/rig/RigComponents.h"

#include <optional>

#include "engine/physics/Collider.h"
#include "engine/rig/Rope.h"
#include "engine/rig/SoftBones.h"
#include "engine/rig/VirtualCamera.h"

namespace engine {

void registerRigComponents() {
    Rope::registerType();
    SoftBones::registerType();
    VirtualCamera::registerType();
    // Soft bones collide with the world shapes of the physics colliders they list that take part.
    SoftBones::setColliderShapeSource([](const Component& c) -> std::optional<SoftBoneCollider> {
        const auto* col = dynamic_cast<const Collider*>(&c);
        // The cast gives null for a component that is not a collider. Activity is tested on every
        // call, so switching a collider off takes effect at the next query.
        if (!col || !col->isActiveAndEnabled()) return std::nullopt;
        const ColliderWorldShape w = col->worldShape();
        SoftBoneCollider s;
        s.shape = w.type == ShapeType::Box ? SoftBoneCollider::Shape::Box : SoftBoneCollider::Shape::Sphere;
        s.center = w.center;
        s.rotation = w.rotation;
        s.halfExtents = w.halfExtents;
        s.radius = w.radius;
        return s;
    });
}

}  // namespace engine
