/*
 * Simulates a tree of bones by Verlet integration: velocity is not stored but read from the
 * difference between pos_ and prev_. build() checks and keeps the rest offsets, step() cuts the
 * frame into substeps while sliding the anchor along, and substep() moves the bones from the root
 * outward. restPose_ holds the tree as posed by the anchor alone, and the blended getters mix it
 * with the simulated pose. The per-bone arrays share one index, and since parents precede children
 * a single forward pass is enough.
 */
#include "engine/rig/SoftBonesSim.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Lengths up to this count as zero: they give no usable direction, and dividing by them would blow
// up.
constexpr float kTiny = 1e-7f;
constexpr float kFrame = 1.0f / 60.0f;  // the settings' reference frame length
constexpr int32_t kMaxSubsteps = 20;    // a long hitch is simulated as 1/3 s at most

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const glm::quat& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A NaN or infinite value keeps the old setting, while a finite one is clamped: 1.7 becomes 1.
float unit(float v, float old) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : old; }

// Rescales a share defined per 1/60 s to a substep of h seconds.
float perSubstep(float sharePerFrame, float h) { return 1.0f - std::pow(1.0f - sharePerFrame, h / kFrame); }

// A unit vector perpendicular to v (v not zero).
glm::vec3 perpendicular(const glm::vec3& v) {
    // This product vanishes when v runs along x, so z takes over there. The threshold scales with
    // v, which makes the test independent of its length.
    glm::vec3 c = glm::cross(v, glm::vec3(1.0f, 0.0f, 0.0f));
    if (glm::dot(c, c) < 1e-6f * glm::dot(v, v)) c = glm::cross(v, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::normalize(c);
}

}  // namespace

// Clearing first means a refused list leaves no bones behind. An empty list is accepted and gives
// a simulation that step() ignores.
bool SoftBonesSim::build(const std::vector<SoftBoneRest>& bones, const RigPose& anchor) {
    clear();
    for (size_t i = 0; i < bones.size(); ++i) {
        const SoftBoneRest& b = bones[i];
        // Demanding a parent index below the bone's own rules out cycles and guarantees that the
        // forward passes find the parent already computed.
        const bool parentOk = i == 0 ? b.parent == -1 : (b.parent >= 0 && static_cast<size_t>(b.parent) < i);
        if (!parentOk || !finite(b.localPosition) || !finite(b.localRotation)) return false;
    }
    rest_ = bones;
    restLength_.resize(rest_.size());
    for (size_t i = 0; i < rest_.size(); ++i) {
        rest_[i].localRotation = safeNormalize(rest_[i].localRotation);
        // Kept from the rest offset so that substep() can restore the length after moving a bone,
        // without drift building up.
        restLength_[i] = glm::length(rest_[i].localPosition);
    }
    reset(anchor);
    return true;
}

// Settings, colliders and the last anchor survive, so a later build() continues with them.
void SoftBonesSim::clear() {
    rest_.clear();
    restLength_.clear();
    pos_.clear();
    prev_.clear();
    rot_.clear();
    restPose_.clear();
}

void SoftBonesSim::setEnabled(bool on) {
    // Only the change from off to on asks for a restart; repeating true leaves the motion alone.
    if (on && !enabled_) restart_ = true;
    enabled_ = on;
}

void SoftBonesSim::setSettings(const SoftBoneSettings& s) {
    settings_.damping = unit(s.damping, settings_.damping);
    settings_.elasticity = unit(s.elasticity, settings_.elasticity);
    settings_.stiffness = unit(s.stiffness, settings_.stiffness);
    settings_.inertia = unit(s.inertia, settings_.inertia);
    settings_.blendWeight = unit(s.blendWeight, settings_.blendWeight);
    if (std::isfinite(s.radius)) settings_.radius = std::max(s.radius, 0.0f);
    if (finite(s.gravity)) settings_.gravity = s.gravity;
}

void SoftBonesSim::computeRestPoses(const RigPose& anchor) {
    restPose_.resize(rest_.size());
    for (size_t i = 0; i < rest_.size(); ++i) {
        // The parent's entry was written earlier in this same loop, so rotations accumulate from
        // the anchor down.
        const RigPose& parent = i == 0 ? anchor : restPose_[static_cast<size_t>(rest_[i].parent)];
        restPose_[i].position = parent.position + parent.rotation * rest_[i].localPosition;
        restPose_[i].rotation = safeNormalize(parent.rotation * rest_[i].localRotation);
    }
}

