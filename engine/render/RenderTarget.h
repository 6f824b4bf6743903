#pragma once
// An offscreen colour + depth framebuffer that frames are drawn into and read back from.
// Needs a current GL context for its whole life.
#include <cstdint>

#include "engine/render/Image.h"

namespace engine {

class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f; }
    // Reallocates the buffers when the size differs (the window was resized); contents are lost.
    void resize(int width, int height);
    // False when the driver refused the buffer combination.
    bool complete() const { return complete_; }

    uint32_t framebuffer() const { return fbo_; }
    // The current contents, top row first.
    Image readPixels() const;

private:
    void allocate();
    void release();
    int width_, height_;
    uint32_t fbo_ = 0, colour_ = 0, depth_ = 0;
    bool complete_ = false;
};

}  // namespace engine
