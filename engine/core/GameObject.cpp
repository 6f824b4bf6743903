/*
 * Implements a node of the scene tree: who owns it, when it is active, where it stands and which
 * components it carries. Each parent holds its children through unique_ptr, and the scene holds
 * the roots, so re-parenting moves ownership between containers. Pose setters write the local
 * values and then call transformChanged, which clears cached world values down the subtree; the
 * getters recompute them on demand through the parent chain. Activation also runs downwards, and
 * it can call component code that changes the tree or the active state midway, so flags are read
 * again after such calls.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

// Left to implicit destruction, components_ would go before children_, because members are
// destroyed in reverse order of declaration.
GameObject::~GameObject() {
    // Children and components go first, so their references see this object still alive.
    children_.clear();
    components_.clear();
}

void GameObject::setLayer(int32_t l) {
    if (l < 0 || l > 31) {
        Log::error("layer " + std::to_string(l) + " of '" + path() + "' is outside 0..31; kept " +
                   std::to_string(layer_));
        return;
    }
    layer_ = l;
    transformChanged();  // colliders re-read their layer with their pose
}

// Outside a scene only the flag is stored; activeInHierarchy_ stays false until the object has a
// scene.
void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (!scene_) return;
    updateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::updateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_ && scene_ != nullptr;
    // An unchanged result ends the walk here: a child that is switched off itself stays inactive
    // when its parent wakes, and its subtree is not visited.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        // While the scene loads, objects become active without waking; Scene::endLoading wakes them.
        if (!scene_->loading() && !wakeComponents()) return;
        // Passes the member rather than `now`, since a component or an earlier child may have
        // switched this object off meanwhile. Indexing also survives children_ growing during the
        // loop.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateActiveInHierarchy(activeInHierarchy_);
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->enabledCalled_) scene_->deactivate(*c);
        }
        scene_->stopRoutines(*this);
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateActiveInHierarchy(false);
    }
}

bool GameObject::wakeComponents() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyRequested_) continue;
        if (!c->awoken_) {
            // Set before the call, so that an Awake which toggles the object off and on does not
            // get itself called a second time.
            c->awoken_ = true;
            c->Awake();
        }
        if (!activeInHierarchy_) return false;  // Awake switched the object off again
        if (c->enabled_ && !c->enabledCalled_) scene_->activate(*c);
    }
    return true;
}

void GameObject::wakeTree() {
    if (!activeInHierarchy_ || !wakeComponents()) return;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->wakeTree();
}

// ---- hierarchy

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // The walk starts at newParent itself, so making an object its own parent is refused too.
    for (GameObject* p = newParent; p; p = p->parent_) {
        if (p == this) {
            Log::error("'" + path() + "' cannot become a child of its own descendant '" + newParent->path() + "'");
            return;
        }
    }
    if (!parent_ && !scene_) {
        Log::error("'" + name_ + "' is not in a scene; add it with Scene::adopt before re-parenting it");
        return;
    }
    // The world pose has to be read before parent_ changes, because these getters work through the
    // current parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    // Take ownership out of the old container.
    std::vector<std::unique_ptr<GameObject>>& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    // Moving the pointer out first leaves an empty slot, so the erase does not destroy this
    // object.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);

    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(std::move(self));
    else targetScene->roots_.push_back(std::move(self));

    if (worldPositionStays) {
        // parent_ is already the new parent here, and only its world values are read, so this
        // object's own outdated cache plays no part.
        localPosition_ = parent_ ? Vec3(parent_->worldToLocalMatrix() * Vec4(worldPos, 1.0f)) : worldPos;
        const Quat parentRot = parent_ ? parent_->rotation() : identityRotation();
        localRotation_ = glm::normalize(glm::inverse(parentRot) * worldRot);
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        // Divides per axis: world scale 6 under a parent scale of 2 gives local 3. A parent axis
        // of 0 has no inverse, so the local scale there becomes 0.
        localScale_ = Vec3(parentScale.x != 0.0f ? worldScale.x / parentScale.x : 0.0f,
                           parentScale.y != 0.0f ? worldScale.y / parentScale.y : 0.0f,
                           parentScale.z != 0.0f ? worldScale.z / parentScale.z : 0.0f);
    }
    transformChanged();
    // Comes after the pose update, so components woken by the move see the final position.
    updateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject* GameObject::addChild(std::unique_ptr<GameObject> child) {
    if (!child) return nullptr;
    if (scene_) return scene_->adopt(std::move(child), this);
    GameObject* raw = child.get();
    raw->parent_ = this;
    // The child may have cached a world pose while it was a root. This drops it without sending
    // OnTransformChanged.
    raw->invalidateWorld();
    children_.push_back(std::move(child));
    return raw;
}

int GameObject::siblingIndex() const {
    if (!parent_) {
        if (!scene_) return 0;
        const auto& r = scene_->roots();
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].get() == this) return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return 0;
}

GameObject* GameObject::findChild(const std::string& name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// An object counts as a child of itself, and a null ancestor gives false.
bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (const GameObject* p = this; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

// ---- transform

void GameObject::invalidateWorld() {
    worldValid_ = 0;
    for (const auto& ch : children_) ch->invalidateWorld();
}

void GameObject::transformChanged() {
    // Cleared before the listeners run, so a handler that reads this object's pose gets the new
    // one.
    worldValid_ = 0;
    for (const auto& c : components_)
        if (c->wantsTransformEvents_) c->OnTransformChanged();
    for (const auto& ch : children_) ch->transformChanged();
}

void GameObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    transformChanged();
}
void GameObject::setLocalRotation(Quat q) {
    localRotation_ = q;
    transformChanged();
}
void GameObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    transformChanged();
}

Mat4 GameObject::localToWorldMatrix() const {
    if (!(worldValid_ & kWorldMatrix)) {
        // Translation * rotation * scale: a point is scaled first, then rotated, then moved.
        Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
        local = glm::scale(local, localScale_);
        worldMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldValid_ |= kWorldMatrix;
    }
    return worldMatrix_;
}

Mat4 GameObject::worldToLocalMatrix() const {
    if (!(worldValid_ & kWorldInverse)) {
        worldInverse_ = glm::inverse(localToWorldMatrix());
        worldValid_ |= kWorldInverse;
    }
    return worldInverse_;
}

Vec3 GameObject::position() const {
    if (!parent_) return localPosition_;
    // Only the parent's matrix is needed, as an object's own rotation and scale do not move its
    // origin.
    return Vec3(parent_->localToWorldMatrix() * Vec4(localPosition_, 1.0f));
}

Quat GameObject::rotation() const {
    if (!parent_) return localRotation_;
    if (!(worldValid_ & kWorldRotation)) {
        worldRotation_ = parent_->rotation() * localRotation_;
        worldValid_ |= kWorldRotation;
    }
    return worldRotation_;
}

Vec3 GameObject::lossyScale() const {
    if (!parent_) return localScale_;
    if (!(worldValid_ & kWorldScale)) {
        worldScale_ = parent_->lossyScale() * localScale_;
        worldValid_ |= kWorldScale;
    }
    return worldScale_;
}

void GameObject::setPosition(Vec3 p) {
    localPosition_ = parent_ ? Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f)) : p;
    transformChanged();
}

void GameObject::setRotation(Quat q) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
    transformChanged();
}

Vec3 GameObject::transformPoint(Vec3 local) const { return Vec3(localToWorldMatrix() * Vec4(local, 1.0f)); }

Vec3 GameObject::inverseTransformPoint(Vec3 world) const { return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f)); }

void GameObject::translate(Vec3 delta, Space space) {
    // Only rotation is applied, so a step of 1 stays 1 world unit long whatever the object's
    // scale.
    if (space == Space::Self) delta = rotation() * delta;
    setPosition(position() + delta);
}

void GameObject::rotate(Vec3 eulerDegrees, Space space) {
    const Quat r = eulerToQuat(eulerDegrees);
    // Multiplying on the right turns about the object's own axes; on the left, about the world
    // axes.
    if (space == Space::Self) setLocalRotation(localRotation_ * r);
    else setRotation(r * rotation());
}

void GameObject::lookAt(Vec3 worldTarget, Vec3 up) { setRotation(lookRotation(worldTarget - position(), up)); }

// ---- components

void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    const Component& comp = *c;  // typeid of a plain reference: clang warns on *unique_ptr
    if (!c->type_) c->type_ = ComponentRegistry::global().find(std::type_index(typeid(comp)));
    Component* raw = c.get();
    // Stored before Awake runs, so Awake can already find the component through getComponent.
    // `raw` is needed because the move empties `c`.
    components_.push_back(std::move(c));
    // In an inactive object or a loading scene the component stays asleep, and wakeComponents
    // wakes it later.
    if (scene_ && activeInHierarchy_ && !scene_->loading()) {
        raw->awoken_ = true;
        raw->Awake();
        // Checked again because Awake may have switched the object off, or already led to the
        // component being activated.
        if (raw->enabled_ && activeInHierarchy_ && !raw->enabledCalled_) scene_->activate(*raw);
    }
}

Component* GameObject::addComponent(const ComponentType& type) {
    auto c = type.create();
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

void GameObject::removeComponent(Component* c) {
    if (c && scene_) scene_->destroy(c);
}

void GameObject::collectComponents(std::vector<Component*>& out, bool includeInactive) const {
    // Cuts off the whole subtree, since nothing below an inactive object is active.
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
        if (!c->destroyRequested_) out.push_back(c.get());
    for (const auto& ch : children_) ch->collectComponents(out, includeInactive);
}

}  // namespace engine
