/*
 * Keeps a framebuffer with a colour and a depth-stencil renderbuffer of one size, remakes all
 * three when the size changes, and copies the colour out as a picture. allocate() overwrites the
 * GL names it finds, so release() must run before it whenever buffers exist.
 */
#include "engine/render/RenderTarget.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

namespace engine {

// Sizes below 1 become 1, so the storage is not empty and the aspect ratio has a divisor.
RenderTarget::RenderTarget(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
    allocate();
}

RenderTarget::~RenderTarget() { release(); }

void RenderTarget::resize(int width, int height) {
    // Clamped before the comparison: a repeated request for 0 by 0 then matches the stored 1 by 1
    // and does not reallocate.
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == width_ && height == height_) return;
    release();
    width_ = width;
    height_ = height;
    allocate();
}

void RenderTarget::allocate() {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // The status belongs to the bound framebuffer, so it is read before unbinding.
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = colour_ = depth_ = 0;
    complete_ = false;
}

Image RenderTarget::readPixels() const {
    Image image(width_, height_);
    std::vector<uint8_t> raw(image.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows start at the bottom; pictures start at the top.
    const size_t row = static_cast<size_t>(width_) * 4;
    // With a height of 3, picture row 0 is copied from GL row 2.
    for (int y = 0; y < height_; ++y)
        std::memcpy(image.pixel(0, y), raw.data() + static_cast<size_t>(height_ - 1 - y) * row, row);
    return image;
}

}  // namespace engine
