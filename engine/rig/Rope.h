#pragma once
// A physics rope between two scene objects, posing a list of segment objects along it.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/rig/RopeSim.h"

namespace engine {

class GameObject;

// The rope hangs between `startObject` and `endObject` and is simulated after every frame's
// updates, once both ends have moved. The five settings below are read every frame, so code
// may change them at any time (see RopeSettings for their meaning and ranges).
//
// The rope moves nothing but its segment objects. In a run that draws no frame, a rope whose
// segments nobody else follows (no component listening to their moves, no children) is not
// simulated at all; it is laid out afresh if frames are drawn again.
class Rope : public Component {
public:
    Ref<GameObject> startObject;
    Ref<GameObject> endObject;
    // Objects posed on the rope's segments, in order from the start end; with none, the rope
    // is simulated with `particleCount` particles and poses nothing.
    std::vector<Ref<GameObject>> segments;
    int32_t particleCount = 16;
    float length = 0.0f;  // rest length at stretching scale 1; <= 0: the end distance when the rope is laid out
    Vec3 gravity{0.0f, -9.81f, 0.0f};

    float stretchingScale = 1.0f;
    float stretchCompliance = 0.0f;
    float bendCompliance = 0.0f;
    float maxBending = 0.025f;
    float plasticYield = 0.0f;

    void OnEnable() override;
    void LateUpdate() override;

    // The simulation as last stepped (particles, segment poses, lengths).
    const RopeSim& sim() const { return sim_; }

    static void registerType();

private:
    void layOut(GameObject& a, GameObject& b);
    void pushSettings();
    // Whether anything but the picture sees the segments' poses.
    bool segmentsObserved() const;

    RopeSim sim_;
    bool laidOut_ = false;
    bool reported_ = false;
};

}  // namespace engine
