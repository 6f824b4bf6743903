/*
 * Stores rigid body settings in the collider's slot and passes them to Bullet while the body is
 * dynamic. Settings are remembered for kinematic bodies too, though no btRigidBody takes them
 * then. Switching between dynamic and not dynamic rebuilds the collider's Bullet object, while
 * mass and gravity changes are applied to the existing one. A stale handle makes setters do
 * nothing and getters return a default.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

// ---- rigid bodies

void PhysicsWorld::addRigidBody(ColliderHandle h, const RigidBodySettings& settings) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    if (!s) return;
    // Taken before the settings are replaced, so the comparison below sees whether the collider
    // really changes kind. Only then is a rebuild needed.
    const bool wasDynamic = s->isDynamic();
    s->hasBody = true;
    s->body = settings;
    if (wasDynamic != s->isDynamic()) {
        w.rebuild(h.index);
    } else if (btRigidBody* rb = s->rigid()) {
        w.applyBodyMass(*s, *rb);
    }
}

void PhysicsWorld::removeRigidBody(ColliderHandle h) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    if (!s || !s->hasBody) return;
    const bool wasDynamic = s->isDynamic();
    s->hasBody = false;
    // Removing a kinematic body needs no rebuild, as its collider was not being simulated.
    if (wasDynamic) w.rebuild(h.index);
}

bool PhysicsWorld::hasRigidBody(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s && s->hasBody;
}

void PhysicsWorld::setKinematic(ColliderHandle h, bool isKinematic) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    // Returning when nothing changes matters for a moving body: a rebuild would start it again at
    // rest.
    if (!s || !s->hasBody || s->body.isKinematic == isKinematic) return;
    s->body.isKinematic = isKinematic;
    w.rebuild(h.index);
}

bool PhysicsWorld::isKinematic(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s && s->hasBody && s->body.isKinematic;
}

void PhysicsWorld::setUseGravity(ColliderHandle h, bool useGravity) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    if (!s || !s->hasBody) return;
    s->body.useGravity = useGravity;
    if (btRigidBody* rb = s->rigid()) {
        w.applyBodyGravity(*s, *rb);
        // Bullet does not move a sleeping body, so without waking it one at rest in mid-air would
        // stay there after gravity is switched on.
        rb->activate(true);
    }
}

void PhysicsWorld::setMass(ColliderHandle h, float mass) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    if (!s || !s->hasBody) return;
    // Bullet treats zero mass as a static body, so zero or negative input is raised to the
    // minimum: setMass(h, 0) stores 1e-7.
    s->body.mass = std::max(mass, kMinMass);
    if (btRigidBody* rb = s->rigid()) w.applyBodyMass(*s, *rb);
}

float PhysicsWorld::mass(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return (s && s->hasBody) ? s->body.mass : 0.0f;
}

void PhysicsWorld::addImpulse(ColliderHandle h, glm::vec3 impulse) {
    Impl::Slot* s = impl_->get(h);
    if (!s) return;
    // Null for a plain or kinematic collider; the impulse is then dropped, not saved for later.
    if (btRigidBody* rb = s->rigid()) {
        rb->applyCentralImpulse(toBt(impulse));
        rb->activate(true);
    }
}

void PhysicsWorld::addTorqueImpulse(ColliderHandle h, glm::vec3 torqueImpulse) {
    Impl::Slot* s = impl_->get(h);
    if (!s) return;
    if (btRigidBody* rb = s->rigid()) {
        rb->applyTorqueImpulse(toBt(torqueImpulse));
        // Applying an impulse changes the velocity but does not wake the body, so it is woken
        // here.
        rb->activate(true);
    }
}

glm::vec3 PhysicsWorld::linearVelocity(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    const btRigidBody* rb = s ? s->rigid() : nullptr;
    return rb ? toGlm(rb->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::angularVelocity(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    // Without a dynamic body there is no simulated velocity, and the answer is zero.
    const btRigidBody* rb = s ? s->rigid() : nullptr;
    return rb ? toGlm(rb->getAngularVelocity()) : glm::vec3(0.0f);
}

}  // namespace engine
