/*
 * Advances the world by one step and answers rays and sphere queries. A step applies pending
 * collider changes, simulates if a body is awake, converts Bullet's transforms back to object
 * poses and finally works out contacts from those poses. The raycast applies pending changes as
 * well, so it sees moves made since the last step.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

// ---- stepping

void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    w.flush();
    w.optimizeTreeAfterBulkInserts();
    // Cleared before any branch, so a step that simulates nothing reports no moved bodies.
    movedBodies_.clear();

    bool anyAwake = false;
    for (uint32_t i : w.dynamicList) {
        Impl::Slot& s = w.slots[i];
        s.wasAwake = s.attached && s.object->isActive();
        anyAwake = anyAwake || s.wasAwake;
    }
    if (dt > 0.0f && anyAwake) {
        // One step of exactly dt: the caller runs the fixed-step clock.
        w.world.stepSimulation(dt, 0, dt);
        // The simulation step has already updated the broad phase pairs, so the separate pass
        // below is not needed.
        w.proxiesChanged = false;
        for (uint32_t i : w.dynamicList) {
            Impl::Slot& s = w.slots[i];
            // A body that fell asleep in this step still moved in it.
            if (!s.wasAwake && !(s.attached && s.object->isActive())) continue;
            const btTransform& t = s.object->getWorldTransform();
            s.pose.rotation = normalizedOrIdentity(toGlm(t.getRotation()));
            const glm::mat3 r = glm::mat3_cast(s.pose.rotation);
            const ColliderPose before = s.pose;
            // Bullet's origin is the shape's centre, so the rotated, scaled centre offset is taken
            // off to get the object's position. With centre (0, 1, 0), scale 2 and no rotation, a
            // Bullet origin of (0, 5, 0) gives (0, 3, 0).
            s.pose.position = toGlm(t.getOrigin()) - r * (s.pose.scale * s.shape.center);
            w.computeWorldShape(s);
            if (!s.inBounds) {
                // Flung out of range: the body stops where it was last in range, out of the tree.
                s.pose = before;
                w.computeWorldShape(s);
                w.keepOut(i);
                continue;
            }
            movedBodies_.push_back(w.handleOf(i));
            w.markContactDirty(i);
        }
    } else if (w.proxiesChanged) {
        // Nothing to simulate, but let the tree settle moved and new leaves into its static set.
        w.broadphase.calculateOverlappingPairs(&w.dispatcher);
        w.proxiesChanged = false;
    }
    // Runs even when nothing was simulated, since code may have moved or enabled colliders.
    w.computeContacts(triggerEnters_);
}

// ---- queries

std::optional<ColliderHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 uint32_t layerMask) {
    Impl& w = *impl_;
    const float len = glm::length(direction);
    // The negated comparisons also reject NaN, which fails every comparison. An infinite
    // maxDistance passes.
    if (!(len > 0.0f) || !std::isfinite(len) || !(maxDistance >= 0.0f) || layerMask == 0) return std::nullopt;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return std::nullopt;
    w.flush();

    Impl::RayCollector cb;
    cb.impl = &w;
    cb.origin = origin;
    // With unit length, distances along the ray are world units, whatever the length of the
    // caller's direction.
    cb.dir = direction / len;
    cb.maxDistance = maxDistance;
    cb.mask = layerMask;
    for (int k = 0; k < 3; ++k) {
        // A zero component would divide to infinity, and infinity times zero in the box test is
        // NaN; a large finite number avoids that.
        cb.m_rayDirectionInverse[k] = cb.dir[k] == 0.0f ? BT_LARGE_FLOAT : 1.0f / cb.dir[k];
        cb.m_signs[k] = cb.m_rayDirectionInverse[k] < 0.0f;
    }
    cb.m_lambda_max = std::min(maxDistance, 1e30f);
    // The end point must be finite: for an infinite distance, a zero direction component times
    // infinity would be NaN.
    const float reach = std::min(maxDistance, 1e6f);
    w.broadphase.rayTest(toBt(origin), toBt(origin + cb.dir * reach), cb);
    if (!cb.found) return std::nullopt;
    return ColliderHit{w.handleOf(cb.best), origin + cb.dir * cb.bestHit.distance, cb.bestHit.distance,
                       cb.bestHit.normal};
}

bool PhysicsWorld::checkSphere(glm::vec3 center, float radius, uint32_t layerMask) {
    // The null output list asks for a yes or no only.
    return impl_->sphereQuery(center, radius, layerMask, nullptr);
}

std::vector<ColliderHandle> PhysicsWorld::overlapSphere(glm::vec3 center, float radius, uint32_t layerMask) {
    std::vector<ColliderHandle> out;
    impl_->sphereQuery(center, radius, layerMask, &out);
    return out;
}

}  // namespace engine
