#pragma once
// Weak references to scene objects and components.
//
// Game code keeps references to objects that the engine may destroy at any end of frame. A Ref
// turns into null once its target is destroyed, so "is it still there?" is an ordinary test.
#include <memory>

namespace engine {

// Shared by an object and every Ref to it; flipped when the object is destroyed.
struct Lifetime {
    bool alive = true;
};

// Base of everything a Ref can point to (GameObject and Component).
class Tracked {
public:
    Tracked() = default;
    // A copy is a new object with a lifetime of its own.
    Tracked(const Tracked&) : life_(std::make_shared<Lifetime>()) {}
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() { life_->alive = false; }

    const std::shared_ptr<Lifetime>& lifetime() const { return life_; }
    bool alive() const { return life_->alive; }

protected:
    void markDead() { life_->alive = false; }

private:
    std::shared_ptr<Lifetime> life_ = std::make_shared<Lifetime>();
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <class U>
    Ref(const Ref<U>& other) {
        reset(other.get());
    }

    void reset(T* target = nullptr) {
        ptr_ = target;
        life_ = target ? target->lifetime() : nullptr;
    }

    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Lifetime> life_;
};

}  // namespace engine
