/*
 * Runs the game with GL drawing, either in a window or offscreen for a single picture. Both ways
 * fill a Window::Gpu through openGpu, then set runtime.render to a function that draws the scene
 * into its frame buffer. Window::play pumps events, advances one frame, presents the buffer and
 * sleeps until the next is due; runScreenshot steps undrawn frames and draws only the last. The
 * render function refers to objects owned here, so it is cleared before either returns.
 */
#include "app/Display.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/HeadlessDriver.h"
#include "engine/render/GlContext.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct Window::Gpu {
    std::unique_ptr<engine::GlContext> context;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::RenderTarget> target;

    // Members go in reverse order: target and renderer while the context is still current.
    ~Gpu() {
        target.reset();
        renderer.reset();
        context.reset();
    }
};

namespace {

// Fills gpu in order, context first, because the renderer and the frame buffer need a current GL
// context. On failure it can stay partly filled, which the destructor copes with.
bool openGpu(Window::Gpu& gpu, bool offscreen, int32_t width, int32_t height, std::string& error) {
    engine::ContextOptions options;
    options.width = width;
    options.height = height;
    options.offscreen = offscreen;
    gpu.context = engine::GlContext::create(options, error);
    if (!gpu.context) return false;
    if (!offscreen && gpu.context->offscreen()) {
        // SDL falls back to its offscreen driver when no display server answers.
        error = "no display server answered";
        return false;
    }
    gpu.renderer = engine::Renderer::create(error);
    if (!gpu.renderer) return false;
    gpu.target = std::make_unique<engine::RenderTarget>(width, height);
    if (!gpu.target->complete()) {
        error = "the GL driver refused a " + std::to_string(width) + "x" + std::to_string(height) + " frame buffer";
        return false;
    }
    return true;
}

// Leaves key unset when it returns false, so callers read it only after true.
bool keyOf(SDL_Keycode code, engine::Key& key) {
    switch (code) {
        case SDLK_c: key = engine::Key::C; return true;
        case SDLK_f: key = engine::Key::F; return true;
        case SDLK_SPACE: key = engine::Key::Space; return true;
        case SDLK_ESCAPE: key = engine::Key::Escape; return true;
        default: return false;
    }
}

// Window coordinates -> the game's pixels, undoing the letterbox that present() draws.
float gameX(SDL_Window* window, int32_t gameWidth, int32_t gameHeight, int windowX) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return static_cast<float>(windowX);
    // Example: a 540x960 game in a 1080x960 window gets scale 1 and a left bar of 270, so window x
    // 540 maps to 270, the centre. A point on the bars maps below 0 or past the game's width.
    const float scale = std::min(static_cast<float>(w) / static_cast<float>(gameWidth),
                                 static_cast<float>(h) / static_cast<float>(gameHeight));
    const float left = (static_cast<float>(w) - static_cast<float>(gameWidth) * scale) * 0.5f;
    return (static_cast<float>(windowX) - left) / scale;
}

// Mouse and keyboard into the runtime's input; false when the window was closed.
bool pumpEvents(engine::Runtime& runtime, SDL_Window* window, const WindowRun& run) {
    engine::InputState& in = runtime.input();
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        // Events are still drained in a scripted run, so closing the window ends it too.
        if (run.scripted) continue;  // the script plays the pointer and the keys
        engine::Key key;
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) in.pointerDown(gameX(window, run.width, run.height, e.button.x));
                break;
            case SDL_MOUSEMOTION:
                if (in.pointerHeld) in.pointerMove(gameX(window, run.width, run.height, e.motion.x));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) in.pointerUp(gameX(window, run.width, run.height, e.button.x));
                break;
            case SDL_KEYDOWN:
                // Auto-repeat is dropped, so a held key gives a single keyDown.
                if (!e.key.repeat && keyOf(e.key.keysym.sym, key)) in.keyDown(key);
                break;
            case SDL_KEYUP:
                if (keyOf(e.key.keysym.sym, key)) in.keyUp(key);
                break;
            default: break;
        }
    }
    return open;
}

}  // namespace

// A variable that is set but empty counts as unset. No server is contacted, so opening a window
// can still fail after this returns true.
bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

Window::Window(std::unique_ptr<Gpu> gpu) : gpu_(std::move(gpu)) {}
// Defined here because unique_ptr can delete Gpu only where its full definition is known.
Window::~Window() = default;

std::unique_ptr<Window> Window::open(int32_t width, int32_t height, std::string& error) {
    auto gpu = std::make_unique<Gpu>();
    if (!openGpu(*gpu, /*offscreen=*/false, width, height, error)) return nullptr;
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<Window>(new Window(std::move(gpu)));
}

int64_t Window::play(engine::Runtime& runtime, const WindowRun& run) {
    Gpu& gpu = *gpu_;
    runtime.render = [&](engine::Scene& scene) { engine::renderScene(scene, *gpu.renderer, *gpu.target); };

    Clock::time_point last = Clock::now();
    int64_t framesRun = 0;
    while (!run.frames || framesRun < *run.frames) {
        const Clock::time_point begin = Clock::now();
        if (!pumpEvents(runtime, gpu.context->window(), run)) break;
        if (run.scripted) {
            run.scripted->step();
        } else {
            const double real = std::chrono::duration<double>(begin - last).count();
            // The first frame has no earlier one to measure from and takes 1/60 s; later ones get
            // the time between frame starts, which includes the sleep.
            runtime.frame(framesRun == 0 ? 1.0 / 60.0 : real);
        }
        last = begin;
        ++framesRun;
        gpu.context->present(*gpu.target);
        // Asked after the frame is shown, with a count that already includes it.
        if (run.stop && run.stop(framesRun)) break;

        // Pace to the game's target frame rate (a scripted run: to its fps); vsync may already hold us.
        const int32_t target = runtime.time().targetFrameRate;
        const double fps = run.scripted ? run.scripted->fps() : target > 0 ? target : 0.0;
        // The deadline counts from the frame's start, so work and present use up part of it: at 60
        // fps, 10 ms of work leaves about 6.7 ms of sleep. A late frame does not wait.
        if (fps > 0.0) std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(
                                                                 std::chrono::duration<double>(1.0 / fps)));
    }
    runtime.render = nullptr;
    return framesRun;
}

bool runScreenshot(engine::Runtime& runtime, HeadlessDriver& driver, int64_t frames, const std::function<bool()>& stop,
                   int32_t width, int32_t height, const std::string& file, std::string& error) {
    Window::Gpu gpu;
    if (!openGpu(gpu, /*offscreen=*/true, width, height, error)) return false;
    const int64_t total = std::max<int64_t>(1, frames);
    // Runs all frames but the last: for a total of 5, four pass here and the fifth is drawn below.
    // When stop ends the loop early, one more frame still runs for the picture.
    for (int64_t i = 0; i + 1 < total; ++i) {
        driver.step();
        if (stop && stop()) break;
    }
    engine::Image image;
    runtime.render = [&](engine::Scene& scene) {
        engine::renderScene(scene, *gpu.renderer, *gpu.target);
        image = gpu.target->readPixels();
    };
    driver.step();
    runtime.render = nullptr;
    // Also empty if the step never called the render function.
    if (image.empty()) {
        error = "the frame could not be read back";
        return false;
    }
    return engine::writePng(file, image, error);
}

}  // namespace app
