/*
 * Ties a rigid body to one collider of its own object and forwards mass, kinematic mode, gravity
 * and impulses to the physics world under that collider's handle. Enabling picks the collider and
 * adds the body; disabling removes it. The three settings are kept here as well as in the world,
 * so a change made while unlinked still counts: the next link() passes them all on. Impulses are
 * not kept, and without a link they are logged and lost.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

bool Rigidbody::linked() const {
    return collider_ && collider_->physics_ && collider_->physics_->world().isValid(collider_->handle_);
}

Collider* Rigidbody::collider() const { return linked() ? collider_ : nullptr; }

void Rigidbody::link() {
    if (linked()) return;
    // A pointer that failed linked() is stale, so it is cleared in case no collider qualifies
    // below.
    collider_ = nullptr;
    // An enabled collider first; one that is switched off still carries the body (it moves, collides
    // with nothing).
    for (bool wantEnabled : {true, false}) {
        // With one collider switched off and a later one on, the first pass takes the later one;
        // with both off, the second pass takes the first.
        for (Collider* c : gameObject().getComponents<Collider>()) {
            if (!c->physics_ || !c->physics_->world().isValid(c->handle_)) continue;
            if (c->physics_->world().isEnabled(c->handle_) != wantEnabled) continue;
            collider_ = c;
            // The body starts from where the object stands now, not where it stood at the last push.
            c->physics_->push(*c);
            c->physics_->world().addRigidBody(c->handle_, settings());
            return;
        }
    }
}

void Rigidbody::dropped(const char* what) const {
    Log::error("Rigidbody on '" + gameObject().path() + "': " + what +
               " dropped: the object has no collider in the physics world (add a BoxCollider or SphereCollider, "
               "and keep the object active)");
}

void Rigidbody::unlink() {
    // The world needs the handle to find the body, so the pointer is cleared only afterwards.
    if (linked()) collider_->physics_->world().removeRigidBody(collider_->handle_);
    collider_ = nullptr;
}

void Rigidbody::OnEnable() { link(); }
void Rigidbody::OnDisable() { unlink(); }

void Rigidbody::setMass(float m) {
    mass_ = m;
    if (linked()) collider_->physics_->world().setMass(collider_->handle_, m);
}

void Rigidbody::setIsKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (!linked()) return;
    // As in link(), the pose goes first, so the switch starts from where the object stands now.
    collider_->physics_->push(*collider_);
    collider_->physics_->world().setKinematic(collider_->handle_, on);
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (linked()) collider_->physics_->world().setUseGravity(collider_->handle_, on);
}

void Rigidbody::AddForce(Vec3 impulse) {
    if (!linked()) return dropped("an impulse");
    collider_->physics_->world().addImpulse(collider_->handle_, impulse);
}

void Rigidbody::AddTorque(Vec3 torqueImpulse) {
    if (!linked()) return dropped("a torque impulse");
    collider_->physics_->world().addTorqueImpulse(collider_->handle_, torqueImpulse);
}

Vec3 Rigidbody::velocity() const {
    return linked() ? collider_->physics_->world().linearVelocity(collider_->handle_) : Vec3(0.0f);
}

Vec3 Rigidbody::angularVelocity() const {
    return linked() ? collider_->physics_->world().angularVelocity(collider_->handle_) : Vec3(0.0f);
}

// The fields bind to the members, not the setters; link() hands their values to the world through
// settings().
void Rigidbody::registerType() {
    ComponentRegistry::global()
        .add<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("useGravity", &Rigidbody::useGravity_);
}

}  // namespace engine
