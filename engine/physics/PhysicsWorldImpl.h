// Internal to engine/physics: the state behind PhysicsWorld, shared by its .cpp files.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/Geometry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

inline btVector3 toBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline glm::quat normalizedOrIdentity(glm::quat q) {
    const float len2 = glm::dot(q, q);
    if (!(len2 > 0.0f) || !std::isfinite(len2)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q / std::sqrt(len2);
}

inline bool samePose(const ColliderPose& a, const ColliderPose& b) {
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

// Bullet needs a little thickness: its boxes carry a collision margin inside their extents.
constexpr float kMinBulletExtent = 1e-3f;
constexpr float kDefaultBoxMargin = 0.04f;
constexpr float kMinMass = 1e-7f;
// Defaults of the bodies this game throws around: no linear drag, a little angular drag.
constexpr float kLinearDamping = 0.0f;
constexpr float kAngularDamping = 0.05f;

}  // namespace

struct PhysicsWorld::Impl {
    struct Slot {
        uint32_t generation = 0;
        bool alive = false;
        uint64_t seq = 0;  // creation order, for deterministic answers

        ColliderShape shape;
        ColliderPose pose;
        int32_t layer = 0;
        bool enabled = true;
        bool trigger = false;
        void* user = nullptr;

        bool hasBody = false;
        RigidBodySettings body;

        // World-space shape, valid while not dirty.
        geom::Box box;
        geom::Sphere sphere;
        glm::vec3 aabbMin{0.0f};
        glm::vec3 aabbMax{0.0f};
        glm::vec3 bulletSize{0.0f};  // the size the Bullet shape was made for
        bool inBounds = true;        // the world box lies within kMaxWorldCoordinate (worldBoxInRange)
        bool keptOut = false;        // enabled, but out of the broad phase for its world box

        std::unique_ptr<btCollisionShape> btShape;
        std::unique_ptr<btCollisionObject> object;  // a btRigidBody while the body is dynamic
        bool attached = false;                      // has a broadphase proxy

        bool dirty = false;              // pose or shape changed since the last push to Bullet
        bool contactDirty = false;       // contacts to be re-checked at the next step
        bool wasAwake = false;           // scratch of step()
        std::vector<uint32_t> contacts;  // trigger-relevant partners currently overlapping

        // What the settings ask for; rebuild() makes the Bullet object match.
        bool isDynamic() const { return hasBody && !body.isKinematic; }
        // In Bullet's tree: every enabled collider, and a dynamic body whose collider is off (it moves,
        // but pairs, queries and contacts pass it by).
        bool wantsAttach() const { return enabled || isDynamic(); }
        // The Bullet object as it is: a rigid body only while it was built dynamic.
        btRigidBody* rigid() const { return object ? btRigidBody::upcast(object.get()) : nullptr; }
    };

    // Lets Bullet pair only what the solver needs: a dynamic body against a solid collider whose
    // layer collides with it. Triggers and code-moved colliders among themselves never pair.
    struct PairFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const Slot& a = impl->slotOf(p0);
            const Slot& b = impl->slotOf(p1);
            if (a.trigger || b.trigger) return false;
            if (!a.enabled || !b.enabled) return false;
            if (!a.isDynamic() && !b.isDynamic()) return false;
            return impl->collides(a.layer, b.layer);
        }
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    uint64_t nextSeq = 0;
    std::array<uint32_t, kLayerCount> layerRows;
    std::array<uint32_t, kLayerCount> givenRows;  // the rows last passed in, before symmetry

    std::vector<uint32_t> dirtyList;
    std::vector<uint32_t> contactDirtyList;
    std::vector<ColliderHandle> keptOutList;  // newly kept out, for takeKeptOut
    std::vector<uint32_t> dynamicList;        // slots with a dynamic body, in no particular order
    bool proxiesChanged = false;              // Bullet's tree has moves that its pair pass has not seen
    size_t insertsSinceOptimize = 0;          // leaves added since the tree was last rebuilt
    size_t attachedCount = 0;

    // Scratch buffers of the queries and contact checks.
    std::vector<uint32_t> candidates;
    std::vector<uint32_t> touching;

    explicit Impl(glm::vec3 gravity) {
        layerRows.fill(kAllLayers);
        givenRows.fill(kAllLayers);
        filter.impl = this;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(toBt(gravity));
        // Only dynamic bodies live in Bullet's object list (see attach), so its per-step loops over
        // that list cost nothing for the static scenery.
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (uint32_t i = 0; i < slots.size(); ++i)
            if (slots[i].alive) detach(i);
    }

    const Slot& slotOf(const btBroadphaseProxy* proxy) const {
        return slots[static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex()];
    }
    uint32_t indexOf(const btBroadphaseProxy* proxy) const {
        return static_cast<uint32_t>(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex());
    }

    Slot* get(ColliderHandle h) {
        if (h.index >= slots.size()) return nullptr;
        Slot& s = slots[h.index];
        return (s.alive && s.generation == h.generation) ? &s : nullptr;
    }
    const Slot* get(ColliderHandle h) const { return const_cast<Impl*>(this)->get(h); }
    ColliderHandle handleOf(uint32_t i) const { return ColliderHandle{i, slots[i].generation}; }

    bool collides(int32_t a, int32_t b) const { return ((layerRows[a] >> b) & 1u) != 0; }

    void markDirty(uint32_t i) {
        Slot& s = slots[i];
        if (s.dirty) return;
        s.dirty = true;
        dirtyList.push_back(i);
    }
    void markContactDirty(uint32_t i) {
        Slot& s = slots[i];
        if (s.contactDirty) return;
        s.contactDirty = true;
        contactDirtyList.push_back(i);
    }

    // ---- derived world shape

    void computeWorldShape(Slot& s) {
        s.pose.rotation = normalizedOrIdentity(s.pose.rotation);
        const glm::mat3 r = glm::mat3_cast(s.pose.rotation);
        const glm::vec3 scale = s.pose.scale;
        const glm::vec3 center = s.pose.position + r * (scale * s.shape.center);
        if (s.shape.type == ShapeType::Box) {
            s.box.center = center;
            s.box.axes = r;
            s.box.half = glm::abs(s.shape.halfExtents * scale);
            const glm::vec3 ext = glm::abs(r[0]) * s.box.half.x + glm::abs(r[1]) * s.box.half.y +
                                  glm::abs(r[2]) * s.box.half.z;
            s.aabbMin = center - ext;
            s.aabbMax = center + ext;
        } else {
            const glm::vec3 a = glm::abs(scale);
            s.sphere.center = center;
            s.sphere.radius = std::fabs(s.shape.radius) * std::max(a.x, std::max(a.y, a.z));
            s.aabbMin = center - glm::vec3(s.sphere.radius);
            s.aabbMax = center + glm::vec3(s.sphere.radius);
        }
        s.inBounds = worldBoxInRange(s.aabbMin, s.aabbMax);
    }

    // A slot whose world box is out of range stays out of Bullet's tree (see kMaxWorldCoordinate).
    void keepOut(uint32_t i) {
        Slot& s = slots[i];
        if (s.attached) {
            detach(i);
            unlinkAll(i);
        }
        if (s.keptOut) return;
        s.keptOut = true;
        keptOutList.push_back(handleOf(i));
    }

    glm::vec3 bulletSizeOf(const Slot& s) const {
        if (s.shape.type == ShapeType::Box) return glm::max(s.box.half, glm::vec3(kMinBulletExtent));
        return glm::vec3(std::max(s.sphere.radius, kMinBulletExtent));
    }

    // Makes (or remakes, after a size change) the Bullet shape. True when it was replaced.
    bool ensureBulletShape(Slot& s) {
        const glm::vec3 size = bulletSizeOf(s);
        if (s.btShape && size == s.bulletSize) return false;
        if (s.shape.type == ShapeType::Box) {
            auto box = std::make_unique<btBoxShape>(toBt(size));
            const float smallest = std::min(size.x, std::min(size.y, size.z));
            box->setMargin(std::min(kDefaultBoxMargin, smallest * 0.5f));
            s.btShape = std::move(box);
        } else {
            s.btShape = std::make_unique<btSphereShape>(size.x);
        }
        s.bulletSize = size;
        return true;
    }

    btTransform bulletTransform(const Slot& s) const {
        const glm::vec3 c = s.shape.type == ShapeType::Box ? s.box.center : s.sphere.center;
        return btTransform(toBt(s.pose.rotation), toBt(c));
    }

    // ---- Bullet objects

    void applyBodyMass(Slot& s, btRigidBody& rb) {
        btVector3 inertia(0, 0, 0);
        const float m = std::max(s.body.mass, kMinMass);
        s.btShape->calculateLocalInertia(m, inertia);
        rb.setMassProps(m, inertia);
        rb.updateInertiaTensor();
        applyBodyGravity(s, rb);
    }
    void applyBodyGravity(Slot& s, btRigidBody& rb) {
        if (s.body.useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world.getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
    }

    int collisionFlags(const Slot& s) const {
        int flags = s.isDynamic() ? 0 : btCollisionObject::CF_STATIC_OBJECT;
        if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        return flags;
    }

    // Creates the Bullet object of the slot's current kind (static collider or dynamic body).
    void buildObject(uint32_t i) {
        Slot& s = slots[i];
        ensureBulletShape(s);
        if (s.isDynamic()) {
            btRigidBody::btRigidBodyConstructionInfo info(std::max(s.body.mass, kMinMass), nullptr, s.btShape.get());
            auto rb = std::make_unique<btRigidBody>(info);
            rb->setDamping(kLinearDamping, kAngularDamping);
            s.object = std::move(rb);
            applyBodyMass(s, *btRigidBody::upcast(s.object.get()));
        } else {
            s.object = std::make_unique<btCollisionObject>();
            s.object->setCollisionShape(s.btShape.get());
        }
        s.object->setUserIndex(static_cast<int>(i));
        s.object->setCollisionFlags(collisionFlags(s));
    }

    // Gives the slot a broadphase proxy (and a place in the solver for a dynamic body). Only dynamic
    // bodies enter Bullet's object list; static colliders get a bare proxy in the same tree, where
    // the solver still finds them through the pairs, but no per-step loop visits them.
    void attach(uint32_t i) {
        Slot& s = slots[i];
        if (s.attached) return;
        if (!s.inBounds) {
            keepOut(i);
            return;
        }
        s.keptOut = false;
        if (!s.object) buildObject(i);
        const btTransform t = bulletTransform(s);
        if (btRigidBody* rb = s.rigid()) {
            rb->setCenterOfMassTransform(t);
            world.addRigidBody(rb);
            rb->activate(true);
        } else {
            s.object->setWorldTransform(t);
            s.object->setInterpolationWorldTransform(t);
            // Like a static body of Bullet's own: asleep, so that resting bodies skip it.
            s.object->setActivationState(ISLAND_SLEEPING);
            btVector3 mn, mx;
            s.btShape->getAabb(t, mn, mx);
            s.object->setBroadphaseHandle(broadphase.createProxy(mn, mx, s.btShape->getShapeType(), s.object.get(),
                                                                 btBroadphaseProxy::StaticFilter,
                                                                 btBroadphaseProxy::AllFilter, &dispatcher));
        }
        s.attached = true;
        proxiesChanged = true;
        ++insertsSinceOptimize;
        ++attachedCount;
    }

    void detach(uint32_t i) {
        Slot& s = slots[i];
        if (!s.attached) return;
        if (btRigidBody* rb = s.rigid()) {
            world.removeRigidBody(rb);
        } else if (btBroadphaseProxy* proxy = s.object->getBroadphaseHandle()) {
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
            broadphase.destroyProxy(proxy, &dispatcher);
            s.object->setBroadphaseHandle(nullptr);
        }
        s.attached = false;
        proxiesChanged = true;
        --attachedCount;
    }

    // Leaves inserted one by one make a tree that answers rays about half as fast as a rebuilt one.
    // Rebuild after a bulk of insertions (a scene load, a large clone), not for the odd new collider.
    void optimizeTreeAfterBulkInserts() {
        if (insertsSinceOptimize < 256 || insertsSinceOptimize * 4 < attachedCount) return;
        broadphase.optimize();
        insertsSinceOptimize = 0;
    }

    // Re-pairs the slot after a change of what it may collide with.
    void reattach(uint32_t i) {
        if (!slots[i].attached) return;
        detach(i);
        attach(i);
    }

    // Switches the slot between static collider and dynamic body, keeping the pose.
    void rebuild(uint32_t i) {
        Slot& s = slots[i];
        flushOne(i);
        detach(i);
        s.object.reset();
        removeFromDynamicList(i);
        if (s.isDynamic()) dynamicList.push_back(i);
        buildObject(i);
        if (s.wantsAttach()) attach(i);
        markContactDirty(i);
    }

    void removeFromDynamicList(uint32_t i) {
        auto it = std::find(dynamicList.begin(), dynamicList.end(), i);
        if (it != dynamicList.end()) {
            *it = dynamicList.back();
            dynamicList.pop_back();
        }
    }

    // ---- pushing moves

    void flushOne(uint32_t i) {
        Slot& s = slots[i];
        if (!s.dirty) return;
        s.dirty = false;
        computeWorldShape(s);
        if (!s.inBounds) {
            if (s.attached || s.wantsAttach()) keepOut(i);
            return;
        }
        if (ensureBulletShape(s) && s.object) {
            s.object->setCollisionShape(s.btShape.get());
            if (btRigidBody* rb = s.rigid()) applyBodyMass(s, *rb);
        }
        if (s.keptOut) {
            // Back in range: into the tree again, with the pose it has now.
            if (s.wantsAttach()) attach(i);
        } else if (s.attached) {
            const btTransform t = bulletTransform(s);
            if (btRigidBody* rb = s.rigid()) {
                rb->setCenterOfMassTransform(t);
                rb->activate(true);
            } else {
                s.object->setWorldTransform(t);
                s.object->setInterpolationWorldTransform(t);
            }
            world.updateSingleAabb(s.object.get());
            proxiesChanged = true;
        }
        markContactDirty(i);
    }

    void flush() {
        // flushOne never adds to dirtyList, so indexing stays valid.
        for (size_t k = 0; k < dirtyList.size(); ++k) {
            const uint32_t i = dirtyList[k];
            if (slots[i].alive) flushOne(i);
        }
        dirtyList.clear();
    }

    // ---- contacts

    void unlinkAll(uint32_t i) {
        Slot& s = slots[i];
        for (uint32_t p : s.contacts) {
            auto& other = slots[p].contacts;
            other.erase(std::remove(other.begin(), other.end(), i), other.end());
        }
        s.contacts.clear();
    }

    bool overlaps(const Slot& a, const Slot& b) const {
        if (a.shape.type == ShapeType::Sphere) {
            return b.shape.type == ShapeType::Sphere ? geom::overlap(a.sphere, b.sphere)
                                                     : geom::overlap(a.sphere, b.box);
        }
        return b.shape.type == ShapeType::Sphere ? geom::overlap(b.sphere, a.box) : geom::overlap(a.box, b.box);
    }

    struct AabbCollector : btBroadphaseAabbCallback {
        const Impl* impl = nullptr;
        std::vector<uint32_t>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            out->push_back(impl->indexOf(proxy));
            return true;
        }
    };

    // Attached slots whose tree bounds meet the box, sorted by creation order.
    void collect(glm::vec3 mn, glm::vec3 mx, std::vector<uint32_t>& out) {
        out.clear();
        AabbCollector cb;
        cb.impl = this;
        cb.out = &out;
        broadphase.aabbTest(toBt(mn), toBt(mx), cb);
        std::sort(out.begin(), out.end(), [this](uint32_t a, uint32_t b) { return slots[a].seq < slots[b].seq; });
    }

    void checkContacts(uint32_t i, std::vector<TriggerEnter>& enters) {
        Slot& s = slots[i];
        collect(s.aabbMin, s.aabbMax, candidates);
        touching.clear();
        for (uint32_t c : candidates) {
            if (c == i) continue;
            const Slot& o = slots[c];
            if (!o.enabled) continue;
            if (!s.trigger && !o.trigger) continue;
            if (!collides(s.layer, o.layer)) continue;
            if (overlaps(s, o)) touching.push_back(c);
        }
        // Pairs that separated (or stopped being trigger pairs) are forgotten, so they may enter again.
        for (size_t k = s.contacts.size(); k-- > 0;) {
            const uint32_t p = s.contacts[k];
            if (std::find(touching.begin(), touching.end(), p) != touching.end()) continue;
            auto& other = slots[p].contacts;
            other.erase(std::remove(other.begin(), other.end(), i), other.end());
            s.contacts.erase(s.contacts.begin() + static_cast<std::ptrdiff_t>(k));
        }
        for (uint32_t c : touching) {
            if (std::find(s.contacts.begin(), s.contacts.end(), c) != s.contacts.end()) continue;
            s.contacts.push_back(c);
            slots[c].contacts.push_back(i);
            enters.push_back(TriggerEnter{handleOf(i), handleOf(c)});
        }
    }

    // Closest exact hit among the leaves that the ray's path crosses in the tree.
    struct RayCollector : btBroadphaseRayCallback {
        const Impl* impl = nullptr;
        glm::vec3 origin{0.0f};
        glm::vec3 dir{0.0f};
        float maxDistance = 0.0f;
        uint32_t mask = 0;
        bool found = false;
        uint32_t best = 0;
        geom::RayHit bestHit;

        bool process(const btBroadphaseProxy* proxy) override {
            const uint32_t i = impl->indexOf(proxy);
            const Slot& s = impl->slots[i];
            if (!s.enabled || ((mask >> s.layer) & 1u) == 0) return true;
            const std::optional<geom::RayHit> hit = s.shape.type == ShapeType::Box
                                                        ? geom::rayBox(origin, dir, maxDistance, s.box)
                                                        : geom::raySphere(origin, dir, maxDistance, s.sphere);
            if (!hit) return true;
            if (!found || hit->distance < bestHit.distance ||
                (hit->distance == bestHit.distance && s.seq < impl->slots[best].seq)) {
                found = true;
                best = i;
                bestHit = *hit;
            }
            return true;
        }
    };

    // Colliders of the mask that overlap the sphere, in creation order, into `out`; without `out`,
    // stops at the first. True when there was one.
    bool sphereQuery(glm::vec3 center, float radius, uint32_t mask, std::vector<ColliderHandle>* out) {
        if (!(radius >= 0.0f) || mask == 0) return false;
        flush();
        const geom::Sphere probe{center, radius};
        collect(center - glm::vec3(radius), center + glm::vec3(radius), candidates);
        bool any = false;
        for (uint32_t i : candidates) {
            const Slot& s = slots[i];
            if (!s.enabled || ((mask >> s.layer) & 1u) == 0) continue;
            const bool hit = s.shape.type == ShapeType::Box ? geom::overlap(probe, s.box)
                                                            : geom::overlap(probe, s.sphere);
            if (!hit) continue;
            any = true;
            if (!out) break;
            out->push_back(handleOf(i));
        }
        return any;
    }

    void computeContacts(std::vector<TriggerEnter>& enters) {
        enters.clear();
        for (size_t k = 0; k < contactDirtyList.size(); ++k) {
            const uint32_t i = contactDirtyList[k];
            Slot& s = slots[i];
            if (!s.alive || !s.contactDirty) continue;
            s.contactDirty = false;
            if (!s.attached || !s.enabled) continue;
            checkContacts(i, enters);
        }
        contactDirtyList.clear();
    }
};

}  // namespace engine
