#pragma once
// The OpenGL ES 3.0 renderer: draws a FrameDesc into a RenderTarget.
//
// Items are drawn queue by queue (lower first). Within a queue below kTransparentQueue, items that
// share a mesh and a material instance go out as one instanced draw call; from kTransparentQueue on
// they blend over the scene, far to near, and neighbours that share mesh and material still batch.
// Particles and labels blend in at kOverlayQueue, after the meshes of that queue.
//
// GPU copies of meshes, textures and label texts are cached and dropped when unused for a while.
// Create and destroy the renderer while its GlContext is current.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Frame.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TextRasterizer.h"

namespace engine {

class Renderer {
public:
    // Compiles the shaders. On failure returns null and sets `error` (with the driver's log).
    [[nodiscard]] static std::unique_ptr<Renderer> create(std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    FrameStats render(const FrameDesc& frame, RenderTarget& target);
    const FrameStats& lastStats() const { return stats_; }

    // Number of label texts currently held as textures (each distinct string is drawn once).
    size_t cachedLabelCount() const { return labels_.size(); }

    // Errors met while drawing (a label whose font is missing, a malformed mesh), each reported once.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct Program {
        uint32_t id = 0;
        std::unordered_map<std::string, int> uniforms;
        int operator[](const char* name) const;
    };
    struct GpuMesh {
        uint32_t vao = 0, vertexBuffer = 0, uvBuffer = 0, indexBuffer = 0;
        uint32_t morphVao = 0, morphBuffer = 0;
        int32_t indexCount = 0;
        uint64_t version = 0, lastUsed = 0;
    };
    struct GpuTexture {
        uint32_t id = 0;
        uint64_t version = 0, lastUsed = 0;
    };
    struct GpuLabel {
        uint32_t id = 0;
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    struct Batch;

    Renderer() = default;
    bool init(std::string& error);
    GpuMesh* meshFor(const Mesh& mesh);
    uint32_t textureFor(const Texture* texture);
    const GpuLabel* labelFor(const LabelDraw& label);
    void drawBatch(const Batch& batch, const FrameDesc& frame);
    void drawOverlays(const FrameDesc& frame, const glm::mat4& viewProjection);
    void bindInstances(size_t firstInstance);
    void report(const std::string& problem);
    void sweepCaches();
    static void release(GpuMesh& mesh);

    Program meshProgram_, particleProgram_, labelProgram_;
    uint32_t instanceBuffer_ = 0, particleBuffer_ = 0, cornerBuffer_ = 0, overlayVao_ = 0;
    uint32_t whiteTexture_ = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    std::unordered_map<std::string, GpuLabel> labels_;
    std::vector<std::string> problems_;
    TextRasterizer text_;
    uint64_t frame_ = 0;
    FrameStats stats_;
    // Scratch space reused between frames.
    std::vector<glm::mat4> instanceData_;
    std::vector<float> morphData_;
    std::vector<glm::vec3> morphPositions_, morphNormals_;
};

}  // namespace engine
