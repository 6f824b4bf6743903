/*
 * Simulates a burst of particles on the CPU and hands them out for drawing. Play fills particles_
 * from the object's pose and the scene's effect random stream, Update ages and moves them, and
 * collectParticles turns them into draw entries without changing them. All particles of a burst
 * share one age, so they vanish together. An empty particles_ means that nothing is playing, and
 * both Update and collectParticles then return at once.
 */
#include "engine/anim/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <glm/gtc/constants.hpp>

namespace engine {

namespace {

// Keeps the effect stream apart from the game's stream of the same seed.
constexpr uint64_t kEffectStream = 0x9e3779b97f4a7c15ull;

// A unit vector at `cosTheta` from `axis`, turned by `phi` (radians) around it.
Vec3 onCone(Vec3 axis, float cosTheta, float phi) {
    // The cross product of nearly parallel vectors is close to zero and cannot be normalized
    // reliably, so an axis near vertical uses X as its helper. The axis must have unit length for
    // the result to have it.
    const Vec3 helper = std::fabs(axis.y) < 0.99f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    const Vec3 u = glm::normalize(glm::cross(helper, axis));
    const Vec3 v = glm::cross(axis, u);
    // Rounding can push the difference slightly below 0, and the square root would then give NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    return axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
}

}  // namespace

ParticleRandom::ParticleRandom(Scene& /*scene*/)
    : random_((Runtime::exists() ? Runtime::current().seed : 1) ^ kEffectStream) {}

void ParticleBurst::registerType() {
    ComponentRegistry::global()
        .add<ParticleBurst>("ParticleBurst")
        .field("count", &ParticleBurst::count)
        .field("color", &ParticleBurst::color)
        .field("colors", &ParticleBurst::colors)
        .field("size", &ParticleBurst::size)
        .field("endScale", &ParticleBurst::endScale)
        .field("speed", &ParticleBurst::speed)
        .field("speedVariation", &ParticleBurst::speedVariation)
        .field("direction", &ParticleBurst::direction)
        .field("spread", &ParticleBurst::spread)
        .field("gravity", &ParticleBurst::gravity)
        .field("lifetime", &ParticleBurst::lifetime)
        .field("fade", &ParticleBurst::fade)
        .method("Play", &ParticleBurst::Play)
        .validate([](const ParticleBurst& b) {
            // The negated comparisons also reject NaN, which fails every ordered comparison.
            std::vector<std::pair<std::string, std::string>> problems;
            if (b.count < 0 || b.count > kMaxCount)
                problems.emplace_back("count", "expected 0 to " + std::to_string(kMaxCount) + " particles, found " +
                                                   std::to_string(b.count));
            if (!(b.lifetime > 0.0f))
                problems.emplace_back("lifetime", "expected seconds above 0, found " + std::to_string(b.lifetime));
            if (!(b.size >= 0.0f)) problems.emplace_back("size", "expected 0 or more, found " + std::to_string(b.size));
            if (!(b.endScale >= 0.0f))
                problems.emplace_back("endScale", "expected 0 or more, found " + std::to_string(b.endScale));
            if (!(b.speedVariation >= 0.0f && b.speedVariation <= 1.0f))
                problems.emplace_back("speedVariation", "expected 0 to 1, found " + std::to_string(b.speedVariation));
            if (!(b.spread >= 0.0f && b.spread <= 180.0f))
                problems.emplace_back("spread", "expected 0 to 180 degrees, found " + std::to_string(b.spread));
            return problems;
        });
}

void ParticleBurst::Start() { Play(); }

// Starting again drops the particles still in flight. They are cleared before the checks, so a
// burst with no count or no lifetime leaves the list empty.
void ParticleBurst::Play() {
    age_ = 0.0f;
    particles_.clear();
    // Code may set fields past what level data is allowed; keep the burst sane rather than huge.
    const int32_t n = std::clamp(count, 0, kMaxCount);
    if (n == 0 || !(lifetime > 0.0f)) return;
    Random& rnd = scene().system<ParticleRandom>().random();
    const GameObject& o = gameObject();
    const Vec3 origin = o.position();
    Vec3 axis = o.rotation() * direction;
    // A direction too short to normalize, such as all zeros, falls back to straight up.
    axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(0.0f, 1.0f, 0.0f);
    // Drawing the cosine evenly spreads directions evenly over the cone's solid angle; drawing the
    // angle itself would crowd them at the axis. A spread of 180 gives cosines from -1 to 1, the
    // whole sphere, and 0 gives the axis alone.
    const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    // With speed 2 and variation 0.5, speeds are drawn between 1 and 2.
    const float slowest = speed * (1.0f - clamp01(speedVariation));
    particles_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Always the same draws in the same order per particle, so a seed gives the same burst.
        const float cosTheta = rnd.range(cosSpread, 1.0f);
        const float phi = rnd.range(0.0f, glm::two_pi<float>());
        const float s = rnd.range(slowest, speed);
        glm::vec4 c = color;
        // A colour list adds a fourth draw per particle, so filling or emptying it changes the
        // later particles of the same seed.
        if (!colors.empty()) c = colors[static_cast<size_t>(rnd.range(0, static_cast<int32_t>(colors.size())))];
        particles_.push_back(Particle{origin, onCone(axis, cosTheta, phi) * s, c});
    }
}

void ParticleBurst::Update() {
    if (particles_.empty()) return;
    const float dt = Time::deltaTime();
    age_ += dt;
    // Checked before moving, so particles are never drawn at or past their lifetime after an
    // update.
    if (age_ >= lifetime) {
        particles_.clear();
        particles_.shrink_to_fit();
        return;
    }
    for (Particle& p : particles_) {
        // Velocity changes first and the new value moves the particle: from rest with gravity
        // -9.81 and a step of 0.1 s, velocity becomes -0.981 and the move is -0.0981.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
}

void ParticleBurst::collectParticles(std::vector<ParticleDraw>& out) const {
    if (particles_.empty()) return;
    const float t = clamp01(age_ / lifetime);
    // Size runs in a straight line from size to size times endScale: 0.1 with endScale 3 is 0.2 at
    // half life.
    const float drawSize = size * (1.0f + (endScale - 1.0f) * t);
    const float alpha = fade ? 1.0f - t : 1.0f;
    for (const Particle& p : particles_) {
        glm::vec4 c = p.color;
        // The fade multiplies the colour's own alpha, so a half-transparent particle starts at
        // half.
        c.w *= alpha;
        out.push_back(ParticleDraw{p.position, c, drawSize});
    }
}

}  // namespace engine
