#pragma once
// The OpenGL ES 3.0 context on the game window (engine/platform/Window.h), or on an offscreen surface
// when there is no display.
//
// Every frame is drawn into a RenderTarget (a framebuffer object) and, in a window, copied to the
// screen by present(). Screenshots read the same target, so they come out the same windowed or not.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/platform/Window.h"

struct SDL_Window;

namespace engine {

class RenderTarget;

// The window to open (title, size, offscreen, resizable) and whether a window's frames wait for vsync.
struct ContextOptions : Window::Options {
    bool vsync = true;
};

class GlContext {
public:
    // Opens the window (or offscreen surface) and makes its ES 3.0 context current on this thread.
    // On failure returns null and sets `error` to SDL's reason.
    [[nodiscard]] static std::unique_ptr<GlContext> create(const ContextOptions& options, std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool offscreen() const { return offscreen_; }
    SDL_Window* window() const { return window_; }
    // Size of the window's drawable area in pixels (the requested size when offscreen).
    glm::ivec2 drawableSize() const;
    // "OpenGL ES 3.2 Mesa ... | llvmpipe ..." for logs.
    std::string description() const;

    // Windowed: copies `target` to the window, scaled to fit with its proportions kept, and swaps.
    // Offscreen: nothing to show, does nothing.
    void present(const RenderTarget& target);

private:
    GlContext() = default;
    std::unique_ptr<Window> owner_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    glm::ivec2 size_{0, 0};
};

}  // namespace engine
