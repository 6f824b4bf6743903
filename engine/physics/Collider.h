#pragma once
// Collider components: a box or a sphere on a scene object, taking part in the scene's physics world
// while the object is active and the component enabled (the component's own enable switch is the
// collider's). It joins the world when its object first becomes active, switched off if the component
// is: a rigid body on the object moves under the simulation either way. The object's world pose and scale place the shape; `center` offsets it in the
// object's frame. Moving the object (or an ancestor) or changing its layer reaches the world before
// the next physics step or query.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Rigidbody;
class ScenePhysics;

// A collider's shape in world space, as queries and contacts see it.
struct ColliderWorldShape {
    ShapeType type = ShapeType::Box;
    Vec3 center{0.0f};
    Quat rotation = identityRotation();
    Vec3 halfExtents{0.5f};  // boxes
    float radius = 0.5f;     // spheres
};

class Collider : public Component {
public:
    Collider();

    bool isTrigger() const { return isTrigger_; }
    // A trigger reports contacts and is found by queries, but nothing collides with it.
    void setIsTrigger(bool on);
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);

    // The rigid body that moves this collider, if any.
    Rigidbody* attachedRigidbody() const;
    // The world's handle; none until the collider first takes part in a scene.
    ColliderHandle handle() const { return handle_; }
    // Computed from the object's current transform.
    ColliderWorldShape worldShape() const;
    virtual ColliderShape localShape() const = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformChanged() override;

protected:
    void shapeChanged();

    bool isTrigger_ = false;
    Vec3 center_{0.0f};

private:
    friend class ScenePhysics;
    friend class Rigidbody;
    // Registers the collider in the scene's world (enabled or not) unless it is there already.
    void join(bool enabled);

    ScenePhysics* physics_ = nullptr;
    ColliderHandle handle_;
    bool queued_ = false;       // waiting in the scene's list of moved colliders
    bool writingBack_ = false;  // the physics step is writing the body's pose to the object
};

class BoxCollider : public Collider {
public:
    // Full edge lengths in the object's frame (before its scale).
    Vec3 size() const { return size_; }
    void setSize(Vec3 s);
    ColliderShape localShape() const override;
    static void registerType();

private:
    Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float r);
    ColliderShape localShape() const override;
    static void registerType();

private:
    float radius_ = 0.5f;
};

}  // namespace engine
