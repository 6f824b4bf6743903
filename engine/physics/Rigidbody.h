#pragma once
// A rigid body: makes the collider on its own object fall and spin under the simulation. While it
// is dynamic the simulation owns the object's world pose and writes it back after every physics
// step; a kinematic body is moved by code like any other collider. It can be added and removed at
// run time; removing it leaves the object where the simulation last put it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Collider;

class Rigidbody : public Component {
public:
    float mass() const { return mass_; }
    void setMass(float m);
    bool isKinematic() const { return isKinematic_; }
    // Switching back to dynamic starts the body at rest from where the object stands.
    void setIsKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);

    // Impulses in world axes: a change of momentum (units/s times mass) and of angular momentum.
    // Ignored while kinematic; without a collider in the world they are dropped with an error line.
    void AddForce(Vec3 impulse);
    void AddTorque(Vec3 torqueImpulse);

    Vec3 velocity() const;
    Vec3 angularVelocity() const;
    // The collider this body drives (the first one on its object that takes part in the scene).
    Collider* collider() const;

    void OnEnable() override;
    void OnDisable() override;
    static void registerType();

private:
    friend class Collider;
    // Attaches to the first registered collider of the object, if not attached yet.
    void link();
    void unlink();
    // Logs that `what` was dropped for want of a collider in the world.
    void dropped(const char* what) const;
    RigidBodySettings settings() const { return {mass_, isKinematic_, useGravity_}; }
    bool linked() const;

    float mass_ = 1.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    Collider* collider_ = nullptr;  // valid while linked(): a collider clears it when it leaves
};

}  // namespace engine