void SoftBonesSim::reset(const RigPose& anchor) {
    // An anchor with a NaN or infinite part is ignored and the last good one stays in use.
    if (finite(anchor.position) && finite(anchor.rotation)) {
        anchor_ = anchor;
        anchor_.rotation = safeNormalize(anchor_.rotation);
    }
    computeRestPoses(anchor_);
    pos_.resize(rest_.size());
    rot_.resize(rest_.size());
    for (size_t i = 0; i < rest_.size(); ++i) {
        pos_[i] = restPose_[i].position;
        rot_[i] = restPose_[i].rotation;
    }
    // Equal current and previous positions mean zero velocity.
    prev_ = pos_;
    restart_ = false;
}

void SoftBonesSim::step(float dt, const RigPose& anchor) {
    if (!enabled_ || rest_.empty()) return;
    RigPose target = anchor_;
    if (finite(anchor.position) && finite(anchor.rotation)) {
        target = anchor;
        target.rotation = safeNormalize(target.rotation);
    }
    // Done before the time check, so a restart takes effect even on a paused frame. It also moves
    // anchor_ to the target, so the jump made while disabled does not fling the bones.
    if (restart_) reset(target);
    if (!std::isfinite(dt) || dt <= 0.0f) {
        // anchor_ stays where it was, so anchor motion during a pause is covered by the next step
        // that has time.
        return;  // no time passes: nothing moves
    }
    // The small subtraction stops rounding from turning one 60 Hz frame into two substeps. A dt of
    // 0.02 gives 2 substeps of 0.01 s; a dt of 1 s is cut to 20 of 1/60 s.
    const int32_t n = std::clamp(static_cast<int32_t>(std::ceil(dt / kFrame - 1e-4f)), 1, kMaxSubsteps);
    const float h = std::min(dt, kFrame * static_cast<float>(kMaxSubsteps)) / static_cast<float>(n);
    const RigPose from = anchor_;
    // Covers translation alone; the anchor's turn reaches the bones through their parents'
    // rotations.
    const glm::vec3 delta = (target.position - from.position) / static_cast<float>(n);
    for (int32_t s = 1; s <= n; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(n);
        RigPose a;
        a.position = from.position + (target.position - from.position) * t;
        a.rotation = nlerpRotation(from.rotation, target.rotation, t);
        substep(h, a, delta);
    }
    anchor_ = target;
    // The blended getters read these poses, so they must match the anchor of the last substep.
    computeRestPoses(anchor_);
}

void SoftBonesSim::substep(float h, const RigPose& anchor, const glm::vec3& anchorDelta) {
    const float keep = std::pow(1.0f - settings_.damping, h / kFrame);
    // With elasticity 0.1 and h = 1/120 s the share is 1 - 0.9^0.5, about 0.051, and two such
    // pulls close the same 10% as one at 1/60 s.
    const float pull = perSubstep(settings_.elasticity, h);
    const glm::vec3 follow = anchorDelta * settings_.inertia;
    // Positions are advanced directly, hence h squared: gravity of -9.81 adds about -0.0027 units
    // per substep of 1/60 s.
    const glm::vec3 fall = settings_.gravity * (h * h);

    // The root is placed by the anchor alone, without spring, gravity or collision.
    pos_[0] = anchor.position + anchor.rotation * rest_[0].localPosition;
    rot_[0] = safeNormalize(anchor.rotation * rest_[0].localRotation);
    prev_[0] = pos_[0];

    for (size_t i = 1; i < rest_.size(); ++i) {
        const auto parent = static_cast<size_t>(rest_[i].parent);
        // The parent already has this substep's pose, so motion travels down the whole tree within
        // one substep.
        const glm::vec3& pp = pos_[parent];
        const glm::quat& pr = rot_[parent];
        const glm::vec3 offset = pr * rest_[i].localPosition;
        const glm::vec3 animated = pp + offset;
        const glm::quat animatedRot = safeNormalize(pr * rest_[i].localRotation);
        const float len = restLength_[i];

        // The shift goes into both the current and previous position, so it carries the bone along
        // without adding velocity. With inertia 1 and an anchor move of 0.3, the bone moves 0.3
        // and gains no swing from it.
        glm::vec3 p = pos_[i] + follow;
        const glm::vec3 velocity = p - (prev_[i] + follow);
        prev_[i] = p;
        p += velocity * keep + fall;
        p += (animated - p) * pull;

        if (settings_.stiffness >= 1.0f || len <= kTiny) {
            p = animated;
        } else {
            // Limits how far the bone may stray from its animated place: length 2 at stiffness
            // 0.75 allows 1 unit. At stiffness 0 the limit is twice the length, the full width of
            // the sphere it swings on, so it restricts nothing there.
            const float reach = len * (1.0f - settings_.stiffness) * 2.0f;
            const glm::vec3 away = p - animated;
            const float dist = glm::length(away);
            if (dist > reach) p = animated + away * (reach / dist);
            glm::vec3 arm = p - pp;
            float armLen = glm::length(arm);
            if (armLen > kTiny && glm::dot(arm, offset) < -0.999f * armLen * len) {
                // Folded straight back over its parent the pull toward rest has no sideways
                // part and the bone would stay there; a small sideways nudge lets it swing home.
                arm += perpendicular(offset) * (0.05f * len);
                armLen = glm::length(arm);
            }
            // Rescales the arm to the rest length. A bone lying on its parent has no direction to
            // scale and goes to its animated place.
            p = armLen > kTiny ? pp + arm * (len / armLen) : animated;
        }
        // Collision comes after the length correction, so a pushed bone may sit off its rest
        // length until the next substep.
        collide(p);
        // Storing the corrected position lets the length and collision corrections count as
        // velocity in the next substep.
        pos_[i] = p;

        const glm::vec3 arm = p - pp;
        const float armLen = glm::length(arm);
        if (len > kTiny && armLen > kTiny) {
            // The rest rotation is turned along with the arm, from its rest direction to where it
            // points now; child bones then hang from this rotation.
            rot_[i] = safeNormalize(rotationBetween(offset / len, arm / armLen) * animatedRot);
        } else {
            rot_[i] = animatedRot;
        }
    }
}

