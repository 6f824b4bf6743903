#include "engine/rig/RopeSim.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
// Compliance beyond this offers no resistance worth simulating; capping it keeps
// compliance / h^2 finite. Scales are capped so that a rest length stays representable.
constexpr float kMaxCompliance = 1e6f;
constexpr float kMaxScale = 1000.0f;
constexpr float kTinyLength = 1e-9f;
constexpr float kMaxBendStep = 0.2f;  // radians per constraint solve
// A cosine this far inside a band's cosines is inside the band whatever the rounding of cos and acos
// (their errors are a few 1e-8 at most; 1e-5 in cosine is at least 1e-5 rad in angle).
constexpr float kCosMargin = 1e-5f;

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const RigPose& p) {
    return finite(p.position) && std::isfinite(p.rotation.w) && std::isfinite(p.rotation.x) &&
           std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z);
}

float clampSetting(float v, float lo, float hi, float old) { return std::isfinite(v) ? std::clamp(v, lo, hi) : old; }

float angleBetween(const glm::vec3& e1, float l1, const glm::vec3& e2, float l2) {
    const float c = std::clamp(glm::dot(e1, e2) / (l1 * l2), -1.0f, 1.0f);
    return std::acos(c);
}

// One XPBD step of a rope segment: |pj - pi| <= rest between two particles. A rope resists
// stretching, never compression, so a shorter segment is slack and left alone.
void solveSegment(glm::vec3& pi, float wi, glm::vec3& pj, float wj, float rest, float alphaTilde, float& lambda) {
    const glm::vec3 d = pj - pi;
    const float len = glm::length(d);
    if (len <= rest || len <= kTinyLength) return;
    const glm::vec3 n = d / len;
    const float denom = wi + wj + alphaTilde;
    if (denom <= 0.0f) return;
    const float c = len - rest;
    const float dl = (-c - alphaTilde * lambda) / denom;
    lambda += dl;
    pi -= wi * dl * n;
    pj += wj * dl * n;
}

}  // namespace

