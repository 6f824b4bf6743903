/*
 * Opens an SDL window for OpenGL ES, turns SDL events into pointer and key input, and paces
 * frames. The event pump lets one holder, the mouse or a finger, own the pointer from press to
 * release, and that whole press goes either to the press taker or to the input. It needs
 * setWindowSize again after a resize, since positions are scaled by the stored sizes. The pacer
 * needs beginFrame before endFrame, because a fresh schedule starts from the time beginFrame
 * stored.
 */
#include "engine/platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace engine {

// ---------------------------------------------------------------------------------------------------
// The window

std::unique_ptr<Window> Window::open(const Options& options, std::string& error) {
    // SDL picks its driver when the video subsystem starts, so the hint has to come first;
    // override priority makes it win over the environment variable.
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // From here the object owns the subsystem reference, and its destructor gives it back on every
    // later return.
    std::unique_ptr<Window> w(new Window());
    const char* driver = SDL_GetCurrentVideoDriver();
    // The environment can select the offscreen driver without the option, so the driver actually
    // running is checked too.
    w->offscreen_ = options.offscreen || (driver && std::strcmp(driver, "offscreen") == 0);
    w->size_ = {std::max(1, options.width), std::max(1, options.height)};

    // SDL reads these attributes when it creates the window, so they must be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's own buffer only receives finished frames, so it needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable && !w->offscreen_) flags |= SDL_WINDOW_RESIZABLE;
    if (w->offscreen_) flags |= SDL_WINDOW_HIDDEN;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->size_.x,
                                  w->size_.y, flags);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;  // the destructor releases the video subsystem
    }
    return w;
}

// The window goes before the subsystem it belongs to. After a failed open window_ is null and only
// the subsystem is released.
Window::~Window() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---------------------------------------------------------------------------------------------------
// Events

namespace {

// Leaves key unset when it returns false, so callers may read it only after true.
bool developerKey(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_c: key = Key::C; return true;
        case SDLK_f: key = Key::F; return true;
        case SDLK_SPACE: key = Key::Space; return true;
        case SDLK_ESCAPE: key = Key::Escape; return true;
        default: return false;
    }
}

// Converts a window coordinate to pixels: 270 in a 540 wide window with 1080 pixels gives 540. A
// window size of 0 or less returns the value unscaled instead of dividing by it.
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
    // Quit and resize events are handled above, so a scripted run can still be closed or resized.
    // Escape is a key and is dropped here.
    if (!deviceInput) return;

    // Touch positions come normalised to the window: 0 at the left/top edge, 1 at the right/bottom.
    const auto fingerX = [&] { return e.tfinger.x * static_cast<float>(pixels_.x); };
    const auto fingerY = [&] { return e.tfinger.y * static_cast<float>(pixels_.y); };
    Key key;
    const auto mouseAt = [&](int x, int y) { return glm::vec2(mouseToPixelsX(x), mouseToPixelsY(y)); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // A press while a finger holds the pointer is dropped, and its release is then ignored
            // because the holder is not the mouse.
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
            // Remembered so that moves and releases of other fingers do not disturb this press.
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
            // Auto-repeat of a held key is not a new press for the input.
            if (!e.key.repeat) in.keyDown(key);
            if (key == Key::Escape) quit_ = true;
            break;
        case SDL_KEYUP:
            if (developerKey(e.key.keysym.sym, key)) in.keyUp(key);
            break;
        default: break;
    }
}

// The holder is set even when the press is taken, so no second press can start before this one is
// let go. An empty press callback takes nothing.
void EventPump::down(Holder by, glm::vec2 pixel, InputState& in) {
    holder_ = by;
    taken_ = taker_.press && taker_.press(pixel);
    if (!taken_) in.pointerDown(pixel.x, pixel.y);
}

// taken_ is false while nothing holds the pointer, so hovering always reaches the input.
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
        // Cleared before the callback runs, so the pointer is already free by then and later
        // hovering goes to the input.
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
    // Stored before the uncapped return below, so going from uncapped back to a capped rate counts
    // as a new rate and restarts the schedule.
    lastRate_ = targetFrameRate;
    if (targetFrameRate <= 0) return;
    const double period = 1.0 / targetFrameRate;
    // A new rate (or the first frame) schedules from this frame's beginning.
    if (newRate) deadline_ = lastBegin_;
    // Advances from the old deadline, not from now, so small overruns do not add up. At 50 frames
    // a second a frame begun at 1.00 is due at 1.02; if it ends at 1.03 there is no wait, and the
    // next is still due at 1.04. Ending later than 1.04 would restart the schedule.
    deadline_ += period;
    const double t = now_();
    if (t > deadline_ + period) {
        deadline_ = t;  // far behind (a stall): start a fresh schedule
        return;
    }
    if (t < deadline_) sleep_(deadline_ - t);
}

// ---------------------------------------------------------------------------------------------------
// Window sizes

WindowSizes windowSizes(SDL_Window* window) {
    WindowSizes s;
    SDL_GetWindowSize(window, &s.window.x, &s.window.y);
    SDL_GL_GetDrawableSize(window, &s.pixels.x, &s.pixels.y);
    s.window = glm::max(s.window, glm::ivec2(1));
    s.pixels = glm::max(s.pixels, glm::ivec2(1));
    return s;
}

}  // namespace engine
