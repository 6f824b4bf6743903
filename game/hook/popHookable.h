#pragma once
// A selected copy: the stand-in for a grabbed block. It stays pinned where the block was, at world
// scale 1, until it pops (a jump to scale 2 easing back, with a short emission flash); the last copy
// of a grab hands the group back to the thrower that made it when its pop ends.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

class popHookable : public engine::Component {
public:
    static void registerType();

    engine::Vec3 startPoint{0.0f};  // world position the copy is pinned at until its pop ends
    bool popAfter = true;           // while set, world scale is reset to 1 after every frame's updates
    bool endPop = true;             // while set, world position is reset to startPoint after every frame's updates
    float popTime = 0.0f;           // timer of PopIE

    void LateUpdate() override;

    // Pops the copy; `end`: the last copy of its grab; `right`: which hook of the two-hook thrower.
    void pop(bool end, bool right);
    engine::Routine PopIE(bool end, bool right);
    engine::Routine waitEmission();

    // Product of the local scales of this object and all its ancestors.
    engine::Vec3 GetWorldScale() const;
    // Sets the local scale so that the world scale becomes `globalScale`.
    void SetGlobalScale(engine::Vec3 globalScale);

private:
    void handBack(bool right);
};
