#pragma once
// What one frame shows, handed to Renderer::render: a camera, a light, meshes, particles and labels.
// The description only borrows: meshes, materials and weights must outlive the render call.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

struct CameraView {
    glm::vec3 position{0.0f, 1.0f, -10.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the camera looks along its local +z, up is local +y
    float fieldOfView = 60.0f;                   // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    glm::vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    glm::vec3 forward() const { return rotation * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation * glm::vec3(0, 1, 0); }
};

struct DirectionalLight {
    glm::vec3 direction{0.3f, -1.0f, 0.6f};  // the way the light travels (need not be normalised)
    glm::vec3 color{1.0f, 1.0f, 1.0f};
    float intensity = 0.8f;
    glm::vec3 ambient{0.4f, 0.4f, 0.42f};
};

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    glm::mat4 model{1.0f};
    // Blend-shape weights in percent, by shape index; null or all zero draws the base shape and keeps
    // the item instanced with others of the same mesh and material.
    const std::vector<float>* blendShapeWeights = nullptr;
};

// One particle of a burst: a camera-facing soft disc.
struct ParticleDraw {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f};
    float size = 0.1f;  // world units across
};

// A line of text standing in the world, always facing the camera.
struct LabelDraw {
    std::string text;
    glm::vec3 position{0.0f};  // centre of the text
    glm::vec4 color{1.0f};
    float height = 0.5f;  // world units from the font's top to its bottom
    std::string font;     // fontconfig pattern; empty uses the renderer's default
};

// Particles and labels blend over the scene in this queue, after the meshes of the same queue.
inline constexpr int kOverlayQueue = kTransparentQueue;

struct FrameDesc {
    CameraView camera;
    DirectionalLight light;
    std::vector<DrawItem> items;
    std::vector<ParticleDraw> particles;
    std::vector<LabelDraw> labels;
};

struct FrameStats {
    int drawCalls = 0;  // GL draw calls issued
    int batches = 0;    // instanced mesh batches among them
    int instances = 0;  // mesh items drawn
    int triangles = 0;
    int labels = 0;
    int particles = 0;
};

}  // namespace engine
