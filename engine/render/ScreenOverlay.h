#pragma once
// The screen-space pass: flat rectangles, discs, pictures and lines of text drawn over a finished
// frame, in pixels. The interface fills a ScreenDrawList each frame; this module knows nothing of widgets.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderTarget.h"
#include "engine/render/TextRasterizer.h"
#include "engine/render/Texture.h"

namespace engine {

enum class ScreenShape { Rect, Disc, Text, Picture };

struct ScreenItem {
    ScreenShape shape = ScreenShape::Rect;
    glm::vec2 centre{0.0f};  // pixels from the target's top-left corner, y down
    glm::vec2 size{0.0f};    // pixels; for text only size.y counts: the line's height
    glm::vec4 color{1.0f};   // straight (not premultiplied) alpha; tints a picture
    std::string text;        // for ScreenShape::Text
    // For ScreenShape::Picture: the picture stretched over the rectangle, and the part of it shown:
    // picture coordinates (0, 0) bottom-left to (1, 1) top-right, offset then scale, as a material's
    // main texture (the picture's wrap decides what lies outside 0..1).
    std::shared_ptr<const Texture> picture;
    glm::vec2 uvOffset{0.0f};
    glm::vec2 uvScale{1.0f};
};

// Drawn in order: later items cover earlier ones.
struct ScreenDrawList {
    std::vector<ScreenItem> items;
};

class ScreenRenderer {
public:
    // Compiles the shader. On failure returns null and sets `error`. Needs a current GL context for its
    // whole life.
    [[nodiscard]] static std::unique_ptr<ScreenRenderer> create(std::string& error);
    ~ScreenRenderer();
    ScreenRenderer(const ScreenRenderer&) = delete;
    ScreenRenderer& operator=(const ScreenRenderer&) = delete;

    // Blends the items over what `target` holds (no depth test). Returns the draw calls issued.
    int draw(const ScreenDrawList& list, RenderTarget& target);

    // Width in pixels that `text` takes at a line height of `height` pixels (0 when it cannot be drawn).
    float textWidth(const std::string& text, float height);

    // Texts that could not be drawn (no font), each reported once.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct GpuText {
        uint32_t id = 0;
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    struct GpuPicture {
        uint32_t id = 0;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
        std::weak_ptr<const Texture> source;  // a freed picture's entry is dropped at the next sweep
    };
    ScreenRenderer() = default;
    const GpuText* textFor(const std::string& text);
    uint32_t pictureFor(const std::shared_ptr<const Texture>& picture);
    void sweep();

    uint32_t program_ = 0, vao_ = 0;
    int uRect_ = -1, uColor_ = -1, uMode_ = -1, uTexture_ = -1, uUv_ = -1;
    std::unordered_map<std::string, GpuText> texts_;
    std::unordered_map<uint64_t, GpuPicture> pictures_;  // by the picture's asset id
    std::vector<std::string> problems_;
    TextRasterizer rasterizer_;
    uint64_t frame_ = 0;
};

}  // namespace engine
