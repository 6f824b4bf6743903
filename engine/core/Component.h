#pragma once
// Components: the behaviour attached to scene objects.
//
// A component takes part only in the phases it overrides; the scene never visits it for the others
// (see phasesOf), so thousands of passive objects cost nothing per frame.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Scene;
class Collider;
class ComponentType;

enum Phase : uint32_t {
    kPhaseFixedUpdate = 1u << 0,
    kPhaseUpdate = 1u << 1,
    kPhaseLateUpdate = 1u << 2,
    kPhaseEndOfFrameRender = 1u << 3,
};

class Component : public Tracked {
public:
    Component() = default;
    Component(const Component&) = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    GameObject* object() const { return owner_; }
    Scene& scene() const;
    const ComponentType* type() const { return type_; }

    // Own enable switch (a disabled component gets no per-frame calls; its routines go on).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle, called by the scene:
    virtual void Awake() {}        // once, when the object is first active
    virtual void OnEnable() {}     // each time it becomes active and enabled
    virtual void Start() {}        // once, before its first frame
    virtual void FixedUpdate() {}  // every physics step
    virtual void Update() {}       // every frame
    virtual void LateUpdate() {}   // after every frame's updates
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Called when this object's (or an ancestor's) transform changes; only for components that ask.
    virtual void OnTransformChanged() {}

    // Starts a timed routine owned by this component's object: it runs at once up to its first wait.
    RoutineHandle StartCoroutine(Routine routine);
    void StopAllCoroutines();
    // Delayed call of a named operation (the component type's registered methods) after scaled seconds.
    void Invoke(const std::string& method, float delaySeconds);
    // Calls a registered operation by name now; false when the type has none of that name.
    bool callByName(const std::string& method);

    uint32_t phases() const { return phases_; }
    bool wantsTransformEvents() const { return wantsTransformEvents_; }

protected:
    void requestTransformEvents() { wantsTransformEvents_ = true; }

private:
    friend class GameObject;
    friend class Scene;
    friend class ComponentType;
    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    uint32_t phases_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
    bool wantsTransformEvents_ = false;
    bool destroyRequested_ = false;
};

// The phases a component type takes part in, read off which lifecycle operations it overrides.
template <class T>
constexpr uint32_t phasesOf() {
    uint32_t p = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>) p |= kPhaseFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) p |= kPhaseUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>) p |= kPhaseLateUpdate;
    return p;
}

}  // namespace engine