RopeSim::RopeSim(const RopeConfig& config) : config_(config) {
    config_.particleCount = std::max<int32_t>(config_.particleCount, 2);
    config_.substeps = std::max<int32_t>(config_.substeps, 1);
    config_.iterations = std::max<int32_t>(config_.iterations, 1);
    if (!(config_.particleMass > 0.0f) || !std::isfinite(config_.particleMass)) config_.particleMass = 0.05f;
    if (!std::isfinite(config_.damping) || config_.damping < 0.0f) config_.damping = 0.0f;
    if (!std::isfinite(config_.plasticFlow) || config_.plasticFlow < 0.0f) config_.plasticFlow = 0.0f;
    if (!(config_.maxStep > 0.0f) || !std::isfinite(config_.maxStep)) config_.maxStep = 1.0f / 30.0f;
    if (!finite(config_.gravity)) config_.gravity = glm::vec3(0.0f);
    reset(RigPose{}, RigPose{glm::vec3(0.0f, 0.0f, 1.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
}

void RopeSim::reset(const RigPose& start, const RigPose& end) {
    setEnds(start, end);
    const auto n = static_cast<size_t>(config_.particleCount);
    const float span = glm::length(end_.position - start_.position);
    const float total = (config_.length > 0.0f && std::isfinite(config_.length)) ? config_.length : span;
    baseSegmentLength_ = total / static_cast<float>(n - 1);

    pos_.assign(n, glm::vec3(0.0f));
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        pos_[i] = start_.position + (end_.position - start_.position) * t;
    }
    prev_ = pos_;
    invMass_.assign(n, 1.0f / config_.particleMass);
    invMass_.front() = 0.0f;
    invMass_.back() = 0.0f;
    restBend_.assign(n, 0.0f);
    updateSegments();
}

void RopeSim::setEnds(const RigPose& start, const RigPose& end) {
    if (finite(start)) start_ = RigPose{start.position, safeNormalize(start.rotation)};
    if (finite(end)) end_ = RigPose{end.position, safeNormalize(end.rotation)};
}

void RopeSim::setStretchingScale(float v) {
    settings_.stretchingScale = clampSetting(v, 0.0f, kMaxScale, settings_.stretchingScale);
}
void RopeSim::setStretchCompliance(float v) {
    settings_.stretchCompliance = clampSetting(v, 0.0f, kMaxCompliance, settings_.stretchCompliance);
}
void RopeSim::setBendCompliance(float v) {
    settings_.bendCompliance = clampSetting(v, 0.0f, kMaxCompliance, settings_.bendCompliance);
}
void RopeSim::setMaxBending(float v) { settings_.maxBending = clampSetting(v, 0.0f, kPi, settings_.maxBending); }
void RopeSim::setPlasticYield(float v) { settings_.plasticYield = clampSetting(v, 0.0f, kPi, settings_.plasticYield); }

void RopeSim::step(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    dt = std::min(dt, config_.maxStep);
    const glm::vec3 fromA = pos_.front();
    const glm::vec3 fromB = pos_.back();
    if (dt > 0.0f) {
        const float h = dt / static_cast<float>(config_.substeps);
        for (int32_t s = 1; s <= config_.substeps; ++s) {
            // The pinned ends glide to their new poses over the substeps, so a fast
            // moving end does not yank the whole rope in the first substep.
            const float t = static_cast<float>(s) / static_cast<float>(config_.substeps);
            prev_.front() = pos_.front();
            prev_.back() = pos_.back();
            pos_.front() = fromA + (start_.position - fromA) * t;
            pos_.back() = fromB + (end_.position - fromB) * t;
            substep(h);
        }
    }
    pos_.front() = start_.position;
    pos_.back() = end_.position;
    updateSegments();
}

void RopeSim::substep(float h) {
    const size_t n = pos_.size();
    const float keep = std::exp(-config_.damping * h);
    for (size_t i = 1; i + 1 < n; ++i) {
        glm::vec3 v = (pos_[i] - prev_[i]) / h;
        v = (v + config_.gravity * h) * keep;
        prev_[i] = pos_[i];
        pos_[i] += v * h;
    }
    stretchLambda_.assign(n - 1, 0.0f);
    bendLambda_.assign(n, 0.0f);
    for (int32_t it = 0; it < config_.iterations; ++it) {
        solveBend(h);
        solveStretch(h);
    }
    flowPlastic(h);
}

void RopeSim::solveStretch(float h) {
    const float rest = baseSegmentLength_ * settings_.stretchingScale;
    const float alphaTilde = settings_.stretchCompliance / (h * h);
    for (size_t i = 0; i + 1 < pos_.size(); ++i) {
        solveSegment(pos_[i], invMass_[i], pos_[i + 1], invMass_[i + 1], rest, alphaTilde, stretchLambda_[i]);
    }
}

void RopeSim::updateBand(size_t j) {
    Band& b = bands_[j];
    b.rest = restBend_[j];
    b.lo = std::max(restBend_[j] - settings_.maxBending, 0.0f);
    b.hi = std::min(restBend_[j] + settings_.maxBending, kPi);
    b.cosLo = std::cos(b.lo);
    b.cosHi = std::cos(b.hi);
}

void RopeSim::solveBend(float h) {
    const float alphaTilde = settings_.bendCompliance / (h * h);
    if (bands_.size() != pos_.size() || bandsMaxBending_ != settings_.maxBending) {
        bands_.assign(pos_.size(), Band{});
        bandsMaxBending_ = settings_.maxBending;
    }
    for (size_t j = 1; j + 1 < pos_.size(); ++j) {
        glm::vec3& a = pos_[j - 1];
        glm::vec3& b = pos_[j];
        glm::vec3& c = pos_[j + 1];
        const glm::vec3 e1 = b - a;
        const glm::vec3 e2 = c - b;
        const float l1 = glm::length(e1);
        const float l2 = glm::length(e2);
        if (l1 <= kTinyLength || l2 <= kTinyLength) continue;
        const glm::vec3 u = e1 / l1;
        const glm::vec3 v = e2 / l2;
        const float cosTheta = std::clamp(glm::dot(u, v), -1.0f, 1.0f);
        if (bands_[j].rest != restBend_[j]) updateBand(j);
        const Band& band = bands_[j];
        // Well inside the free band (cosine falls as the angle grows): nothing to do, no angle needed.
        if (cosTheta >= band.cosHi + kCosMargin && (band.lo == 0.0f || cosTheta <= band.cosLo - kCosMargin)) continue;
        const float theta = std::acos(cosTheta);
        const float lo = band.lo;
        const float hi = band.hi;
        if (theta >= lo && theta <= hi) continue;
        // Angle constraint C = theta - limit. With ma, mc the unit directions of v and u
        // perpendicular to u and v: d theta/da = ma / l1, d theta/dc = -mc / l2, and the middle
        // particle takes minus their sum. Straight or folded joints have no defined bend plane.
        glm::vec3 ma = v - cosTheta * u;
        glm::vec3 mc = u - cosTheta * v;
        const float sa = glm::length(ma);
        const float sc = glm::length(mc);
        if (sa < 1e-6f || sc < 1e-6f) continue;
        ma /= sa;
        mc /= sc;
        const glm::vec3 ga = ma / l1;
        const glm::vec3 gc = -mc / l2;
        const glm::vec3 gb = -(ga + gc);
        const float wa = invMass_[j - 1];
        const float wb = invMass_[j];
        const float wc = invMass_[j + 1];
        const float denom = wa * glm::dot(ga, ga) + wb * glm::dot(gb, gb) + wc * glm::dot(gc, gc) + alphaTilde;
        if (denom <= 0.0f) continue;
        // A large violation is corrected a piece at a time: the linearised step of a far-off
        // angle overshoots, and rigid settings would feed that back into the velocities.
        const float constraint = std::clamp(theta - (theta > hi ? hi : lo), -kMaxBendStep, kMaxBendStep);
        float& lambda = bendLambda_[j];
        const float dl = (-constraint - alphaTilde * lambda) / denom;
        lambda += dl;
        a += wa * dl * ga;
        b += wb * dl * gb;
        c += wc * dl * gc;
    }
}

void RopeSim::flowPlastic(float h) {
    const float yield = settings_.plasticYield;
    if (yield <= 0.0f || config_.plasticFlow <= 0.0f) return;
    const float share = std::min(config_.plasticFlow * h, 1.0f);
    for (size_t j = 1; j + 1 < pos_.size(); ++j) {
        const float excess = bendAngle(static_cast<int32_t>(j)) - restBend_[j];
        const float beyond = std::abs(excess) - yield;
        if (beyond <= 0.0f) continue;
        restBend_[j] = std::clamp(restBend_[j] + std::copysign(beyond * share, excess), 0.0f, kPi);
    }
}

void RopeSim::updateSegments() {
    const size_t count = pos_.size() - 1;
    segments_.resize(count);
    glm::quat frame = start_.rotation;
    glm::vec3 dir = frame * glm::vec3(0.0f, 0.0f, 1.0f);
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3 d = pos_[i + 1] - pos_[i];
        const float len = glm::length(d);
        if (len > kTinyLength) {
            const glm::vec3 next = d / len;
            frame = safeNormalize(rotationBetween(dir, next) * frame);
            dir = next;
        }
        segments_[i].position = (pos_[i] + pos_[i + 1]) * 0.5f;
        segments_[i].rotation = frame;
    }
}

float RopeSim::bendAngle(int32_t j) const {
    if (j < 1 || j + 1 >= static_cast<int32_t>(pos_.size())) return 0.0f;
    const auto k = static_cast<size_t>(j);
    const glm::vec3 e1 = pos_[k] - pos_[k - 1];
    const glm::vec3 e2 = pos_[k + 1] - pos_[k];
    const float l1 = glm::length(e1);
    const float l2 = glm::length(e2);
    if (l1 <= kTinyLength || l2 <= kTinyLength) return 0.0f;
    return angleBetween(e1, l1, e2, l2);
}

float RopeSim::restBend(int32_t j) const {
    if (j < 1 || j + 1 >= static_cast<int32_t>(restBend_.size())) return 0.0f;
    return restBend_[static_cast<size_t>(j)];
}

float RopeSim::restLength() const {
    return baseSegmentLength_ * settings_.stretchingScale * static_cast<float>(pos_.size() - 1);
}

float RopeSim::currentLength() const {
    float sum = 0.0f;
    for (size_t i = 0; i + 1 < pos_.size(); ++i) sum += glm::length(pos_[i + 1] - pos_[i]);
    return sum;
}

}  // namespace engine
