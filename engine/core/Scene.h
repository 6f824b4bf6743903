#pragma once
// A scene: the tree of objects of one level, its templates, and the schedule that drives them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class Runtime;

class Scene {
public:
    explicit Scene(std::string name = "scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int32_t buildIndex() const { return buildIndex_; }
    void setBuildIndex(int32_t i) { buildIndex_ = i; }
    Random& random() { return random_; }

    // --- objects
    // Creates an empty active object (a root unless a parent is given).
    GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
    // Adds a tree built outside the scene; its components wake up now if it is active.
    GameObject* adopt(std::unique_ptr<GameObject> root, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // Between these two calls objects join the scene (adopt) and become active without any component
    // being called; endLoading then wakes every active object in tree order. So a level is whole when
    // its first component wakes up, and a loader can check it before anything runs.
    void beginLoading() { loading_ = true; }
    void endLoading();
    bool loading() const { return loading_; }

    // --- templates: object trees that code clones; never active themselves.
    void addTemplate(const std::string& name, std::unique_ptr<GameObject> root);
    GameObject* findTemplate(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<GameObject>>& templates() const { return templates_; }

    // Clones `source` (a template or a scene object) with its whole subtree and components; references
    // inside the clone point into the clone. The root is named "<name>(Clone)". With a parent and
    // worldPositionStays false the local pose of the source is kept under the new parent.
    GameObject* instantiate(const GameObject& source, GameObject* parent = nullptr, bool worldPositionStays = false);
    GameObject* instantiate(const GameObject& source, Vec3 position, Quat rotation, GameObject* parent = nullptr);

    // Destroys an object (with its subtree) or a component at the end of this frame, or after a delay
    // in scaled seconds. Until then it stays in the scene and lookups find it.
    void destroy(GameObject* o, float delaySeconds = 0.0f);
    void destroy(Component* c);

    // --- lookups (active objects only)
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    GameObject* findByPath(const std::string& path) const;
    template <class T>
    T* findObjectOfType() const {
        T* found = nullptr;
        visitActive([&](GameObject& o) {
            if (!found) found = o.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        visitActive([&](GameObject& o) {
            for (T* t : o.getComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // Depth-first over active objects in tree order; the visitor returns false to stop. A template,
    // so that a walk over a large scene calls the visitor directly rather than through std::function.
    template <class Visit>
    void visitActive(Visit&& visit) const {
        for (size_t i = 0; i < roots_.size(); ++i)
            if (!walkActive(*roots_[i], visit)) return;
    }
    // Depth-first over every object, active or not.
    template <class Visit>
    void visitAll(Visit&& visit) const {
        for (size_t i = 0; i < roots_.size(); ++i) walkAll(*roots_[i], visit);
    }

    // --- engine services attached to this scene, created on first use
    template <class T>
    T& system() {
        auto key = std::type_index(typeid(T));
        auto it = systemIndex_.find(key);
        if (it != systemIndex_.end()) return static_cast<T&>(*systems_[it->second]);
        systems_.push_back(std::make_unique<T>(*this));
        systemIndex_[key] = systems_.size() - 1;
        return static_cast<T&>(*systems_.back());
    }
    template <class T>
    T* findSystem() const {
        auto it = systemIndex_.find(std::type_index(typeid(T)));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(systems_[it->second].get());
    }

    // --- frame loop, called by the Runtime
    void beginFrame() { ++frame_; }
    void runPendingStarts();
    void fixedStep(float fs);
    void update();
    void lateUpdate(float dt);
    void endOfFrame();
    void flushDestroyed(double scaledTime);

    // --- routines
    RoutineHandle startRoutine(Component& owner, Routine routine);
    void stopRoutines(GameObject& o);
    void invoke(Component& c, const std::string& method, float delaySeconds);
    size_t liveRoutineCount() const;

    // Counters for tests and the report.
    uint64_t frameCount() const { return frame_; }
    uint64_t physicsStepCount() const { return steps_; }

private:
    friend class GameObject;
    friend class Component;

    struct Invocation {
        Ref<Component> target;
        std::string method;
        double until = 0.0;
    };
    struct DelayedDestroy {
        Ref<GameObject> target;
        double until = 0.0;
    };
    using Queue = std::vector<std::shared_ptr<RoutineState>>;

    void activate(Component& c);
    void deactivate(Component& c);
    void registerPhases(Component& c);
    void unregisterPhases(Component& c);
    void resume(const std::shared_ptr<RoutineState>& st);
    void file(const std::shared_ptr<RoutineState>& st);
    void teardown(GameObject& o);
    static void compact(std::vector<Component*>& list);
    template <class Visit>
    static bool walkActive(GameObject& o, Visit& visit) {
        if (!o.activeInHierarchy()) return true;
        if (!visit(o)) return false;
        for (size_t i = 0; i < o.children_.size(); ++i)
            if (!walkActive(*o.children_[i], visit)) return false;
        return true;
    }
    template <class Visit>
    static void walkAll(GameObject& o, Visit& visit) {
        visit(o);
        for (size_t i = 0; i < o.children_.size(); ++i) walkAll(*o.children_[i], visit);
    }
    static std::unique_ptr<GameObject> cloneTree(const GameObject& src, CloneMap& map, std::vector<Component*>& made);

    std::string name_;
    int32_t buildIndex_ = -1;
    Random random_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::map<std::string, std::unique_ptr<GameObject>> templates_;
    std::vector<std::unique_ptr<SceneSystem>> systems_;
    std::map<std::type_index, size_t> systemIndex_;

    std::vector<Component*> fixedList_, updateList_, lateList_;
    std::vector<Component*> pendingStart_;
    bool listsDirty_ = false;
    bool loading_ = false;

    Queue waitFrame_, waitScaled_, waitReal_, waitFixed_, waitEnd_;
    std::vector<Invocation> invocations_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<DelayedDestroy> delayedDestroy_;

    uint64_t frame_ = 0;
    uint64_t steps_ = 0;
};

}  // namespace engine
