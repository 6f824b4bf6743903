/*
 * Runs the game in a window or offscreen into a PNG, drawing through the runtime's render hook.
 * Both ways open the GL objects, set the runtime's screen size, install a hook and step the
 * runtime, whose render phase calls back to draw the scene and its canvases. The windowed loop
 * handles events, applies widget presses, steps, presents and paces, while the capture draws only
 * its last frame. The GL objects are declared before the hooks, so the drawing function that
 * refers to them is removed before they are destroyed.
 */
#include "engine/present/Present.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/platform/Window.h"
#include "engine/render/GlContext.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "engine/render/ScreenOverlay.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenPointer.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------
// Drawing

void drawScene(const Scene& scene, Renderer& renderer, RenderTarget& target) {
    FrameDesc frame;
    // Fills the frame first, so that a live virtual camera then replaces just the pose and lens
    // and the rest stays as collected.
    collectScene(scene, frame);
    if (const auto* rig = scene.findSystem<VirtualCameraRig>()) {
        if (const VirtualCamera* live = rig->live()) {
            frame.camera.position = live->position();
            frame.camera.rotation = live->rotation();
            frame.camera.fieldOfView = live->fov();
            frame.camera.nearClip = live->nearClipPlane;
            frame.camera.farClip = live->farClipPlane;
        }
    }
    renderer.render(frame, target);
}

namespace {

// The GL objects of one run; the target and renderer go before the context that owns them.
struct Gpu {
    std::unique_ptr<GlContext> context;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<ScreenRenderer> screen;

    // Resetting an empty pointer does nothing, so this also cleans up after an open() that stopped
    // part way.
    ~Gpu() {
        screen.reset();
        target.reset();
        renderer.reset();
        context.reset();
    }

    // The scene, then its screen canvases over it.
    void draw(Scene& scene) {
        drawScene(scene, *renderer, *target);
        ScreenDrawList list;
        // Canvases are laid out against the target's own size, so they fit a resized window and a
        // capture alike.
        ui::collectScreen(scene, glm::vec2(target->width(), target->height()), list);
        screen->draw(list, *target);
    }

