#include "engine/platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/GlContext.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"

#if HOOKRUN_HAS_VIRTUAL_CAMERA
#include "engine/rig/VirtualCamera.h"
#endif
#if HOOKRUN_HAS_UI
#include "engine/render/ScreenOverlay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenPointer.h"
#endif

namespace engine {

// ---------------------------------------------------------------------------------------------------
// Events

namespace {

bool developerKey(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_c: key = Key::C; return true;
        case SDLK_f: key = Key::F; return true;
        case SDLK_SPACE: key = Key::Space; return true;
        case SDLK_ESCAPE: key = Key::Escape; return true;
        default: return false;
    }
}

float scaled(int value, int from, int to) {
    if (from <= 0) return static_cast<float>(value);
    return static_cast<float>(value) * static_cast<float>(to) / static_cast<float>(from);
}

}  // namespace

void EventPump::setWindowSize(glm::ivec2 windowSize, glm::ivec2 pixelSize) {
    window_ = windowSize;
    pixels_ = pixelSize;
}

float EventPump::mouseToPixelsX(int x) const { return scaled(x, window_.x, pixels_.x); }
float EventPump::mouseToPixelsY(int y) const { return scaled(y, window_.y, pixels_.y); }

void EventPump::handle(const SDL_Event& e, InputState& in, bool deviceInput) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized_ = true;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            return;
        default: break;
    }
    if (!deviceInput) return;

    // Touch positions come normalised to the window: 0 at the left/top edge, 1 at the right/bottom.
    const auto fingerX = [&] { return e.tfinger.x * static_cast<float>(pixels_.x); };
    const auto fingerY = [&] { return e.tfinger.y * static_cast<float>(pixels_.y); };
    Key key;
    const auto mouseAt = [&](int x, int y) { return glm::vec2(mouseToPixelsX(x), mouseToPixelsY(y)); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (holder_ == Holder::None) down(Holder::Mouse, mouseAt(e.button.x, e.button.y), in);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (holder_ == Holder::Mouse) up(mouseAt(e.button.x, e.button.y), in);
            break;
        case SDL_MOUSEMOTION:
            // The mouse moves the pointer while it holds it or while nothing does (hovering).
            if (e.motion.which == SDL_TOUCH_MOUSEID || holder_ == Holder::Finger) break;
            move(mouseAt(e.motion.x, e.motion.y), in);
            break;
        case SDL_FINGERDOWN:
            if (holder_ != Holder::None) break;
            finger_ = e.tfinger.fingerId;
            down(Holder::Finger, {fingerX(), fingerY()}, in);
            break;
        case SDL_FINGERMOTION:
            if (holder_ == Holder::Finger && e.tfinger.fingerId == finger_) move({fingerX(), fingerY()}, in);
            break;
        case SDL_FINGERUP:
            if (holder_ == Holder::Finger && e.tfinger.fingerId == finger_) up({fingerX(), fingerY()}, in);
            break;
        case SDL_KEYDOWN:
            if (!developerKey(e.key.keysym.sym, key)) break;
            if (!e.key.repeat) in.keyDown(key);
            if (key == Key::Escape) quit_ = true;
            break;
        case SDL_KEYUP:
            if (developerKey(e.key.keysym.sym, key)) in.keyUp(key);
            break;
        default: break;
    }
}

void EventPump::down(Holder by, glm::vec2 pixel, InputState& in) {
    holder_ = by;
    taken_ = taker_.press && taker_.press(pixel);
    if (!taken_) in.pointerDown(pixel.x, pixel.y);
}

void EventPump::move(glm::vec2 pixel, InputState& in) {
    if (taken_) {
        if (taker_.drag) taker_.drag(pixel);
        return;
    }
    in.pointerMove(pixel.x, pixel.y);
}

void EventPump::up(glm::vec2 pixel, InputState& in) {
    holder_ = Holder::None;
    if (taken_) {
        taken_ = false;
        if (taker_.release) taker_.release(pixel);
        return;
    }
    in.pointerUp(pixel.x, pixel.y);
}

// ---------------------------------------------------------------------------------------------------
// Frame pacing

FramePacer::FramePacer()
    : FramePacer(
          [] {
              using namespace std::chrono;
              return duration<double>(steady_clock::now().time_since_epoch()).count();
          },
          [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }) {}

