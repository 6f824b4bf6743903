#pragma once
// The physics of a scene: its PhysicsWorld, kept in step with the collider components, and the
// queries that game code asks in terms of components.
//
// At each physics step (the scene's simulation point) the colliders moved since the last push go
// to the world, the world steps, dynamic bodies' poses are written to their objects, and the pairs
// that began to touch get OnTriggerEnter, on every component of both objects, in the world's order.
// A pair whose side was switched off or destroyed by an earlier call of the same step is skipped.
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Collider;
class GameObject;
class Scene;

struct RaycastHit {
    Ref<Collider> collider;  // null when nothing was hit (or the collider is gone since)
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    // The hit collider's object, or null.
    GameObject* gameObject() const;
};

class ScenePhysics : public SceneSystem {
public:
    explicit ScenePhysics(Scene& scene);
    ~ScenePhysics() override;

    PhysicsWorld& world() { return world_; }
    Scene& scene() const { return scene_; }

    void physicsStep(float fs) override;
    // Pushes every collider moved since the last push (done before each step and query).
    void sync();

    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask);
    bool checkSphere(Vec3 position, float radius, uint32_t layerMask);
    std::vector<Collider*> overlapSphere(Vec3 position, float radius, uint32_t layerMask);

    // The component behind a world handle, or null for a stale one.
    Collider* colliderOf(ColliderHandle h) const;

private:
    friend class Collider;
    friend class Rigidbody;
    void queue(Collider& c);
    // Pose, scale and layer of one collider, now.
    void push(Collider& c);
    void writeBackBodies();
    // Logs each collider that the world has newly kept out of the broad phase for its world box.
    void reportKeptOut();
    void deliverTriggerEnters();

    Scene& scene_;
    PhysicsWorld world_;
    std::vector<ColliderHandle> pending_;
};

// Queries on the current scene, the way game code asks them. Layer mask bit i selects layer i;
// triggers are found too; a ray never reports a collider that contains its origin.
namespace Physics {
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
             uint32_t layerMask = kAllLayers);
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity, uint32_t layerMask = kAllLayers);
bool CheckSphere(Vec3 position, float radius, uint32_t layerMask = kAllLayers);
// Every collider that overlaps the sphere, in the order in which the colliders were created.
std::vector<Collider*> OverlapSphere(Vec3 position, float radius, uint32_t layerMask = kAllLayers);
}  // namespace Physics

// Registers BoxCollider, SphereCollider and Rigidbody with the component registry, and lets the
// soft-body bones collide with collider components.
void registerPhysicsComponents();

}  // namespace engine