    // The context comes first because the other objects are made on it. Stops at the first failure
    // with the reason in error, leaving what was already made to the destructor.
    bool open(const ContextOptions& options, glm::ivec2 frameSize, std::string& error) {
        context = GlContext::create(options, error);
        if (!context) return false;
        renderer = Renderer::create(error);
        if (!renderer) return false;
        screen = ScreenRenderer::create(error);
        if (!screen) return false;
        target = std::make_unique<RenderTarget>(frameSize.x, frameSize.y);
        if (!target->complete()) {
            error = "the GL driver refused a " + std::to_string(frameSize.x) + "x" + std::to_string(frameSize.y) +
                    " frame buffer";
            return false;
        }
        return true;
    }
};

// Puts the runtime's render phase back as it was when the run ends, however it ends.
struct RenderHook {
    Runtime& runtime;
    std::function<void(Scene&)> previous;
    // The old function is moved out before the body installs the new one. Hooks on one runtime
    // must end in reverse order of creation, or an outdated function would be put back.
    RenderHook(Runtime& rt, std::function<void(Scene&)> hook) : runtime(rt), previous(std::move(rt.render)) {
        runtime.render = std::move(hook);
    }
    ~RenderHook() { runtime.render = std::move(previous); }
    // A copy would restore the render function twice, the second time with a moved-from value.
    RenderHook(const RenderHook&) = delete;
    RenderHook& operator=(const RenderHook&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Windowed loop

WindowResult runWindowed(Runtime& runtime, const WindowOptions& options) {
    WindowResult result;
    ContextOptions co;
    co.title = options.title;
    co.width = std::max(1, options.width);
    co.height = std::max(1, options.height);
    co.resizable = options.resizable;
    co.vsync = options.vsync;
    Gpu gpu;
    std::string error;
    // The frame is sized once the window is up (its drawable area may differ from the size asked).
    if (!gpu.open(co, {co.width, co.height}, error)) {
        result.error = error;
        return result;
    }
    SDL_Window* window = gpu.context->window();
    EventPump pump;
    // Sets the pointer scaling, the runtime's screen size and the target from one reading. If they
    // disagreed, presses would land beside what is drawn.
    const auto fit = [&] {
        const WindowSizes s = windowSizes(window);
        pump.setWindowSize(s.window, s.pixels);
        runtime.screenWidth = s.pixels.x;
        runtime.screenHeight = s.pixels.y;
        gpu.target->resize(s.pixels.x, s.pixels.y);
    };
    fit();

    RenderHook hook(runtime, [&](Scene& scene) { gpu.draw(scene); });
    FramePacer pacer;
    const bool deviceInput = !options.step;
    // Presses on screen widgets act between frames, in the order they came.
    ui::ScreenPointer widgets;
    const auto screenSize = [&] {
        return glm::vec2(static_cast<float>(runtime.screenWidth), static_cast<float>(runtime.screenHeight));
    };
    // The scene check comes first because presses can arrive while no scene is loaded; such a
    // press goes to the input.
    pump.setPressTaker(
        {[&](glm::vec2 pixel) { return runtime.hasScene() && widgets.press(runtime.scene(), screenSize(), pixel); },
         [&](glm::vec2 pixel) { widgets.drag(pixel); }, [&](glm::vec2 pixel) { widgets.release(pixel); }});
    // A frame limit of 0 runs nothing and still returns ok.
    while (!options.frames || result.frames < *options.frames) {
        const double delta = pacer.beginFrame(runtime.time().targetFrameRate);
        SDL_Event e;
        while (SDL_PollEvent(&e)) pump.handle(e, runtime.input(), deviceInput);
        // Done after the queue is empty, so several size changes in one frame cost one resize, and
        // before the step, so the frame is drawn at the new size.
        if (pump.takeResize()) fit();
        // Leaves before the step, so the frame in which quitting was seen is not counted in
        // result.frames.
        if (pump.quitRequested()) {
            result.quit = true;
            break;
        }
        widgets.apply();
        if (options.step) options.step(delta);
        else runtime.frame(delta);
        ++result.frames;
        gpu.context->present(*gpu.target);
        // Breaking here also skips the pacing wait, which no further frame needs.
        if (options.stop && options.stop(result.frames)) break;
        // The rate is read again because the step may have changed it since beginFrame.
        pacer.endFrame(runtime.time().targetFrameRate);
    }
    result.ok = true;
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Offscreen capture

bool captureFrames(Runtime& runtime, int64_t frames, double fps, glm::ivec2 size, const std::string& pngPath,
                   std::string& error, const CaptureOptions& options) {
    // Written as a negated comparison so that NaN fails too. Infinity needs its own test, since it
    // would make the delta 0.
    if (!(fps > 0.0) || !std::isfinite(fps)) {
        error = "the capture needs a frame rate above 0 (got " + std::to_string(fps) + ")";
        return false;
    }
    if (size.x <= 0 || size.y <= 0) {
        error = "the capture size must be at least 1x1 (got " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                ")";
        return false;
    }
    ContextOptions co;
    co.width = size.x;
    co.height = size.y;
    co.offscreen = true;
    co.resizable = false;
    Gpu gpu;
    if (!gpu.open(co, size, error)) return false;
    runtime.screenWidth = size.x;
    runtime.screenHeight = size.y;

    // Game time comes from this fixed delta and nothing here waits, so the capture does not depend
    // on the machine's speed for its deltas.
    const double delta = 1.0 / fps;
    const auto step = [&] {
        if (options.step) options.step();
        else runtime.frame(delta);
    };
    // A count of 0 or less still runs the one frame that is drawn.
    const int64_t total = std::max<int64_t>(1, frames);
    {
        // Only the last frame is drawn: the frames before it change nothing that drawing depends on.
        RenderHook none(runtime, nullptr);
        // Leaves the last frame for the drawing step below: a total of 3 runs i = 0 and 1 here.
        // When stop ends the loop early, that last frame still runs.
        for (int64_t i = 0; i + 1 < total; ++i) {
            if (options.stop && options.stop(i)) break;
            step();
        }
    }
    Image image;
    {
        // The pixels are read inside the hook, straight after drawing, so image stays empty if the
        // step never reaches its render phase.
        RenderHook draw(runtime, [&](Scene& scene) {
            gpu.draw(scene);
            image = gpu.target->readPixels();
        });
        step();
    }
    if (image.empty()) {
        error = "the last frame was not drawn (the frame ended before its render phase), so " + pngPath +
                " was not written";
        return false;
    }
    return writePng(pngPath, image, error);
}

}  // namespace engine
