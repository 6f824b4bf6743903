/*
 * Swings an object's local pose away from its rest pose and back when a named trigger fires or a
 * boolean turns true. Awake stores the rest pose, SetTrigger and SetBool pick a clip through play,
 * and Update writes the pose for the clip's current time. One clip plays at a time, and playing_
 * points into clips, so that vector must not be changed while a clip runs. The registration of the
 * animation components is here too.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/anim/ParticleBurst.h"
#include "engine/anim/StartCall.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

template <>
struct FieldCodec<AnimClip> {
    static std::string typeName() {
        return "animation clip {on, positionOffset, eulerOffset, scaleFactor, duration, hold}";
    }
    static void read(const nlohmann::json& j, AnimClip& c, FieldReader& r) {
        // Only the name is required. Fields missing from the JSON leave the clip's present values
        // alone.
        if (!j.is_object() || !j.contains("on") || !j["on"].is_string()) {
            r.fail(typeName(), j);
            return;
        }
        c.on = j["on"].get<std::string>();
        if (j.contains("positionOffset")) FieldCodec<Vec3>::read(j["positionOffset"], c.positionOffset, r);
        if (j.contains("eulerOffset")) FieldCodec<Vec3>::read(j["eulerOffset"], c.eulerOffset, r);
        if (j.contains("scaleFactor")) FieldCodec<Vec3>::read(j["scaleFactor"], c.scaleFactor, r);
        if (j.contains("duration")) FieldCodec<float>::read(j["duration"], c.duration, r);
        if (j.contains("hold")) FieldCodec<bool>::read(j["hold"], c.hold, r);
    }
    static nlohmann::json write(const AnimClip& c) { return c.on; }
    static void remap(AnimClip&, const CloneMap&) {}
};

void Animator::registerType() {
    ComponentRegistry::global().add<Animator>("Animator").field("clips", &Animator::clips);
}

void AutoDestroy::registerType() {
    ComponentRegistry::global().add<AutoDestroy>("AutoDestroy").field("lifetime", &AutoDestroy::lifetime);
}

void registerAnimComponents() {
    Animator::registerType();
    AutoDestroy::registerType();
    ParticleBurst::registerType();
    StartCall::registerType();
}

void Animator::Awake() {
    restPosition_ = gameObject().localPosition();
    restRotation_ = gameObject().localRotation();
    restScale_ = gameObject().localScale();
}

void Animator::SetTrigger(const std::string& name) {
    ++triggers_[name];
    lastTrigger_ = name;
    play(name);
}

// SetTrigger plays its clip at once and leaves nothing pending, so there is nothing to clear here.
void Animator::ResetTrigger(const std::string& /*name*/) {}

void Animator::SetBool(const std::string& name, bool value) {
    // The old value is read before the write because only a change acts: setting true twice does
    // not restart the clip. A name never set counts as false.
    const bool was = GetBool(name);
    bools_[name] = value;
    if (value && !was) play(name);
    // Releasing a held clip snaps straight to the rest pose. A clip without hold is left to finish
    // its swing.
    if (!value && was && playing_ && playing_->on == name && playing_->hold) {
        playing_ = nullptr;
        GameObject& o = gameObject();
        o.setLocalPosition(restPosition_);
        o.setLocalRotation(restRotation_);
        o.setLocalScale(restScale_);
    }
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

int Animator::triggerCount(const std::string& name) const {
    auto it = triggers_.find(name);
    return it == triggers_.end() ? 0 : it->second;
}

// The first clip with the name wins and replaces the one playing; a name without a clip leaves the
// current one running.
void Animator::play(const std::string& name) {
    for (const auto& c : clips) {
        if (c.on == name) {
            playing_ = &c;
            clipTime_ = 0.0f;
            return;
        }
    }
}

void Animator::Update() {
    if (!playing_) return;
    clipTime_ += Time::deltaTime();
    const AnimClip& c = *playing_;
    // Keeps the divisions below defined for a zero or negative duration.
    const float d = c.duration > 0.0f ? c.duration : 0.001f;
    float w = 0.0f;  // 0 at rest, 1 at the peak
    if (c.hold && GetBool(c.on)) {
        // A held clip reaches its peak at half the duration and stays: with 0.3 s, w is 1 from
        // 0.15 s on.
        w = clamp01(clipTime_ / (d * 0.5f));
    } else {
        const float t = clamp01(clipTime_ / d);
        w = std::sin(t * glm::pi<float>());
        if (t >= 1.0f) {
            // The sine of a float pi is not exactly 0, so the last frame sets the weight to 0 to
            // land on the rest pose.
            w = 0.0f;
            playing_ = nullptr;
        }
    }
    GameObject& o = gameObject();
    o.setLocalPosition(restPosition_ + c.positionOffset * w);
    o.setLocalRotation(restRotation_ * eulerToQuat(c.eulerOffset * w));
    o.setLocalScale(restScale_ * lerp(Vec3(1.0f), c.scaleFactor, w));
}

void AutoDestroy::Start() { scene().destroy(object(), lifetime); }

}  // namespace engine
