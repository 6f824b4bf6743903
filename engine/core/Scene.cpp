/*
 * Keeps a tree of objects, runs their components' callbacks phase by phase and resumes waiting
 * routines. Runtime::frame drives it in a fixed order: pending starts, physics steps, update, late
 * update, end of frame, then destruction. activate puts a component on phase lists of raw pointers
 * and deactivate takes it off. destroy merely queues its target, so those pointers stay valid
 * until flushDestroyed frees objects at the end of the frame. Clones are built apart from the
 * scene and join it through adopt.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {
// Slack for comparing accumulated times: sums of frame deltas drift by a few ulps.
constexpr double kTimeSlack = 1e-6;
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    for (auto* q : {&waitFrame_, &waitScaled_, &waitReal_, &waitFixed_, &waitEnd_}) q->clear();
    // Everything goes: no need to take components off the phase lists one by one (a linear search
    // each, which made tearing down a large scene quadratic).
    fixedList_.clear();
    updateList_.clear();
    lateList_.clear();
    pendingStart_.clear();
    // Callbacks run on all root trees before roots_ frees any of them, so an OnDestroy can still
    // reach objects in another tree.
    for (auto& r : roots_) teardown(*r);
    roots_.clear();
    templates_.clear();
    systems_.clear();
}

// ---- objects

GameObject* Scene::createObject(const std::string& name, GameObject* parent) {
    return adopt(std::make_unique<GameObject>(name), parent);
}

GameObject* Scene::adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
    GameObject* raw = root.get();
    raw->parent_ = parent;
    if (parent) parent->children_.push_back(std::move(root));
    else roots_.push_back(std::move(root));
    struct Assign {
        Scene* scene;
        void operator()(GameObject& o) const {
            o.scene_ = scene;
            o.worldValid_ = 0;  // a new parent up the chain
            for (auto& ch : o.children_) (*this)(*ch);
        }
    };
    // The whole subtree gets its scene pointer before the active state is worked out, so whatever
    // that sets off finds the scene in place. A root counts as having an active parent.
    Assign{this}(*raw);
    raw->updateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
    return raw;
}

void Scene::endLoading() {
    if (!loading_) return;
    loading_ = false;
    // Goes by index and reads the size anew, because a waking component may add roots and
    // reallocate roots_; those are visited too.
    for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->wakeTree();
}

void Scene::addTemplate(const std::string& name, std::unique_ptr<GameObject> root) {
    templates_[name] = std::move(root);
}

GameObject* Scene::findTemplate(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second.get();
}

// Copies a node, its components, then its children, recording source-to-copy pairs in map. Fields
// may still point into the source tree afterwards: the caller must remap the components in made. A
// component of unregistered type is logged and left out, and the rest is still cloned.
std::unique_ptr<GameObject> Scene::cloneTree(const GameObject& src, CloneMap& map, std::vector<Component*>& made) {
    auto dst = std::make_unique<GameObject>(src.name());
    dst->setTag(src.tag());
    dst->setLayer(src.layer());
    dst->SetActive(src.activeSelf());
    dst->setLocalPosition(src.localPosition());
    dst->setLocalRotation(src.localRotation());
    dst->setLocalScale(src.localScale());
    map.map[&src] = dst.get();
    for (const auto& c : src.components()) {
        const Component& comp = *c;  // typeid of a plain reference: clang warns on *unique_ptr
        const std::type_index id(typeid(comp));
        const ComponentType* type = c->type() ? c->type() : ComponentRegistry::global().find(id);
        if (!type) {
            Log::error("cannot clone component " + typeLabel(id) + " of '" + src.path() +
                       "': its type is not registered");
            continue;
        }
        auto copy = type->cloneFrom(*c);
        map.map[c.get()] = copy.get();
        made.push_back(copy.get());
        copy->owner_ = dst.get();
        dst->components_.push_back(std::move(copy));
    }
    for (const auto& ch : src.children()) {
        auto child = cloneTree(*ch, map, made);
        child->parent_ = dst.get();
        dst->children_.push_back(std::move(child));
    }
    return dst;
}

GameObject* Scene::instantiate(const GameObject& source, GameObject* parent, bool worldPositionStays) {
    CloneMap map;
    std::vector<Component*> made;
    auto root = cloneTree(source, map, made);
    // Remapping waits for the complete map, since a field may refer to a child that was cloned
    // after its own component.
    for (Component* c : made)
        for (const auto& f : c->type()->fields()) f.remap(*c, map);
    root->setName(source.name() + "(Clone)");
    // Otherwise the copy keeps the source's local values from cloneTree. Here it takes the
    // source's world pose: with the source at world x = 5 and an unrotated, unscaled parent at x =
    // 3, the local x becomes 2. Scale is divided per axis, so 2 under a parent of 4 gives 0.5.
    if (!parent || worldPositionStays) {
        const Vec3 p = source.position();
        const Quat r = source.rotation();
        const Vec3 s = source.lossyScale();
        if (parent) {
            root->setLocalPosition(Vec3(glm::inverse(parent->localToWorldMatrix()) * Vec4(p, 1.0f)));
            root->setLocalRotation(glm::normalize(glm::inverse(parent->rotation()) * r));
            root->setLocalScale(s / parent->lossyScale());
        } else {
            root->setLocalPosition(p);
            root->setLocalRotation(r);
            root->setLocalScale(s);
        }
    }
    // Joins the scene last, with name, references and pose already final.
    return adopt(std::move(root), parent);
}

// Position and rotation are given in world space and converted to the parent's; the scale stays
// the source's local one.
GameObject* Scene::instantiate(const GameObject& source, Vec3 position, Quat rotation, GameObject* parent) {
    CloneMap map;
    std::vector<Component*> made;
    auto root = cloneTree(source, map, made);
    for (Component* c : made)
        for (const auto& f : c->type()->fields()) f.remap(*c, map);
    root->setName(source.name() + "(Clone)");
    if (parent) {
        root->setLocalPosition(Vec3(glm::inverse(parent->localToWorldMatrix()) * Vec4(position, 1.0f)));
        root->setLocalRotation(glm::normalize(glm::inverse(parent->rotation()) * rotation));
    } else {
        root->setLocalPosition(position);
        root->setLocalRotation(rotation);
    }
    return adopt(std::move(root), parent);
}

void Scene::destroy(GameObject* o, float delaySeconds) {
    if (!o) return;
    // A delay counts in scaled time, and its entry holds a Ref, so a target that dies earlier is
    // simply dropped. Zero or negative delays go straight to the queue, where destroyRequested_
    // keeps repeated calls from adding a second entry.
    if (delaySeconds > 0.0f) {
        delayedDestroy_.push_back({Ref<GameObject>(o), Runtime::current().time().time + delaySeconds});
        return;
    }
    if (o->destroyRequested_) return;
    o->destroyRequested_ = true;
    destroyObjects_.emplace_back(o);
}

void Scene::destroy(Component* c) {
    if (!c || c->destroyRequested_) return;
    c->destroyRequested_ = true;
    destroyComponents_.emplace_back(c);
}

// ---- lookups

GameObject* Scene::findWithTag(const std::string& tag) const {
    GameObject* found = nullptr;
    visitActive([&](GameObject& o) {
        if (o.tag() == tag) found = &o;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Scene::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    visitActive([&](GameObject& o) {
        if (o.tag() == tag) out.push_back(&o);
        return true;
    });
    return out;
}

// For "A/B", A is matched against the root names and B through findChild. Only the first root
// called A is tried, so a B under a second A is not found. A trailing slash asks for a child with
// an empty name.
GameObject* Scene::findByPath(const std::string& path) const {
    size_t start = 0;
    GameObject* cur = nullptr;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        GameObject* next = nullptr;
        if (!cur) {
            for (const auto& r : roots_)
                if (r->name() == part) {
                    next = r.get();
                    break;
                }
        } else {
            next = cur->findChild(part);
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur;
}

// ---- component activation and phase lists

void Scene::activate(Component& c) {
    // Set before OnEnable, so that a deactivate from inside it can clear the flag and the check
    // below sees that. Start is queued only for a component that has not had it, so switching off
    // and on does not repeat it.
    c.enabledCalled_ = true;
    c.OnEnable();
    if (!c.enabledCalled_) return;  // OnEnable switched it off again
    registerPhases(c);
    if (!c.started_) pendingStart_.push_back(&c);
}

void Scene::deactivate(Component& c) {
    c.enabledCalled_ = false;
    unregisterPhases(c);
    c.OnDisable();
}

void Scene::registerPhases(Component& c) {
    if (c.phases_ & kPhaseFixedUpdate) fixedList_.push_back(&c);
    if (c.phases_ & kPhaseUpdate) updateList_.push_back(&c);
    if (c.phases_ & kPhaseLateUpdate) lateList_.push_back(&c);
}

void Scene::unregisterPhases(Component& c) {
    auto drop = [&](std::vector<Component*>& list) {
        for (auto& p : list)
            if (p == &c) {
                // The slot is emptied rather than erased because a phase loop may be walking this
                // list by index; erasing would shift the rest and skip a component. compact
                // removes the gaps later.
                p = nullptr;
                listsDirty_ = true;
            }
    };
    if (c.phases_ & kPhaseFixedUpdate) drop(fixedList_);
    if (c.phases_ & kPhaseUpdate) drop(updateList_);
    if (c.phases_ & kPhaseLateUpdate) drop(lateList_);
    for (auto& p : pendingStart_)
        if (p == &c) p = nullptr;
}

void Scene::compact(std::vector<Component*>& list) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

// ---- frame loop

void Scene::runPendingStarts() {
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        // Components activated by a Start land in the emptied pendingStart_ and get their turn in
        // the next round of the outer loop.
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            // unregisterPhases cannot reach entries already moved into batch, so one switched off
            // by an earlier Start is caught here.
            if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

void Scene::fixedStep(float fs) {
    ++steps_;
    if (listsDirty_) {
        compact(fixedList_);
        compact(updateList_);
        compact(lateList_);
        listsDirty_ = false;
    }
    // The count is taken up front: a component registered during this loop first runs in the next
    // step.
    for (size_t i = 0, n = fixedList_.size(); i < n; ++i)
        if (Component* c = fixedList_[i]) c->FixedUpdate();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->physicsStep(fs);
    Queue due;
    // Swapped out first, so a routine that waits for a fixed update again is filed for the next
    // step, not this one.
    due.swap(waitFixed_);
    for (auto& st : due) resume(st);
}

void Scene::update() {
    // Physics steps may have activated components since the frame's first call; they get Start
    // before their first Update.
    runPendingStarts();
    if (listsDirty_) {
        compact(fixedList_);
        compact(updateList_);
        compact(lateList_);
        listsDirty_ = false;
    }
    for (size_t i = 0, n = updateList_.size(); i < n; ++i)
        if (Component* c = updateList_[i]) c->Update();

    const TimeState& t = Runtime::current().time();
    auto drain = [&](Queue& q, const std::function<bool(const RoutineState&)>& ready) {
        Queue pending;
        pending.swap(q);
        Queue keep;
        for (auto& st : pending) {
            // stopRoutines leaves its entries in the wait queues; they are dropped here.
            if (st->finished) continue;
            if (ready(*st)) resume(st);
            else keep.push_back(st);
        }
        // Waits filed while draining went into q; keep the order: older waits first.
        keep.insert(keep.end(), q.begin(), q.end());
        q.swap(keep);
    };
    drain(waitFrame_, [&](const RoutineState& s) { return s.queuedAt < frame_; });
    // The queuedAt test stops a wait filed in this frame from ending in it, for instance a
    // zero-second wait begun by a routine resumed in the drain above. The slack lets a wait until
    // 2.5 end at 2.4999995.
    drain(waitScaled_, [&](const RoutineState& s) { return s.queuedAt < frame_ && t.time + kTimeSlack >= s.until; });
    drain(waitReal_, [&](const RoutineState& s) { return s.queuedAt < frame_ && t.realtime + kTimeSlack >= s.until; });

    if (!invocations_.empty()) {
        std::vector<Invocation> pending;
        // A called method may itself use invoke, so the list is swapped out before the loop; new
        // calls are first looked at next frame.
        pending.swap(invocations_);
        std::vector<Invocation> keep;
        for (auto& inv : pending) {
            if (!inv.target) continue;
            if (t.time + kTimeSlack >= inv.until) {
                if (!inv.target->callByName(inv.method))
                    Log::error("delayed call '" + inv.method + "' on '" + inv.target->object()->path() +
                               "': the component has no operation of that name");
            } else {
                keep.push_back(std::move(inv));
            }
        }
        keep.insert(keep.end(), invocations_.begin(), invocations_.end());
        invocations_.swap(keep);
    }
}

void Scene::lateUpdate(float dt) {
    for (size_t i = 0, n = lateList_.size(); i < n; ++i)
        if (Component* c = lateList_[i]) c->LateUpdate();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->lateFrame(dt);
}

void Scene::endOfFrame() {
    Queue due;
    // A routine that waits for the end of frame each time round files into the emptied queue and
    // so runs once per frame.
    due.swap(waitEnd_);
    for (auto& st : due) resume(st);
}

void Scene::teardown(GameObject& o) {
    // OnDisable comes before OnDestroy, and an object's components before its children. Components
    // that never awoke get no OnDestroy. Nothing is freed here; the caller does that.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->enabledCalled_) deactivate(*c);
        unregisterPhases(*c);
        if (c->awoken_) c->OnDestroy();
    }
    stopRoutines(o);
    for (size_t i = 0; i < o.children_.size(); ++i) teardown(*o.children_[i]);
    o.activeInHierarchy_ = false;
}

void Scene::flushDestroyed(double scaledTime) {
    for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
        if (!it->target) {
            it = delayedDestroy_.erase(it);
        } else if (scaledTime + kTimeSlack >= it->until) {
            // This adds to destroyObjects_, not to the list being walked, so the iterator stays
            // good, and the object goes in this same flush.
            destroy(it->target.get());
            it = delayedDestroy_.erase(it);
        } else {
            ++it;
        }
    }
    // Repeats because OnDisable or OnDestroy may request further destruction, which then also
    // happens in this frame.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(destroyComponents_);
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c) continue;
            GameObject& o = c->gameObject();
            if (c->enabledCalled_) deactivate(*c);
            unregisterPhases(*c);
            if (c->awoken_) c->OnDestroy();
            auto& list = o.components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        std::vector<Ref<GameObject>> objs;
        objs.swap(destroyObjects_);
        for (auto& ref : objs) {
            GameObject* o = ref.get();
            // When a parent and its child are both queued, erasing the parent frees the child,
            // whose Ref then reads null.
            if (!o) continue;
            teardown(*o);
            auto& from = o->parent_ ? o->parent_->children_ : roots_;
            from.erase(std::remove_if(from.begin(), from.end(), [o](const auto& p) { return p.get() == o; }),
                       from.end());
        }
    }
    if (listsDirty_) {
        compact(fixedList_);
        compact(updateList_);
        compact(lateList_);
        listsDirty_ = false;
    }
    // unregisterPhases empties slots here without setting listsDirty_, so this list is compacted
    // regardless.
    pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), nullptr), pendingStart_.end());
}

// ---- routines

RoutineHandle Scene::startRoutine(Component& owner, Routine routine) {
    // The state is shared by the object's routines_ and the queue it waits in, while the returned
    // handle holds it weakly. The first resume below runs the routine to its first wait before the
    // caller continues.
    auto st = std::make_shared<RoutineState>();
    st->handle = routine.release();
    st->owner = &owner;
    owner.gameObject().routines_.push_back(st);
    resume(st);
    return RoutineHandle(st);
}

void Scene::resume(const std::shared_ptr<RoutineState>& st) {
    if (st->finished || !st->handle) return;
    st->running = true;
    // Clears the previous request, so that a suspension that files none reads as None and resumes
    // next frame.
    st->handle.promise().wait = WaitRequest{};
    st->handle.resume();
    st->running = false;
    if (st->finished) {  // its object was switched off or destroyed while it ran
        st->handle.destroy();
        st->handle = {};
        return;
    }
    if (st->handle.done()) {
        st->finished = true;
        st->handle.destroy();
        st->handle = {};
        auto& list = st->owner->gameObject().routines_;
        list.erase(std::remove(list.begin(), list.end(), st), list.end());
        return;
    }
    file(st);
}

void Scene::file(const std::shared_ptr<RoutineState>& st) {
    const WaitRequest w = st->handle.promise().wait;
    const TimeState& t = Runtime::current().time();
    st->kind = w.kind;
    // The frame number is stored for all kinds, but only update's drains test it; fixed-step and
    // end-of-frame queues are emptied whole.
    st->queuedAt = frame_;
    switch (w.kind) {
        case WaitKind::ScaledSeconds:
            st->until = t.time + w.seconds;
            waitScaled_.push_back(st);
            break;
        case WaitKind::RealSeconds:
            st->until = t.realtime + w.seconds;
            waitReal_.push_back(st);
            break;
        case WaitKind::FixedUpdate: waitFixed_.push_back(st); break;
        case WaitKind::EndOfFrame: waitEnd_.push_back(st); break;
        case WaitKind::NextFrame:
        case WaitKind::None: waitFrame_.push_back(st); break;
    }
}

void Scene::stopRoutines(GameObject& o) {
    for (auto& st : o.routines_) {
        st->finished = true;
        // A routine may switch off its own object. Its frame must not be destroyed while it
        // executes, so it is only marked finished, and resume destroys it once control returns.
        if (!st->running && st->handle) {
            st->handle.destroy();
            st->handle = {};
        }
    }
    o.routines_.clear();
}

void Scene::invoke(Component& c, const std::string& method, float delaySeconds) {
    // The due time is in scaled seconds, so the call stands still while the time scale is 0. The
    // Ref drops it if the component is destroyed first.
    invocations_.push_back({Ref<Component>(&c), method, Runtime::current().time().time + delaySeconds});
}

size_t Scene::liveRoutineCount() const {
    size_t n = 0;
    // Finished and stopped routines have already left routines_, so the list sizes are the count.
    visitAll([&](GameObject& o) { n += o.routines_.size(); });
    return n;
}

}  // namespace engine
