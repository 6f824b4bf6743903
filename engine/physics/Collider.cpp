/*
 * Ties box and sphere components to the scene's physics world through a handle. Joining creates
 * the world entry from the component's current fields and the object's pose; from then on setters
 * forward changes through the handle, while moves of the object are queued. Before joining,
 * physics_ is null and setters only store values, which join() reads later. Disabling keeps the
 * entry, and destruction removes it and lets the rigid body link again. Registration exposes the
 * fields to the loader along with a range check.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider() { requestTransformEvents(); }

void Collider::setIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    if (physics_) physics_->world().setTrigger(handle_, on);
}

void Collider::setCenter(Vec3 c) {
    center_ = c;
    shapeChanged();
}

void Collider::shapeChanged() {
    if (physics_) physics_->world().setShape(handle_, localShape());
}

// Only the collider that the body currently links to gets an answer; a second collider on the same
// object gets null even though a Rigidbody is present.
Rigidbody* Collider::attachedRigidbody() const {
    if (!object()) return nullptr;
    Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    return (rb && rb->collider_ == this) ? rb : nullptr;
}

ColliderWorldShape Collider::worldShape() const {
    const GameObject& o = gameObject();
    const ColliderShape local = localShape();
    const Quat r = glm::normalize(o.rotation());
    const Vec3 s = o.lossyScale();
    ColliderWorldShape w;
    w.type = local.type;
    w.rotation = r;
    // The offset is scaled, then rotated, then moved: with position (10, 0, 0), no rotation, scale
    // 2 and centre (1, 0, 0) the result is (12, 0, 0).
    w.center = o.position() + r * (s * local.center);
    w.halfExtents = glm::abs(local.halfExtents * s);
    const Vec3 a = glm::abs(s);
    // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at scale
    // (1, -3, 2) gives 1.5.
    w.radius = std::fabs(local.radius) * std::max(a.x, std::max(a.y, a.z));
    return w;
}

void Collider::join(bool enabled) {
    ScenePhysics& p = scene().system<ScenePhysics>();
    physics_ = &p;
    // Joining again keeps the existing entry, so a handle is not replaced while the world still
    // holds it.
    if (p.world().isValid(handle_)) return;
    const GameObject& o = gameObject();
    handle_ = p.world().createCollider(localShape(), ColliderPose{o.position(), o.rotation(), o.lossyScale()},
                                       o.layer(), isTrigger_, this, enabled);
    queued_ = false;
    p.reportKeptOut();
}

// A collider that starts switched off still gets its place in the world, so that a rigid body on the
// object has something to move (and the collider joins in when it is switched on).
void Collider::Awake() {
    // An enabled collider is left to OnEnable, which joins it switched on.
    if (!enabled()) join(false);
}

void Collider::OnEnable() {
    if (physics_ && physics_->world().isValid(handle_)) {
        physics_->push(*this);
        physics_->world().setEnabled(handle_, true);
    } else {
        join(true);
    }
    if (Rigidbody* rb = gameObject().getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) rb->link();
}

void Collider::OnDisable() {
    if (physics_) physics_->world().setEnabled(handle_, false);
}

void Collider::OnDestroy() {
    if (!physics_) return;
    // Looked up first, because the answer depends on rb->collider_, which is cleared below so that
    // the body keeps no pointer to this collider.
    Rigidbody* rb = attachedRigidbody();
    physics_->world().destroyCollider(handle_);
    handle_ = ColliderHandle{};
    if (rb) {
        rb->collider_ = nullptr;
        if (rb->isActiveAndEnabled()) rb->link();  // another collider of the object, if any
    }
}

void Collider::OnTransformChanged() {
    // Poses that the physics step itself writes must not be queued back to the world as moves.
    if (writingBack_ || !physics_ || handle_.isNone()) return;
    physics_->queue(*this);
}

// ---- shapes

namespace {
// A level whose collider would be kept out of physics for its world box is refused at load instead.
std::vector<std::pair<std::string, std::string>> checkWorldBox(const Collider& c) {
    const ColliderWorldShape w = c.worldShape();
    const Vec3 half = w.type == ShapeType::Box ? w.halfExtents : Vec3(w.radius);
    // An upper bound of the box's reach on every axis, whatever its rotation.
    const float reach = std::max(half.x, std::max(half.y, half.z)) * 1.7320508f;
    // The factor is the square root of 3, so half extents (1, 2, 3) give a reach of about 5.2
    // where the farthest corner is about 3.7 away. The check may therefore refuse a box slightly
    // inside the limit.
    if (worldBoxInRange(w.center - Vec3(reach), w.center + Vec3(reach))) return {};
    char found[160];
    std::snprintf(found, sizeof found, "centre (%g, %g, %g), half size (%g, %g, %g)", static_cast<double>(w.center.x),
                  static_cast<double>(w.center.y), static_cast<double>(w.center.z), static_cast<double>(half.x),
                  static_cast<double>(half.y), static_cast<double>(half.z));
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", static_cast<double>(kMaxWorldCoordinate));
    return {{"", std::string("expected a world box within ") + bound +
                     " units of the origin (its size times the world scale of its object and parents, at its "
                     "world position), found " +
                     found}};
}
}  // namespace

void BoxCollider::setSize(Vec3 s) {
    size_ = s;
    shapeChanged();
}

// Halves full edges: size (2, 4, 6) becomes half extents (1, 2, 3).
ColliderShape BoxCollider::localShape() const { return ColliderShape::box(center_, size_ * 0.5f); }

// The inherited members are named through BoxCollider because they are protected in Collider; such
// pointers still have type Collider::*, hence the explicit field types.
void BoxCollider::registerType() {
    ComponentRegistry::global()
        .add<BoxCollider>("BoxCollider")
        .field<bool>("isTrigger", &BoxCollider::isTrigger_)
        .field<Vec3>("center", &BoxCollider::center_)
        .field("size", &BoxCollider::size_)
        .validate([](const BoxCollider& c) { return checkWorldBox(c); });
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

ColliderShape SphereCollider::localShape() const { return ColliderShape::sphere(center_, radius_); }

void SphereCollider::registerType() {
    ComponentRegistry::global()
        .add<SphereCollider>("SphereCollider")
        .field<bool>("isTrigger", &SphereCollider::isTrigger_)
        .field<Vec3>("center", &SphereCollider::center_)
        .field("radius", &SphereCollider::radius_)
        .validate([](const SphereCollider& c) { return checkWorldBox(c); });
}

}  // namespace engine
