/*
 * Moves RGBA8 pictures between memory and PNG files through libpng, and measures how much two
 * pictures differ. The reader and the writer share one error path: pngError() stores the message
 * in a PngErrorState on the caller's stack and jumps back to the caller's setjmp, which frees the
 * libpng structs and returns false. The stdio file closes itself through FilePtr on each return.
 */
#include "engine/render/Image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace engine {
namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors through longjmp by default; these handlers keep the message for the caller.
struct PngErrorState {
    std::string message;
};

// libpng requires that an error handler does not return, so the message is stored first and the
// jump comes last.
void pngError(png_structp png, png_const_charp msg) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (state) state->message = msg ? msg : "unknown libpng error";
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& error) {
    // The row pointers handed to libpng are computed from width and height alone, so the buffer
    // must match them exactly: a 4 x 2 image needs 32 bytes.
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        error = path + ": cannot write an empty or malformed image";
        return false;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = path + ": cannot open for writing";
        return false;
    }
    PngErrorState state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!png) {
        error = path + ": libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp, because a longjmp that skips the destructor of a C++ object is
    // undefined behaviour.
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    // setjmp returns 0 when first called and non-zero when pngError() jumps here, so this block
    // handles both a failed info struct and any later libpng error.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = path + ": " + (state.message.empty() ? "write failed" : state.message);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.pixel(0, y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // stdio may still hold buffered bytes, so a full disk can show up only here; FileCloser drops
    // the result of fclose.
    if (std::fflush(file.get()) != 0) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Image& out, std::string& error,
             const std::function<bool(uint64_t bytes)>& reserve) {
    // Cleared at the start and filled only after the last libpng call, so a failed read never
    // leaves old or partial pixels in it.
    out = Image();
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": cannot open for reading";
        return false;
    }
    png_byte header[8] = {};
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header || png_sig_cmp(header, 0, 8) != 0) {
        error = path + ": not a PNG file";
        return false;
    }
    PngErrorState state;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!png) {
        error = path + ": libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    Image image;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        error = path + ": " + (state.message.empty() ? "read failed" : state.message);
        return false;
    }
    png_init_io(png, file.get());
    // The signature check above has already consumed these 8 bytes from the file, and libpng must
    // not look for them again.
    png_set_sig_bytes(png, 8);
    // Refuse absurd sizes before allocating (a damaged header must not take all memory).
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    // These conversions bring each supported format to 4 bytes per pixel. A 16-bit grey pixel, for
    // example, goes from 2 bytes to 1, then to 3 as RGB, then to 4 with an opaque alpha. They must
    // be set before png_read_update_info, which makes the sizes queried below describe the
    // converted rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const auto w = png_get_image_width(png, info);
    const auto h = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": unsupported pixel layout";
        return false;
    }
    // The product is computed in 64 bits; at the 16384 x 16384 limit it is 1,073,741,824 bytes.
    if (reserve && !reserve(static_cast<uint64_t>(w) * h * 4u)) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the level may load";
        return false;
    }
    image = Image(static_cast<int>(w), static_cast<int>(h));
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = image.pixel(0, static_cast<int>(y));
    png_read_image(png, rows.data());
    // Reads the chunks after the pixels too, so an error libpng raises there still fails the whole
    // read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out = std::move(image);
    return true;
}

// With a tolerance of 2, channel values 10 and 12 match while 10 and 13 differ; one such pixel in
// a 2 x 2 image gives 0.25. Two empty images give 1, which also avoids dividing by zero.
float differingPixelFraction(const Image& a, const Image& b, int channelTolerance) {
    if (a.width != b.width || a.height != b.height || a.empty()) return 1.0f;
    size_t differing = 0;
    const size_t count = static_cast<size_t>(a.width) * a.height;
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])) > channelTolerance) {
                ++differing;
                // A pixel counts once, however many of its channels differ.
                break;
            }
        }
    }
    return static_cast<float>(differing) / static_cast<float>(count);
}

}  // namespace engine
