#include "engine/render/GlContext.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/render/RenderTarget.h"

namespace engine {

std::unique_ptr<GlContext> GlContext::create(const ContextOptions& options, std::string& error) {
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<GlContext> ctx(new GlContext());
    const char* driver = SDL_GetCurrentVideoDriver();
    ctx->offscreen_ = options.offscreen || (driver && std::strcmp(driver, "offscreen") == 0);
    ctx->size_ = {std::max(1, options.width), std::max(1, options.height)};

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's own buffer only receives finished frames, so it needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable && !ctx->offscreen_) flags |= SDL_WINDOW_RESIZABLE;
    if (ctx->offscreen_) flags |= SDL_WINDOW_HIDDEN;
    ctx->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    ctx->size_.x, ctx->size_.y, flags);
    if (!ctx->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;  // the destructor releases the video subsystem
    }
    ctx->context_ = SDL_GL_CreateContext(ctx->window_);
    if (!ctx->context_) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    if (!ctx->offscreen_) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return ctx;
}

GlContext::~GlContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 GlContext::drawableSize() const {
    if (offscreen_ || !window_) return size_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

std::string GlContext::description() const {
    auto str = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "?");
    };
    return str(GL_VERSION) + " | " + str(GL_RENDERER);
}

void GlContext::present(const RenderTarget& target) {
    if (offscreen_ || !window_) return;
    const glm::ivec2 screen = drawableSize();
    // Fit the frame into the window, keeping its proportions; the bars stay black.
    const float scale = std::min(static_cast<float>(screen.x) / static_cast<float>(target.width()),
                                 static_cast<float>(screen.y) / static_cast<float>(target.height()));
    const int w = static_cast<int>(static_cast<float>(target.width()) * scale);
    const int h = static_cast<int>(static_cast<float>(target.height()) * scale);
    const int x = (screen.x - w) / 2, y = (screen.y - h) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
    glBlitFramebuffer(0, 0, target.width(), target.height(), x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
