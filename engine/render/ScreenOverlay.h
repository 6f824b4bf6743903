#pragma once
// The screen-space pass: flat rectangles, discs and lines of text drawn over a finished frame, in
// pixels. The interface fills a ScreenDrawList each frame; this module knows nothing of widgets.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderTarget.h"
#include "engine/render/TextRasterizer.h"

namespace engine {

enum class ScreenShape { Rect, Disc, Text };

struct ScreenItem {
    ScreenShape shape = ScreenShape::Rect;
    glm::vec2 centre{0.0f};  // pixels from the target's top-left corner, y down
    glm::vec2 size{0.0f};    // pixels; for text only size.y counts: the line's height
    glm::vec4 color{1.0f};   // straight (not premultiplied) alpha
    std::string text;        // for ScreenShape::Text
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
    ScreenRenderer() = default;
    const GpuText* textFor(const std::string& text);
    void sweep();

    uint32_t program_ = 0, vao_ = 0;
    int uRect_ = -1, uColor_ = -1, uMode_ = -1, uTexture_ = -1;
    std::unordered_map<std::string, GpuText> texts_;
    std::vector<std::string> problems_;
    TextRasterizer rasterizer_;
    uint64_t frame_ = 0;
};

}  // namespace engine