// Colliders are handled in list order, each starting from where the previous one left the point,
// so where shapes overlap the later one decides.
void SoftBonesSim::collide(glm::vec3& p) const {
    const float r = settings_.radius;
    for (const SoftBoneCollider& c : colliders_) {
        if (c.shape == SoftBoneCollider::Shape::Sphere) {
            // Radii 0.5 and 0.1 give a reach of 0.6, so a bone 0.3 from the centre is moved out to
            // 0.6 along the same line. One exactly at the centre goes straight up.
            const float reach = std::max(c.radius, 0.0f) + r;
            const glm::vec3 d = p - c.center;
            const float dist = glm::length(d);
            if (dist >= reach) continue;
            p = dist > kTiny ? c.center + d * (reach / dist) : c.center + glm::vec3(0.0f, reach, 0.0f);
            continue;
        }
        const glm::quat rot = safeNormalize(c.rotation);
        // Clamping needs a lower bound not above the upper one, so negative extents are folded to
        // positive.
        const glm::vec3 he = glm::abs(c.halfExtents);
        glm::vec3 local = glm::inverse(rot) * (p - c.center);
        const glm::vec3 closest = glm::clamp(local, -he, he);
        const glm::vec3 out = local - closest;
        const float dist = glm::length(out);
        if (dist > kTiny) {
            if (dist >= r) continue;
            local = closest + out * (r / dist);
        } else {
            // Centre inside the box: leave through the nearest face.
            int32_t axis = 0;
            float best = he.x - std::abs(local.x);
            for (int32_t k = 1; k < 3; ++k) {
                const float depth = he[k] - std::abs(local[k]);
                if (depth < best) {
                    best = depth;
                    axis = k;
                }
            }
            // With half extents of 1, a radius of 0.1 and local (0.2, -0.9, 0), the depths are
            // 0.8, 0.1 and 1, so y wins and becomes -1.1.
            local[axis] = (local[axis] < 0.0f ? -1.0f : 1.0f) * (he[axis] + r);
        }
        p = c.center + rot * local;
    }
}

// The index is not checked and must be below boneCount(). Blending affects what is shown, not the
// simulated state.
glm::vec3 SoftBonesSim::blendedPosition(int32_t i) const {
    const auto k = static_cast<size_t>(i);
    return restPose_[k].position + (pos_[k] - restPose_[k].position) * settings_.blendWeight;
}

glm::quat SoftBonesSim::blendedRotation(int32_t i) const {
    const auto k = static_cast<size_t>(i);
    return nlerpRotation(restPose_[k].rotation, rot_[k], settings_.blendWeight);
}

}  // namespace engine
