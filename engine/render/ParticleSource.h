#pragma once
// Implemented by components that show particles (effect bursts): the scene render asks each active
// one for its live particles every frame.
#include <vector>

#include "engine/render/Frame.h"

namespace engine {

class ParticleSource {
public:
    virtual ~ParticleSource() = default;
    // Appends this frame's particles in world space.
    virtual void collectParticles(std::vector<ParticleDraw>& out) const = 0;
};

}  // namespace engine
