/*
 * Manages the collider slots and the layer table. A handle pairs a slot index with a generation,
 * and destroyed slots are reused under a new generation. Shape and pose changes are only marked,
 * to be applied before the next step or query. Changes of layer, trigger or enabled state
 * re-attach the collider at once, because they decide which pairs Bullet may form. Changes that
 * affect trigger contacts are marked for the next step to check.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

// Written as "not within" so that NaN counts as out of range; a test for "greater than" would let
// it through.
bool worldBoxInRange(const glm::vec3& mn, const glm::vec3& mx) {
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(mn[k]) <= kMaxWorldCoordinate) || !(std::fabs(mx[k]) <= kMaxWorldCoordinate)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(gravity_)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

ColliderHandle PhysicsWorld::createCollider(const ColliderShape& shape, const ColliderPose& pose, int32_t layer,
                                            bool isTrigger, void* userData, bool enabled) {
    Impl& w = *impl_;
    uint32_t i;
    if (!w.freeSlots.empty()) {
        i = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        i = static_cast<uint32_t>(w.slots.size());
        w.slots.emplace_back();
    }
    // Taken only after the vector has grown, since growth may move the slots and leave an earlier
    // reference dangling.
    Impl::Slot& s = w.slots[i];
    // The generation must survive the reset, or handles to the slot's former collider could match
    // the new one. If slot 5 was destroyed at generation 0, the new handle is (5, 1) and the old
    // (5, 0) stays stale.
    const uint32_t generation = s.generation;
    s = Impl::Slot{};
    s.generation = generation;
    s.alive = true;
    // Slot numbers are reused, so creation order needs a counter of its own.
    s.seq = w.nextSeq++;
    s.shape = shape;
    s.pose = pose;
    s.layer = (layer >= 0 && layer < kLayerCount) ? layer : 0;
    s.trigger = isTrigger;
    s.user = userData;
    s.enabled = enabled;
    w.computeWorldShape(s);
    if (s.wantsAttach()) w.attach(i);
    w.markContactDirty(i);
    ++liveCount_;
    return w.handleOf(i);
}

void PhysicsWorld::destroyCollider(ColliderHandle h) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    if (!s) return;
    // Order matters: the object leaves Bullet's world before it is freed, and the shape is freed
    // after the object that points to it.
    w.detach(h.index);
    w.unlinkAll(h.index);
    w.removeFromDynamicList(h.index);
    s->object.reset();
    s->btShape.reset();
    s->alive = false;
    s->dirty = false;
    s->contactDirty = false;
    ++s->generation;
    w.freeSlots.push_back(h.index);
    --liveCount_;
}

bool PhysicsWorld::isValid(ColliderHandle h) const { return impl_->get(h) != nullptr; }

std::vector<ColliderHandle> PhysicsWorld::takeKeptOut() {
    std::vector<ColliderHandle> out;
    // Swapping hands over the list and leaves an empty one, so each entry is given out once.
    out.swap(impl_->keptOutList);
    return out;
}

bool PhysicsWorld::isKeptOut(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s && s->wantsAttach() && s->keptOut;
}

void PhysicsWorld::setShape(ColliderHandle h, const ColliderShape& shape) {
    Impl::Slot* s = impl_->get(h);
    if (!s) return;
    const ShapeType type = s->shape.type;
    s->shape = shape;
    s->shape.type = type;
    impl_->markDirty(h.index);
}

ColliderShape PhysicsWorld::shape(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s ? s->shape : ColliderShape{};
}

void PhysicsWorld::setPose(ColliderHandle h, const ColliderPose& pose) {
    Impl::Slot* s = impl_->get(h);
    // An equal pose stops here, so an object that has not really moved causes no Bullet update.
    if (!s || samePose(s->pose, pose)) return;
    s->pose = pose;
    impl_->markDirty(h.index);
}

ColliderPose PhysicsWorld::pose(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s ? s->pose : ColliderPose{};
}

bool PhysicsWorld::setLayer(ColliderHandle h, int32_t layer) {
    Impl::Slot* s = impl_->get(h);
    if (!s || layer < 0 || layer >= kLayerCount) return false;
    if (s->layer == layer) return true;
    s->layer = layer;
    // The new layer must be stored first, because pairs are filtered again when the collider
    // re-enters the tree.
    impl_->reattach(h.index);
    impl_->markContactDirty(h.index);
    return true;
}

int32_t PhysicsWorld::layer(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s ? s->layer : 0;
}

void PhysicsWorld::setEnabled(ColliderHandle h, bool enabled) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    if (!s || s->enabled == enabled) return;
    s->enabled = enabled;
    if (enabled) {
        // Applies a move or shape change made while the collider was off, before it is paired
        // again.
        w.flushOne(h.index);
        // A body that moved while its collider was off is in the tree already: pair it afresh.
        w.reattach(h.index);
        w.attach(h.index);
        w.markContactDirty(h.index);
    } else {
        // Enabled is already false here, so only a collider with a dynamic body still wants to be
        // attached.
        if (s->wantsAttach()) w.reattach(h.index);  // the moving body stays, its pairs go
        else w.detach(h.index);
        w.unlinkAll(h.index);
    }
}

bool PhysicsWorld::isEnabled(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s && s->enabled;
}

void PhysicsWorld::setTrigger(ColliderHandle h, bool isTrigger) {
    Impl& w = *impl_;
    Impl::Slot* s = w.get(h);
    if (!s || s->trigger == isTrigger) return;
    s->trigger = isTrigger;
    // Flags are set before re-attaching, so the new pairs are formed with the new trigger state.
    if (s->object) s->object->setCollisionFlags(w.collisionFlags(*s));
    w.reattach(h.index);
    w.markContactDirty(h.index);
}

bool PhysicsWorld::isTrigger(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s && s->trigger;
}

void PhysicsWorld::setUserData(ColliderHandle h, void* userData) {
    if (Impl::Slot* s = impl_->get(h)) s->user = userData;
}

void* PhysicsWorld::userData(ColliderHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    return s ? s->user : nullptr;
}

// ---- layer table

void PhysicsWorld::setLayerCollisionMasks(const std::array<uint32_t, kLayerCount>& rows) {
    Impl& w = *impl_;
    // Applied before every step: the same table again costs one comparison.
    if (rows == w.givenRows) return;
    // The caller's rows are kept apart from the symmetric result. Comparing against the result
    // would never match a lopsided table, and the work below would be repeated at each step.
    w.givenRows = rows;
    // A pair needs both bits: if row 2 has bit 5 but row 5 lacks bit 2, layers 2 and 5 do not
    // collide.
    std::array<uint32_t, kLayerCount> sym{};
    for (int a = 0; a < kLayerCount; ++a)
        for (int b = 0; b < kLayerCount; ++b)
            if (((rows[a] >> b) & 1u) && ((rows[b] >> a) & 1u)) sym[a] |= 1u << b;
    // Different input rows can give the same symmetric table, and then no pair needs another look.
    if (sym == w.layerRows) return;
    w.layerRows = sym;
    // Rare (scene load): re-check every contact, and re-pair the dynamic bodies. Bullet pairs
    // nothing but a dynamic body with a solid collider (PairFilter), so a body that leaves the tree
    // and comes back is re-paired with everything; the static colliders keep their leaves.
    for (uint32_t i = 0; i < w.slots.size(); ++i) {
        if (!w.slots[i].alive) continue;
        if (w.slots[i].isDynamic()) w.reattach(i);
        w.markContactDirty(i);
    }
}

void PhysicsWorld::setLayerCollision(int32_t layerA, int32_t layerB, bool collide) {
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return;
    // Starts from the symmetric table in force and changes both rows, since a single bit would be
    // dropped as lopsided. Switching off 2 and 5 clears bit 5 in row 2 and bit 2 in row 5.
    std::array<uint32_t, kLayerCount> rows = impl_->layerRows;
    if (collide) {
        rows[layerA] |= 1u << layerB;
        rows[layerB] |= 1u << layerA;
    } else {
        rows[layerA] &= ~(1u << layerB);
        rows[layerB] &= ~(1u << layerA);
    }
    setLayerCollisionMasks(rows);
}

bool PhysicsWorld::layersCollide(int32_t layerA, int32_t layerB) const {
    // Checked first because the layers are used as index and shift count; a layer out of range
    // collides with nothing.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return false;
    return impl_->collides(layerA, layerB);
}
}  // namespace engine
