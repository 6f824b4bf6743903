#pragma once
// RGBA8 textures: pixels kept in memory, uploaded by the renderer when first drawn or after a change.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/Asset.h"

#include "engine/render/Image.h"

namespace engine {

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Linear, Nearest };

class Texture : public Asset {
public:
    std::string name;
    Image image;  // row 0 is the top of the picture; uv (0, 0) is its bottom-left corner
    TextureWrap wrap = TextureWrap::Repeat;
    TextureFilter filter = TextureFilter::Linear;

    int width() const { return image.width; }
    int height() const { return image.height; }
};

using TexturePtr = std::shared_ptr<Texture>;

// Procedural textures.
TexturePtr makeSolidTexture(glm::vec4 colour);
// `cells` x `cells` squares, alternating `a` and `b`, starting with `a` at the bottom-left.
TexturePtr makeCheckerTexture(int size, int cells, glm::vec4 a, glm::vec4 b);
// Horizontal bands across v: `bands` pairs of `a` then `b`, from the bottom up (a belt or road pattern).
TexturePtr makeStripeTexture(int size, int bands, glm::vec4 a, glm::vec4 b);

// Loads a PNG; on failure returns null and sets `error`.
// `reserve`: see readPng.
[[nodiscard]] TexturePtr loadTexture(const std::string& path, std::string& error,
                                     const std::function<bool(uint64_t bytes)>& reserve = {});

}  // namespace engine
