#pragma once
// A particle burst: on its first frame the object throws out `count` particles from its position, in a
// cone around its `direction`; they fly under gravity, grow or shrink, fade, and are gone after
// `lifetime` scaled seconds. The short-lived effect templates (sparkle, smoke, dust, splash, confetti)
// are objects with a burst and an AutoDestroy.
//
// Draws come from the scene's effect random stream (ParticleRandom), seeded from the runtime's seed:
// a run repeats exactly for a seed, and effects never shift the game's own random draws.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneSystem.h"
#include "engine/render/ParticleSource.h"

namespace engine {

class Scene;

class ParticleBurst : public Component, public ParticleSource {
public:
    int32_t count = 20;                       // particles thrown out at once (0 to kMaxCount)
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // each particle's colour when `colors` is empty
    std::vector<glm::vec4> colors;            // when not empty, each particle takes one of these at random
    float size = 0.1f;                        // world units across at birth
    float endScale = 1.0f;                    // size factor reached at the end of life (smoke > 1, sparkle < 1)
    float speed = 2.0f;                       // units per second at birth
    float speedVariation = 0.5f;              // 0..1: each speed is drawn from [speed x (1 - v), speed]
    Vec3 direction{0.0f, 1.0f, 0.0f};         // the cone's axis, in the object's local axes
    float spread = 180.0f;                    // the cone's half-angle in degrees; 180 throws all around
    Vec3 gravity{0.0f, -9.81f, 0.0f};         // world units per second squared (smoke: upward)
    float lifetime = 1.0f;                    // scaled seconds the particles live
    bool fade = true;                         // alpha falls linearly to 0 over the lifetime

    static constexpr int32_t kMaxCount = 10000;

    // Throws out a fresh burst from the object's current pose (the first frame does this by itself).
    void Play();
    // Particles alive now (0 before the first frame and once the lifetime is over).
    int32_t aliveCount() const { return static_cast<int32_t>(particles_.size()); }
    bool isPlaying() const { return !particles_.empty(); }
    float age() const { return age_; }

    void Start() override;
    void Update() override;
    void collectParticles(std::vector<ParticleDraw>& out) const override;

    static void registerType();

private:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        glm::vec4 color;
    };
    std::vector<Particle> particles_;
    float age_ = 0.0f;
};

// The scene's random stream for effects, apart from the game's own (Scene::random()).
class ParticleRandom : public SceneSystem {
public:
    explicit ParticleRandom(Scene& scene);
    Random& random() { return random_; }

private:
    Random random_;
};

}  // namespace engine