FramePacer::FramePacer(Clock now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {}

double FramePacer::beginFrame(int32_t targetFrameRate) {
    const double t = now_();
    double delta;
    if (!started_) {
        started_ = true;
        delta = 1.0 / (targetFrameRate > 0 ? targetFrameRate : 60);
    } else {
        delta = t - lastBegin_;
    }
    lastBegin_ = t;
    return delta;
}

void FramePacer::endFrame(int32_t targetFrameRate) {
    const bool newRate = targetFrameRate != lastRate_;
    lastRate_ = targetFrameRate;
    if (targetFrameRate <= 0) return;
    const double period = 1.0 / targetFrameRate;
    // A new rate (or the first frame) schedules from this frame's beginning.
    if (newRate) deadline_ = lastBegin_;
    deadline_ += period;
    const double t = now_();
    if (t > deadline_ + period) {
        deadline_ = t;  // far behind (a stall): start a fresh schedule
        return;
    }
    if (t < deadline_) sleep_(deadline_ - t);
}

// ---------------------------------------------------------------------------------------------------
// Drawing

void drawScene(const Scene& scene, Renderer& renderer, RenderTarget& target) {
    FrameDesc frame;
    collectScene(scene, frame);
#if HOOKRUN_HAS_VIRTUAL_CAMERA
    if (const auto* rig = scene.findSystem<VirtualCameraRig>()) {
        if (const VirtualCamera* live = rig->live()) {
            frame.camera.position = live->position();
            frame.camera.rotation = live->rotation();
            frame.camera.fieldOfView = live->fov();
            frame.camera.nearClip = live->nearClipPlane;
            frame.camera.farClip = live->farClipPlane;
        }
    }
#endif
    renderer.render(frame, target);
}

namespace {

// The GL objects of one run; the target and renderer go before the context that owns them.
struct Gpu {
    std::unique_ptr<GlContext> context;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
#if HOOKRUN_HAS_UI
    std::unique_ptr<ScreenRenderer> screen;
#endif

    ~Gpu() {
#if HOOKRUN_HAS_UI
        screen.reset();
#endif
        target.reset();
        renderer.reset();
        context.reset();
    }

    // The scene, then its screen canvases over it.
    void draw(Scene& scene) {
        drawScene(scene, *renderer, *target);
#if HOOKRUN_HAS_UI
        ScreenDrawList list;
        ui::collectScreen(scene, glm::vec2(target->width(), target->height()), list);
        screen->draw(list, *target);
#endif
    }

    bool open(const ContextOptions& options, glm::ivec2 frameSize, std::string& error) {
        context = GlContext::create(options, error);
        if (!context) return false;
        renderer = Renderer::create(error);
        if (!renderer) return false;
#if HOOKRUN_HAS_UI
        screen = ScreenRenderer::create(error);
        if (!screen) return false;
#endif
        target = std::make_unique<RenderTarget>(frameSize.x, frameSize.y);
        if (!target->complete()) {
            error = "the GL driver refused a " + std::to_string(frameSize.x) + "x" + std::to_string(frameSize.y) +
                    " frame buffer";
            return false;
        }
        return true;
    }
};

struct WindowSizes {
    glm::ivec2 window{1, 1};
    glm::ivec2 pixels{1, 1};
};

WindowSizes querySizes(SDL_Window* window) {
    WindowSizes s;
    SDL_GetWindowSize(window, &s.window.x, &s.window.y);
    SDL_GL_GetDrawableSize(window, &s.pixels.x, &s.pixels.y);
    // A minimised window reports 0; keep a drawable frame.
    s.window = glm::max(s.window, glm::ivec2(1));
    s.pixels = glm::max(s.pixels, glm::ivec2(1));
    return s;
}

// Puts the runtime's render phase back as it was when the run ends, however it ends.
struct RenderHook {
    Runtime& runtime;
    std::function<void(Scene&)> previous;
    RenderHook(Runtime& rt, std::function<void(Scene&)> hook) : runtime(rt), previous(std::move(rt.render)) {
        runtime.render = std::move(hook);
    }
    ~RenderHook() { runtime.render = std::move(previous); }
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
    const auto fit = [&] {
        const WindowSizes s = querySizes(window);
        pump.setWindowSize(s.window, s.pixels);
        runtime.screenWidth = s.pixels.x;
        runtime.screenHeight = s.pixels.y;
        gpu.target->resize(s.pixels.x, s.pixels.y);
    };
    fit();

    RenderHook hook(runtime, [&](Scene& scene) { gpu.draw(scene); });
    FramePacer pacer;
    const bool deviceInput = !options.step;
#if HOOKRUN_HAS_UI
    // Presses on screen widgets act between frames, in the order they came.
    ui::ScreenPointer widgets;
    const auto screenSize = [&] {
        return glm::vec2(static_cast<float>(runtime.screenWidth), static_cast<float>(runtime.screenHeight));
    };
    pump.setPressTaker({[&](glm::vec2 pixel) { return runtime.hasScene() && widgets.press(runtime.scene(), screenSize(), pixel); },
                            [&](glm::vec2 pixel) { widgets.drag(pixel); },
                            [&](glm::vec2 pixel) { widgets.release(pixel); }});
#endif
    while (!options.frames || result.frames < *options.frames) {
        const double delta = pacer.beginFrame(runtime.time().targetFrameRate);
        SDL_Event e;
        while (SDL_PollEvent(&e)) pump.handle(e, runtime.input(), deviceInput);
        if (pump.takeResize()) fit();
        if (pump.quitRequested()) {
            result.quit = true;
            break;
        }
#if HOOKRUN_HAS_UI
        widgets.apply();
#endif
        if (options.step)
            options.step(delta);
        else
            runtime.frame(delta);
        ++result.frames;
        gpu.context->present(*gpu.target);
        if (options.stop && options.stop(result.frames)) break;
        pacer.endFrame(runtime.time().targetFrameRate);
    }
    result.ok = true;
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Offscreen capture

bool captureFrames(Runtime& runtime, int64_t frames, double fps, glm::ivec2 size, const std::string& pngPath,
                   std::string& error, const CaptureOptions& options) {
    if (!(fps > 0.0) || !std::isfinite(fps)) {
        error = "the capture needs a frame rate above 0 (got " + std::to_string(fps) + ")";
        return false;
    }
    if (size.x <= 0 || size.y <= 0) {
        error = "the capture size must be at least 1x1 (got " + std::to_string(size.x) + "x" +
                std::to_string(size.y) + ")";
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

    const double delta = 1.0 / fps;
    const auto step = [&] {
        if (options.step)
            options.step();
        else
            runtime.frame(delta);
    };
    const int64_t total = std::max<int64_t>(1, frames);
    {
        // Only the last frame is drawn: the frames before it change nothing that drawing depends on.
        RenderHook none(runtime, nullptr);
        for (int64_t i = 0; i + 1 < total; ++i) {
            if (options.stop && options.stop(i)) break;
            step();
        }
    }
    Image image;
    {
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
