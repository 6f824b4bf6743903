/*
 * Ties a tree of scene objects to the bone simulation. LateUpdate rebuilds the chain when the flag
 * is set or the root has changed, then hands over settings and colliders, steps the simulation
 * under the pose of the root's parent, and copies the blended poses into the chain and onto the
 * objects. The chain's bones and the simulation's bones share one order, parents before children,
 * so index i means the same bone on both sides.
 */
#include "engine/rig/SoftBones.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

// One source serves every component. As a function-local static it is constructed on first use, so
// it can be set during static initialization of another unit.
SoftBones::ColliderShapeSource& shapeSource() {
    static SoftBones::ColliderShapeSource source;
    return source;
}

// Pose of `o` in the frame of `parent` (world units: the parents' scales are baked in).
SoftBoneRest restIn(const RigPose& parent, const GameObject& o, int32_t parentIndex) {
    // The inverse rotation turns a world offset into the parent's axes. With the parent at (1,0,0)
    // turned 90 degrees about z and the object at (1,2,0), the offset (0,2,0) becomes (2,0,0).
    const Quat inv = glm::inverse(parent.rotation);
    return SoftBoneRest{parentIndex, inv * (o.position() - parent.position), inv * o.rotation()};
}

// The index is taken before the push, so children can name their parent. A root with children A
// and C, where A has a child B, gives root, A, B, C with parents -1, 0, 1, 0.
void collect(GameObject& o, int32_t parentIndex, std::vector<GameObject*>& objects, std::vector<int32_t>& parents) {
    const auto index = static_cast<int32_t>(objects.size());
    objects.push_back(&o);
    parents.push_back(parentIndex);
    for (const auto& child : o.children()) collect(*child, index, objects, parents);
}

}  // namespace

void SoftBones::setColliderShapeSource(ColliderShapeSource source) { shapeSource() = std::move(source); }

void SoftBones::registerType() {
    ComponentRegistry::global()
        .add<SoftBones>("SoftBones")
        .field("root", &SoftBones::root)
        .field("damping", &SoftBones::damping)
        .field("elasticity", &SoftBones::elasticity)
        .field("stiffness", &SoftBones::stiffness)
        .field("inertia", &SoftBones::inertia)
        .field("radius", &SoftBones::radius)
        .field("gravity", &SoftBones::gravity)
        .field("blendWeight", &SoftBones::blendWeight);
}

void SoftBones::setRoot(GameObject* newRoot) {
    root.reset(newRoot);
    // The flag forces a rebuild even for the same root, which rereads a tree whose objects have
    // changed.
    needsBuild_ = true;
}

// Switched on, the chain starts afresh from the tree as it stands now.
void SoftBones::OnEnable() { needsBuild_ = true; }

// build() measures the root's rest offset in this frame and LateUpdate steps in it, so both must
// take the anchor from here.
RigPose SoftBones::anchorPose() const {
    const GameObject* r = root.get();
    const GameObject* p = r ? r->parent() : nullptr;
    return p ? RigPose{p->position(), p->rotation()} : RigPose{};
}

// Whatever poses the objects hold at this moment become the rest poses.
void SoftBones::build() {
    needsBuild_ = false;
    // Recorded even when the root is null, so LateUpdate does not see a changed root again on the
    // next frame.
    builtRoot_ = root;
    chains_.clear();
    GameObject* r = root.get();
    if (!r) {
        sim_.clear();
        return;
    }
    std::vector<GameObject*> objects;
    std::vector<int32_t> parents;
    collect(*r, -1, objects, parents);
    const RigPose anchor = anchorPose();
    std::vector<SoftBoneRest> rest;
    rest.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const int32_t p = parents[i];
        const RigPose frame = p < 0 ? anchor
                                    : RigPose{objects[static_cast<size_t>(p)]->position(),
                                              objects[static_cast<size_t>(p)]->rotation()};
        rest.push_back(restIn(frame, *objects[i], p));
    }
    sim_.build(rest, anchor);
    SoftBoneChain chain;
    chain.root = root;
    for (GameObject* o : objects) chain.bones.push_back(SoftBone{Ref<GameObject>(o)});
    chains_.push_back(std::move(chain));
    refreshChain();
}

// Runs before each step, so edits to the public fields and moved colliders take effect in the same
// frame without any notification.
void SoftBones::pushSettings() {
    SoftBoneSettings s;
    s.damping = damping;
    s.elasticity = elasticity;
    s.stiffness = stiffness;
    s.inertia = inertia;
    s.radius = radius;
    s.gravity = gravity;
    s.blendWeight = blendWeight;
    sim_.setSettings(s);

    std::vector<SoftBoneCollider> shapes;
    const ColliderShapeSource& source = shapeSource();
    if (source) {
        for (const Ref<Component>& c : colliders_) {
            if (!c) continue;
            if (auto shape = source(*c)) shapes.push_back(*shape);
        }
    }
    sim_.setColliders(std::move(shapes));
}

void SoftBones::refreshChain() {
    if (chains_.empty()) return;
    auto& bones = chains_.front().bones;
    for (size_t i = 0; i < bones.size() && static_cast<int32_t>(i) < sim_.boneCount(); ++i) {
        bones[i].blendedPosition = sim_.blendedPosition(static_cast<int32_t>(i));
        bones[i].blendedRotation = sim_.blendedRotation(static_cast<int32_t>(i));
    }
}

void SoftBones::LateUpdate() {
    // The comparison catches a root written straight into the public field, which does not set the
    // flag.
    if (needsBuild_ || !(builtRoot_ == root)) build();
    if (!root) {
        // The root was destroyed under a running chain: nothing is left to pose.
        chains_.clear();
        sim_.clear();
        return;
    }
    if (chains_.empty()) return;
    pushSettings();
    sim_.step(Time::deltaTime(), anchorPose());
    refreshChain();
    // Parents before children: posing a parent carries its subtree, which is then posed itself.
    for (const SoftBone& b : chains_.front().bones) {
        GameObject* o = b.object.get();
        // A bone without an object is passed over but keeps its slot, so later indices still match
        // the simulation.
        if (!o) continue;
        o->setPosition(b.blendedPosition);
        o->setRotation(b.blendedRotation);
    }
}

}  // namespace engine
