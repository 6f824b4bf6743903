/*
 * Builds square textures by asking a colour function for each pixel, and loads others from PNG
 * files. The generators share makeTexture, which counts rows from the bottom for them although the
 * image stores its top row first.
 */
#include "engine/render/Texture.h"

#include <algorithm>

namespace engine {
namespace {

void toBytes(glm::vec4 c, uint8_t* out) {
    // Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 128.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

template <class ColourAt>
TexturePtr makeTexture(const char* name, int size, ColourAt colourAt) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    size = std::max(1, size);
    t->image = Image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) toBytes(colourAt(x, size - 1 - y), t->image.pixel(x, y));
    return t;
}

}  // namespace

TexturePtr makeSolidTexture(glm::vec4 colour) {
    return makeTexture("Solid", 1, [&](int, int) { return colour; });
}

TexturePtr makeCheckerTexture(int size, int cells, glm::vec4 a, glm::vec4 b) {
    cells = std::max(1, cells);
    return makeTexture("Checker", size, [&](int x, int yFromBottom) {
        // Integer division gives the cell index: with size 8 and 2 cells, x 0 to 3 is cell 0 and 4
        // to 7 is cell 1.
        const int cx = x * cells / std::max(1, size), cy = yFromBottom * cells / std::max(1, size);
        return ((cx + cy) % 2 == 0) ? a : b;
    });
}

TexturePtr makeStripeTexture(int size, int bands, glm::vec4 a, glm::vec4 b) {
    bands = std::max(1, bands);
    return makeTexture("Stripes", size, [&](int, int yFromBottom) {
        // Size 8 with 2 bands gives four stripes of two rows: a, b, a, b.
        return (yFromBottom * bands * 2 / std::max(1, size)) % 2 == 0 ? a : b;
    });
}

TexturePtr loadTexture(const std::string& path, std::string& error, const std::function<bool(uint64_t bytes)>& reserve) {
    auto t = std::make_shared<Texture>();
    if (!readPng(path, t->image, error, reserve)) return nullptr;
    // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name.
    t->name = path.substr(path.find_last_of('/') + 1);
    return t;
}

}  // namespace engine
