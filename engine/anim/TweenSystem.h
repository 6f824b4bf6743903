#pragma once
// The scene's tween runner: move tweens and sequences on scene objects, advanced with scaled time
// once per frame, after the per-frame and after-update calls.
#include <memory>

#include "engine/anim/Tween.h"
#include "engine/core/Math.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class GameObject;
class Scene;

class TweenSystem : public SceneSystem {
public:
    explicit TweenSystem(Scene& /*scene*/) {}

    // A new, empty sequence that plays from the next tick on.
    std::shared_ptr<TweenSequence> sequence() { return runner_.sequence(); }
    // A sequence of just this move of the object's world position.
    std::shared_ptr<TweenSequence> move(GameObject& object, Vec3 target, float duration, Ease ease = Ease::Linear);
    TweenRunner& runner() { return runner_; }

    void lateFrame(float dt) override { runner_.tick(dt); }

private:
    TweenRunner runner_;
};

// A move of `object`'s world position to `target` over `duration` seconds, from wherever the object
// is when the move starts. Should the object be destroyed, the sequence holding the move is killed
// when the move is next due: nothing more is set and no call of the sequence runs.
MoveTween moveTween(GameObject& object, Vec3 target, float duration, Ease ease = Ease::Linear);

}  // namespace engine
