#pragma once
// The physics world: box and sphere colliders on 32 layers, queries, trigger contacts and rigid bodies.
//
// It knows nothing of scene objects. Colliders are addressed by handle and carry a user pointer.
// Bullet holds the colliders underneath: its tree finds candidates for every query and contact
// check, its solver moves rigid bodies. Queries and trigger overlaps are decided by exact shape
// tests (see Geometry.h), so a sphere that misses a box's corner does not report the box.
//
// Who owns a pose: code moves every collider through setPose, except the ones with a dynamic
// (non-kinematic) rigid body, whose pose the simulation writes and the caller reads back after each
// step (movedBodies). A moved collider is pushed to Bullet lazily, before the next step or query, so
// moving an object several times per frame costs one update. A world in which nothing moves and no
// body is awake costs next to nothing per step, however many colliders it holds.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A collider's identity. Stays unique after the collider is destroyed (the generation changes),
// so a handle kept past a destruction is recognisably stale rather than naming a newer collider.
struct ColliderHandle {
    static constexpr uint32_t kNone = 0xffffffffu;
    uint32_t index = kNone;
    uint32_t generation = 0;

    bool isNone() const { return index == kNone; }
    friend bool operator==(const ColliderHandle&, const ColliderHandle&) = default;
};

enum class ShapeType : uint8_t { Box, Sphere };

// A collider's shape in its object's local frame, before the object's scale.
struct ColliderShape {
    ShapeType type = ShapeType::Box;
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};  // boxes
    float radius = 0.5f;          // spheres

    static ColliderShape box(glm::vec3 center, glm::vec3 halfExtents) {
        return {ShapeType::Box, center, halfExtents, 0.5f};
    }
    static ColliderShape sphere(glm::vec3 center, float radius) {
        return {ShapeType::Sphere, center, glm::vec3(0.5f), radius};
    }
};

// The world pose of the collider's object. A box scales per axis; a sphere's radius scales by the
// largest absolute scale component.
struct ColliderPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

struct ColliderHit {
    ColliderHandle collider;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
    glm::vec3 normal{0.0f};
};

// A pair that began to overlap during the last step: at least one of the two is a trigger and the
// layer table lets their layers collide. Both sides are to be told.
struct TriggerEnter {
    ColliderHandle a;
    ColliderHandle b;
};

struct RigidBodySettings {
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
};

inline constexpr int32_t kLayerCount = 32;

