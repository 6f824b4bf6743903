/*
 * Ties an SDL window to an OpenGL ES context and shows finished frames in it. create() builds
 * both, and present() and description() then rely on that context being current on the calling
 * thread. present() letterboxes a RenderTarget into the window's own framebuffer and swaps;
 * offscreen it returns at once.
 */
#include "engine/render/GlContext.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <utility>

#include "engine/render/RenderTarget.h"

namespace engine {

std::unique_ptr<GlContext> GlContext::create(const ContextOptions& options, std::string& error) {
    std::unique_ptr<Window> window = Window::open(options, error);
    if (!window) return nullptr;
    std::unique_ptr<GlContext> ctx(new GlContext());
    // These values are read before the window moves into owner_; window_ remains a plain pointer
    // that is valid only as long as owner_ is.
    ctx->offscreen_ = window->offscreen();
    ctx->size_ = window->requestedSize();
    ctx->window_ = window->sdl();
    ctx->owner_ = std::move(window);
    ctx->context_ = SDL_GL_CreateContext(ctx->window_);
    if (!ctx->context_) {
        // SDL's message is copied before ctx is destroyed; the destructor then skips the null
        // context and owner_ closes the window.
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    // The swap interval applies to the current context, so this must follow SDL_GL_CreateContext,
    // which makes the new one current.
    if (!ctx->offscreen_) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return ctx;
}

// The window (owner_) closes after the context.
GlContext::~GlContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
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
    // A 1280 x 720 target in a 1000 x 1000 window gets scale 0.78125, so w = 1000, h = 562, x = 0
    // and y = 219.
    const int w = static_cast<int>(static_cast<float>(target.width()) * scale);
    const int h = static_cast<int>(static_cast<float>(target.height()) * scale);
    const int x = (screen.x - w) / 2, y = (screen.y - h) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
    glBlitFramebuffer(0, 0, target.width(), target.height(), x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
