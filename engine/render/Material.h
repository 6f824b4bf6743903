#pragma once
// Materials: colour, main texture with its offset and tiling, emission, shader keywords, render queue.
//
// A Material is a plain value. Level data shares one asset between many renderers (held through a
// shared pointer); a renderer that needs to change its look without touching the others takes its own
// copy (see MeshRenderer::material()). The renderer orders by material identity and joins neighbours in
// that order whose materials draw alike (colour, texture and its transform, emission, queue), so objects
// that share a material draw together, and so do unchanged copies that come next to each other.
#include <memory>
#include <set>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace engine {

// Render queues: lower queues draw first; from kTransparentQueue on, materials blend over what is drawn.
inline constexpr int kGeometryQueue = 2000;
inline constexpr int kTransparentQueue = 3000;

// The keyword that switches a material's emission on.
inline constexpr const char* kEmissionKeyword = "_EMISSION";

class Material {
public:
    std::string name;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    TexturePtr mainTexture;  // null draws as white
    // Texture coordinates are uv * mainTextureScale + mainTextureOffset.
    glm::vec2 mainTextureOffset{0.0f, 0.0f};
    glm::vec2 mainTextureScale{1.0f, 1.0f};
    // Added to the lit colour while the emission keyword is on.
    glm::vec3 emissionColor{0.5f, 0.5f, 0.5f};
    int renderQueue = kGeometryQueue;

    Material() = default;
    explicit Material(std::string materialName, glm::vec4 colour = {1, 1, 1, 1})
        : name(std::move(materialName)), color(colour) {}

    void enableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void disableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool isKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) != 0; }
    const std::set<std::string>& keywords() const { return keywords_; }

    bool emissive() const { return isKeywordEnabled(kEmissionKeyword); }
    bool transparent() const { return renderQueue >= kTransparentQueue; }

private:
    std::set<std::string> keywords_;
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr makeMaterial(std::string name, glm::vec4 colour = {1, 1, 1, 1}) {
    return std::make_shared<Material>(std::move(name), colour);
}

// An own copy of `shared`: same values, a new identity, so changing it changes nobody else.
inline MaterialPtr instantiateMaterial(const Material& shared) { return std::make_shared<Material>(shared); }

}  // namespace engine