// No collider's world box may reach beyond kMaxWorldCoordinate (engine/core/Math.h) from the origin on
// any axis. Bullet's tree works on single-precision boxes and their volumes: a box that is not
// finite, or so large that its volume (or the tree's sums over it) overflows, corrupts the tree. A
// collider outside the bound is kept out of the broad phase (no query, contact or collision finds it)
// until it is back inside.
// True when every corner coordinate is finite and within kMaxWorldCoordinate.
bool worldBoxInRange(const glm::vec3& mn, const glm::vec3& mx);
inline constexpr uint32_t kAllLayers = 0xffffffffu;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- colliders
    // `layer` must lie in 0..31 (0 is used otherwise). A new enabled collider is visible to the next
    // query at once; a disabled one waits for setEnabled.
    ColliderHandle createCollider(const ColliderShape& shape, const ColliderPose& pose, int32_t layer = 0,
                                  bool isTrigger = false, void* userData = nullptr, bool enabled = true);
    // Also drops the rigid body and every contact of the collider. Stale handles are ignored.
    void destroyCollider(ColliderHandle h);
    bool isValid(ColliderHandle h) const;
    size_t colliderCount() const { return liveCount_; }

    // Every setter and getter below ignores, or answers with a default for, a stale handle.
    // Changing the shape type of a live collider is not supported (the type is kept).
    void setShape(ColliderHandle h, const ColliderShape& shape);
    ColliderShape shape(ColliderHandle h) const;
    void setPose(ColliderHandle h, const ColliderPose& pose);
    ColliderPose pose(ColliderHandle h) const;
    // False, and no change, for a layer outside 0..31.
    bool setLayer(ColliderHandle h, int32_t layer);
    int32_t layer(ColliderHandle h) const;
    // A disabled collider takes part in nothing: no query, no contact, no collision. A dynamic body
    // on it still moves under gravity and impulses, through everything.
    void setEnabled(ColliderHandle h, bool enabled);
    bool isEnabled(ColliderHandle h) const;
    // A trigger reports contacts and is found by queries, but collides with nothing.
    void setTrigger(ColliderHandle h, bool isTrigger);
    bool isTrigger(ColliderHandle h) const;
    void setUserData(ColliderHandle h, void* userData);
    void* userData(ColliderHandle h) const;

    // Colliders that were kept out of the broad phase since the last call (their world box left the
    // bound of kMaxWorldCoordinate, or was never inside it), for the caller to report; emptied by
    // the call. Such a collider comes back by itself once a new pose or shape puts it inside.
    std::vector<ColliderHandle> takeKeptOut();
    // True while the collider would be in the broad phase but is kept out for its world box.
    bool isKeptOut(ColliderHandle h) const;

    // ---- layer collision table (symmetric; every pair collides until the scene says otherwise).
    // Meant to be set while a scene loads: a change re-checks every existing pair.
    void setLayerCollision(int32_t layerA, int32_t layerB, bool collide);
    bool layersCollide(int32_t layerA, int32_t layerB) const;
    // Row i is the mask of layers that layer i collides with; the table is made symmetric (a pair
    // collides only when both rows say so).
    void setLayerCollisionMasks(const std::array<uint32_t, kLayerCount>& rows);

    // ---- rigid bodies (at most one per collider)
    void addRigidBody(ColliderHandle h, const RigidBodySettings& settings = {});
    void removeRigidBody(ColliderHandle h);
    bool hasRigidBody(ColliderHandle h) const;
    // A kinematic body is moved by code like a plain collider; switching back to dynamic starts it
    // at rest from its current pose.
    void setKinematic(ColliderHandle h, bool isKinematic);
    bool isKinematic(ColliderHandle h) const;
    void setUseGravity(ColliderHandle h, bool useGravity);
    void setMass(ColliderHandle h, float mass);  // clamped to at least 1e-7
    float mass(ColliderHandle h) const;
    // Impulses in world axes, applied at the centre of mass; ignored by kinematic bodies.
    void addImpulse(ColliderHandle h, glm::vec3 impulse);
    void addTorqueImpulse(ColliderHandle h, glm::vec3 torqueImpulse);
    glm::vec3 linearVelocity(ColliderHandle h) const;
    glm::vec3 angularVelocity(ColliderHandle h) const;

    glm::vec3 gravity() const { return gravity_; }

    // ---- stepping
    // Pushes moved colliders, advances the dynamic bodies by `dt` seconds, reads their poses back
    // and finds the trigger contacts that began.
    void step(float dt);
    // Of the last step: pairs that began to overlap, in a deterministic order.
    const std::vector<TriggerEnter>& triggerEnters() const { return triggerEnters_; }
    // Of the last step: colliders whose pose the simulation changed (their new pose is in pose()).
    const std::vector<ColliderHandle>& movedBodies() const { return movedBodies_; }

    // ---- queries (layerMask bit i selects layer i; triggers are found too)
    // The closest hit within maxDistance (may be infinite). A collider that contains the origin is
    // not reported. Equal distances go to the collider created first.
    std::optional<ColliderHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                       uint32_t layerMask = kAllLayers);
    bool checkSphere(glm::vec3 center, float radius, uint32_t layerMask = kAllLayers);
    // Every collider that overlaps the sphere, in creation order.
    std::vector<ColliderHandle> overlapSphere(glm::vec3 center, float radius, uint32_t layerMask = kAllLayers);

private:
    struct Impl;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};  // before impl_, which is made with it
    std::unique_ptr<Impl> impl_;
    std::vector<TriggerEnter> triggerEnters_;
    std::vector<ColliderHandle> movedBodies_;
    size_t liveCount_ = 0;
};

}  // namespace engine
