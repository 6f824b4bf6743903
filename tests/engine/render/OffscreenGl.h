#pragma once
// One offscreen GL context and renderer per test program (SDL's offscreen driver: EGL, no display).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"

namespace rendertest {

struct OffscreenGl {
    std::unique_ptr<engine::GlContext> context;
    std::unique_ptr<engine::Renderer> renderer;
    std::string error;

    static OffscreenGl& get() {
        static OffscreenGl gl = [] {
            OffscreenGl g;
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            engine::ContextOptions options;
            options.width = 128;
            options.height = 128;
            options.offscreen = true;
            g.context = engine::GlContext::create(options, g.error);
            if (g.context) g.renderer = engine::Renderer::create(g.error);
            return g;
        }();
        return gl;
    }
};

// Fails the current test (with SDL's or the driver's reason) when there is no GL.
#define ASSERT_OFFSCREEN_GL()                                                     \
    ASSERT_TRUE(::rendertest::OffscreenGl::get().context)                         \
        << "no offscreen GL context: " << ::rendertest::OffscreenGl::get().error; \
    ASSERT_TRUE(::rendertest::OffscreenGl::get().renderer)                        \
        << "renderer did not start: " << ::rendertest::OffscreenGl::get().error

inline glm::ivec4 pixelAt(const engine::Image& img, int x, int y) {
    const uint8_t* p = img.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace rendertest
