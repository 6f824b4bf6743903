#pragma once
// A small animator: named triggers and booleans drive simple procedural clips on the object.
//
// Each clip is scene data: when its trigger fires (or its boolean turns true) the object's local pose
// swings by an offset and back over the clip's duration. The game only asks the animator to play;
// nothing it computes depends on the pose, so clips stay deliberately simple.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct AnimClip {
    std::string on;             // trigger or boolean name that plays it
    Vec3 positionOffset{0.0f};  // local offset at the clip's peak
    Vec3 eulerOffset{0.0f};     // local rotation offset at the peak, degrees
    Vec3 scaleFactor{1.0f};     // local scale factor at the peak
    float duration = 0.3f;      // seconds of scaled time; the peak is at the middle
    bool hold = false;          // for booleans: stay at the peak while the boolean is true
};

class Animator : public Component {
public:
    std::vector<AnimClip> clips;

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;

    // What the game asked for, for tests and the report.
    int triggerCount(const std::string& name) const;
    const std::string& lastTrigger() const { return lastTrigger_; }

    void Awake() override;
    void Update() override;

    static void registerType();

private:
    void play(const std::string& name);

    std::map<std::string, int> triggers_;
    std::map<std::string, bool> bools_;
    std::string lastTrigger_;
    const AnimClip* playing_ = nullptr;
    float clipTime_ = 0.0f;
    Vec3 restPosition_{0.0f};
    Quat restRotation_ = identityRotation();
    Vec3 restScale_{1.0f};
};

// Destroys its object after `lifetime` scaled seconds: the short-lived effect templates (sparkle,
// smoke, dust, splash) carry one.
class AutoDestroy : public Component {
public:
    float lifetime = 1.0f;
    void Start() override;
    static void registerType();
};

void registerAnimComponents();

}  // namespace engine
