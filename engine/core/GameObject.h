#pragma once
// Scene objects: a node of the scene tree with a transform, a tag, a layer and components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Scene;

enum class Space { World, Self };

class GameObject : public Tracked {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // --- identity
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(const std::string& t) const { return tag_ == t; }
    int32_t layer() const { return layer_; }
    void setLayer(int32_t l);
    Scene* scene() const { return scene_; }

    // --- activation
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    // --- hierarchy
    GameObject* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return children_.at(i).get(); }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Moves this object under `newParent` (null: a root of its scene). With worldPositionStays the
    // world pose is kept and the local one recomputed; without it the local pose is kept.
    void setParent(GameObject* newParent, bool worldPositionStays = true);
    int siblingIndex() const;
    GameObject* findChild(const std::string& name) const;
    bool isChildOf(const GameObject* ancestor) const;
    // Appends a tree built outside any scene as this object's last child (how loaders build templates
    // and levels before anything wakes up). If this object is in a scene, the tree joins it as with
    // Scene::adopt. Returns the child.
    GameObject* addChild(std::unique_ptr<GameObject> child);

    // --- transform (local)
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(eulerToQuat(degrees)); }

    // --- transform (world)
    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    // World scale as the product of the local scales up the chain (ignores skew from rotated parents).
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setEulerAngles(Vec3 degrees) { setRotation(eulerToQuat(degrees)); }
    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }
    // Moves by `delta`, in world axes or along the object's own axes.
    void translate(Vec3 delta, Space space = Space::Self);
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void lookAt(Vec3 worldTarget, Vec3 up = kUp);

    // --- components
    template <class T>
    T* addComponent();
    Component* addComponent(const ComponentType& type);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInParent() const;  // this object first, then up the chain (active objects only)
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;  // this object first, depth first
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Removes one component at the end of the frame.
    void removeComponent(Component* c);

    // Path from the scene root, "Parent/Child/Grandchild" (for messages and references).
    std::string path() const;

private:
    friend class Scene;
    friend class Component;

    void attach(std::unique_ptr<Component> c);
    void updateActiveInHierarchy(bool parentActive);
    // Awake and OnEnable of this object's components as it becomes active; false when one of them
    // switched the object off again.
    bool wakeComponents();
    // wakeComponents over the active part of the subtree, for the end of a scene load.
    void wakeTree();
    void transformChanged();
    // Forgets the cached world pose of this object and its subtree (a move up the chain or a new
    // parent); transformChanged does it on the way.
    void invalidateWorld();
    void collectComponents(std::vector<Component*>& out, bool includeInactive) const;

    std::string name_;
    std::string tag_ = "Untagged";
    int32_t layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // becomes true once in a scene and active up the chain
    bool destroyRequested_ = false;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    uint32_t transformListeners_ = 0;  // components of this object that want transform events

    Vec3 localPosition_{0.0f};
    Quat localRotation_ = identityRotation();
    Vec3 localScale_{1.0f};

    // World pose, computed on first use after a change and kept until this object or one of its
    // ancestors moves (transformChanged clears the bits down the subtree). Each is the exact value
    // that the walk up the parent chain gives.
    enum : uint8_t { kWorldMatrix = 1, kWorldInverse = 2, kWorldRotation = 4, kWorldScale = 8 };
    mutable uint8_t worldValid_ = 0;
    mutable Mat4 worldMatrix_{1.0f};
    mutable Mat4 worldInverse_{1.0f};
    mutable Quat worldRotation_ = identityRotation();
    mutable Vec3 worldScale_{1.0f};
};

// ---- template definitions

template <class T>
T* GameObject::addComponent() {
    auto c = std::make_unique<T>();
    c->phases_ = phasesOf<T>();
    T* raw = c.get();
    attach(std::move(c));
    return raw;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_) {
        if (c->destroyRequested_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->activeInHierarchy_ && o != this) continue;
        if (T* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (const auto& ch : children_)
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<Component*> all;
    collectComponents(all, includeInactive);
    std::vector<T*> out;
    for (Component* c : all)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

}  // namespace engine
