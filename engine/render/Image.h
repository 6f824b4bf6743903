#pragma once
#include <cstdint>
#include <functional>
// An RGBA8 picture in memory, rows top to bottom, and PNG files for it.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 is the top row

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Writes `image` as an 8-bit RGBA PNG. On failure returns false and sets `error` (naming the file).
[[nodiscard]] bool writePng(const std::string& path, const Image& image, std::string& error);
// Reads any PNG libpng understands (palette, grey, 16-bit) into RGBA8. On failure returns false and sets
// `error` (naming the file and what was wrong); `out` is left empty.
// `reserve`, when given, is asked for the decoded size (width x height x 4 bytes) before the pixels are
// allocated; when it refuses, the read fails with `error` saying so.
[[nodiscard]] bool readPng(const std::string& path, Image& out, std::string& error,
                           const std::function<bool(uint64_t bytes)>& reserve = {});

// How far two images of the same size are apart: a pixel differs when any channel differs by more
// than `channelTolerance`; the result is the fraction of such pixels (1 when the sizes differ).
float differingPixelFraction(const Image& a, const Image& b, int channelTolerance);

}  // namespace engine
