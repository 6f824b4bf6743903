/*
 * Connects collider components with the scene's PhysicsWorld in both directions. Moved colliders
 * wait in a list of handles, and sync empties it into the world before a step or query, so both
 * work on current poses. After simulating, a step writes body poses back before it delivers
 * trigger calls, so handlers find the objects where the step left them. Results come back as
 * handles and become components again through the world's user data. The free query functions at
 * the end forward to the current scene's instance.
 */
#include "engine/physics/Physics.h"

#include <cstdio>
#include <optional>
#include <typeindex>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerTable.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

GameObject* RaycastHit::gameObject() const { return collider ? collider->object() : nullptr; }

ScenePhysics::ScenePhysics(Scene& scene) : scene_(scene) {}
ScenePhysics::~ScenePhysics() = default;

// The user data must have been stored as a Collider pointer, since a cast from void* does no
// adjustment or check. A stale handle has null user data and so gives null.
Collider* ScenePhysics::colliderOf(ColliderHandle h) const { return static_cast<Collider*>(world_.userData(h)); }

// The flag keeps a collider in the list once, however often it moves. The list holds handles, not
// pointers, so a collider destroyed before the next sync is recognised instead of dereferenced.
void ScenePhysics::queue(Collider& c) {
    if (c.queued_) return;
    c.queued_ = true;
    pending_.push_back(c.handle_);
}

// Unchanged values are cheap to push: the world returns early when pose or layer is the same.
void ScenePhysics::push(Collider& c) {
    const GameObject& o = c.gameObject();
    world_.setPose(c.handle_, ColliderPose{o.position(), o.rotation(), o.lossyScale()});
    world_.setLayer(c.handle_, o.layer());
}

void ScenePhysics::sync() {
    for (size_t i = 0; i < pending_.size(); ++i) {
        Collider* c = colliderOf(pending_[i]);
        if (!c) continue;  // destroyed since it moved
        // Must be cleared when the entry is used up; left set, it would make queue ignore all
        // later moves of this collider.
        c->queued_ = false;
        push(*c);
    }
    pending_.clear();
}

void ScenePhysics::physicsStep(float fs) {
    // The scene file's layer table; it may be filled after the first colliders are made. An
    // unchanged table costs a comparison.
    if (const LayerTable* table = scene_.findSystem<LayerTable>())
        world_.setLayerCollisionMasks(table->collisionRows());
    sync();
    world_.step(fs);
    reportKeptOut();
    writeBackBodies();
    deliverTriggerEnters();
}

// Copies the simulated position and rotation to the objects. Scale is left alone, since the
// simulation does not change it.
void ScenePhysics::writeBackBodies() {
    for (ColliderHandle h : world_.movedBodies()) {
        Collider* c = colliderOf(h);
        if (!c) continue;
        const ColliderPose p = world_.pose(h);
        // The world already holds this pose: the object's own transform event must not push it back.
        c->writingBack_ = true;
        c->gameObject().setPosition(p.position);
        c->gameObject().setRotation(p.rotation);
        c->writingBack_ = false;
    }
}

void ScenePhysics::reportKeptOut() {
    for (ColliderHandle h : world_.takeKeptOut()) {
        // The list may name colliders that have since been destroyed, switched off or brought back
        // into range; isKeptOut is false for these, so they are not logged.
        const Collider* c = world_.isKeptOut(h) ? colliderOf(h) : nullptr;
        if (!c || !c->object()) continue;
        const Collider& col = *c;
        const ColliderWorldShape w = col.worldShape();
        char centre[96];
        std::snprintf(centre, sizeof centre, "(%g, %g, %g)", static_cast<double>(w.center.x),
                      static_cast<double>(w.center.y), static_cast<double>(w.center.z));
        char bound[32];
        std::snprintf(bound, sizeof bound, "%g", static_cast<double>(kMaxWorldCoordinate));
        Log::error("collider " + typeLabel(std::type_index(typeid(col))) + " of '" + col.gameObject().path() +
                   "': its world box (centre " + centre + ") is not finite or reaches beyond " + bound +
                   " units; it is kept out of physics until its object's position, scale or size bring it back");
    }
}

// Tells both sides of each new pair. Handles are checked again before each direction, because a
// handler may disable or destroy either collider.
void ScenePhysics::deliverTriggerEnters() {
    if (world_.triggerEnters().empty()) return;
    // The calls may create, move, switch off or destroy colliders; work from a copy.
    const std::vector<TriggerEnter> enters = world_.triggerEnters();
    auto live = [this](const TriggerEnter& e) {
        return world_.isEnabled(e.a) && world_.isEnabled(e.b);  // false for stale handles too
    };
    auto tell = [](Collider& self, Collider& other) {
        // Every component of the object hears it, as with the other engine-called operations.
        for (Component* comp : self.gameObject().getComponents<Component>()) comp->OnTriggerEnter(other);
    };
    for (const TriggerEnter& e : enters) {
        if (!live(e)) continue;
        Collider* a = colliderOf(e.a);
        Collider* b = colliderOf(e.b);
        tell(*a, *b);
        // The first call may have ended the pair, so a and b are used again only if both handles
        // are still live and enabled.
        if (!live(e)) continue;
        tell(*b, *a);
    }
}

bool ScenePhysics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    sync();
    // Reset before the query, so a miss leaves an empty hit and not the caller's earlier result.
    hit = RaycastHit{};
    const std::optional<ColliderHit> h = world_.raycast(origin, direction, maxDistance, layerMask);
    // Comes after the query, because the world applies pending moves inside it and may keep
    // further colliders out while doing so.
    reportKeptOut();
    if (!h) return false;
    hit.collider = colliderOf(h->collider);
    hit.point = h->point;
    hit.normal = h->normal;
    hit.distance = h->distance;
    return true;
}

bool ScenePhysics::checkSphere(Vec3 position, float radius, uint32_t layerMask) {
    sync();
    const bool any = world_.checkSphere(position, radius, layerMask);
    reportKeptOut();
    return any;
}

std::vector<Collider*> ScenePhysics::overlapSphere(Vec3 position, float radius, uint32_t layerMask) {
    sync();
    std::vector<Collider*> out;
    // Keeps the world's order, which is creation order.
    for (ColliderHandle h : world_.overlapSphere(position, radius, layerMask)) out.push_back(colliderOf(h));
    reportKeptOut();
    return out;
}

// ---- the current scene's queries

namespace {
// Looked up at each call and not cached, so queries follow a change of the current scene.
ScenePhysics& currentPhysics() { return Runtime::current().scene().system<ScenePhysics>(); }
}  // namespace

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    return currentPhysics().raycast(origin, direction, hit, maxDistance, layerMask);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask) {
    // The world computes the full hit in any case; this overload just drops it.
    RaycastHit ignored;
    return currentPhysics().raycast(origin, direction, ignored, maxDistance, layerMask);
}

bool Physics::CheckSphere(Vec3 position, float radius, uint32_t layerMask) {
    return currentPhysics().checkSphere(position, radius, layerMask);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 position, float radius, uint32_t layerMask) {
    return currentPhysics().overlapSphere(position, radius, layerMask);
}

// ---- registration

void registerPhysicsComponents() {
    BoxCollider::registerType();
    SphereCollider::registerType();
    Rigidbody::registerType();
}

}  // namespace engine
