/*
 * Builds moves of an object's world position and hands them to the runner. The callbacks share a
 * Ref instead of a raw pointer, so a queued move may outlive its object.
 */
#include "engine/anim/TweenSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

MoveTween moveTween(GameObject& object, Vec3 target, float duration, Ease ease) {
    Ref<GameObject> ref(&object);
    MoveTween m;
    m.alive = [ref] { return static_cast<bool>(ref); };
    // Falls back to the target so there is a value to return without an object.
    m.get = [ref, target] { return ref ? ref->position() : target; };
    m.set = [ref](const glm::vec3& p) {
        if (GameObject* o = ref.get()) o->setPosition(p);
    };
    m.to = target;
    m.duration = duration;
    m.ease = ease;
    return m;
}

std::shared_ptr<TweenSequence> TweenSystem::move(GameObject& object, Vec3 target, float duration, Ease ease) {
    return runner_.move(moveTween(object, target, duration, ease));
}

}  // namespace engine
