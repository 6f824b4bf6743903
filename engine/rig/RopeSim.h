#pragma once

#include <cstdint>
#include <vector>

#include "engine/rig/RigPose.h"

namespace engine {

// Build-time shape of a rope; the game never changes these while it plays.
struct RopeConfig {
    int32_t particleCount = 16;             // at least 2; segments = particles - 1
    float length = 0.0f;                    // unscaled rest length; <= 0 takes the end distance at reset
    float particleMass = 0.05f;             // kg per free particle
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // units/s^2
    float damping = 1.0f;                   // 1/s, exponential loss of particle velocity
    int32_t substeps = 8;                   // per step(); each substep is one XPBD solve
    int32_t iterations = 2;                 // constraint sweeps per substep
    float plasticFlow = 4.0f;               // 1/s, rate at which bend beyond the yield moves into the rest shape
    float maxStep = 1.0f / 30.0f;           // longest dt simulated in one step(); a hitch is clamped to it
};

// The five settings the game tunes at run time.
struct RopeSettings {
    float stretchingScale = 1.0f;    // multiplies every segment's rest length
    float stretchCompliance = 0.0f;  // XPBD compliance of segment lengths (units/N); 0 = inextensible
    float bendCompliance = 0.0f;     // XPBD compliance of bends outside the free band; 0 = rigid
    float maxBending = 0.025f;       // radians each joint may bend away from its rest bend without resistance
    float plasticYield = 0.0f;       // radians of bend beyond which the rest bend drifts; 0 = no plastic flow
};

// A rope between two pinned end points, simulated with position-based dynamics (XPBD):
// particles joined by distance constraints (stretch) and by bend constraints over each
// pair of neighbouring segments. Independent of the scene graph: the caller feeds the
// end poses and reads back particles and segment poses.
class RopeSim {
public:
    explicit RopeSim(const RopeConfig& config = {});

    // Lays the rope out straight from start to end, at rest, with a straight rest shape.
    void reset(const RigPose& start, const RigPose& end);
    // Moves the pinned ends; the free particles follow on the next step().
    void setEnds(const RigPose& start, const RigPose& end);
    // Advances by dt seconds (clamped to [0, maxStep]) in config.substeps substeps.
    void step(float dt);

    // Setters ignore non-finite values and clamp to the meaningful range
    // (scale and compliances >= 0, bending within [0, pi], yield >= 0).
    void setStretchingScale(float v);
    void setStretchCompliance(float v);
    void setBendCompliance(float v);
    void setMaxBending(float v);
    void setPlasticYield(float v);
    float stretchingScale() const { return settings_.stretchingScale; }
    float stretchCompliance() const { return settings_.stretchCompliance; }
    float bendCompliance() const { return settings_.bendCompliance; }
    float maxBending() const { return settings_.maxBending; }
    float plasticYield() const { return settings_.plasticYield; }
    const RopeSettings& settings() const { return settings_; }

    const RopeConfig& config() const { return config_; }
    const std::vector<glm::vec3>& particles() const { return pos_; }
    int32_t segmentCount() const { return static_cast<int32_t>(segments_.size()); }
    // Segment i spans particles i and i+1: position is its midpoint, rotation turns local +z
    // along the segment, carried from the start end's rotation without twist.
    const std::vector<RigPose>& segments() const { return segments_; }
    // Bend angle (radians) at interior particle j (1 .. particleCount-2), and its rest bend.
    float bendAngle(int32_t j) const;
    float restBend(int32_t j) const;

    // Rest length of the whole rope with the stretching scale applied.
    float restLength() const;
    // Sum of the current segment lengths.
    float currentLength() const;

private:
    void substep(float h);
    void solveStretch(float h);
    void solveBend(float h);
    void flowPlastic(float h);
    void updateSegments();
    // Refreshes joint j's free band (lo, hi and their cosines) after its rest bend or the maximum
    // bending changed.
    void updateBand(size_t j);

    RopeConfig config_;
    RopeSettings settings_;
    RigPose start_;
    RigPose end_;
    float baseSegmentLength_ = 0.0f;  // unscaled
    std::vector<glm::vec3> pos_;
    std::vector<glm::vec3> prev_;
    std::vector<float> invMass_;
    std::vector<float> restBend_;  // per particle; only interior ones are used
    std::vector<float> stretchLambda_;
    std::vector<float> bendLambda_;
    std::vector<RigPose> segments_;
    // Per joint: the free band [lo, hi] of solveBend and cos(lo), cos(hi), for the rest bend and the
    // maximum bending they were made from. A joint whose cosine lies well inside the band needs no
    // angle (no acos) to be left alone.
    struct Band {
        float rest = -1.0f;
        float lo = 0.0f;
        float hi = 0.0f;
        float cosLo = 1.0f;
        float cosHi = 1.0f;
    };
    std::vector<Band> bands_;
    float bandsMaxBending_ = -1.0f;
};

}  // namespace engine
