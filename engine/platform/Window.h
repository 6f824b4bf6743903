#pragma once
// The game window: a portrait SDL window made for an OpenGL ES 3.0 context (or a hidden one on SDL's
// offscreen video driver), whose events become the runtime's input, whose sizes are read in SDL's
// coordinates and in pixels, and a frame pacer that honours the target frame rate. The GL context on
// the window is render's (engine/render/GlContext.h); drawing a scene into it, the windowed frame loop
// and the offscreen capture are engine/present's.
//
// Screen pixels are the pixels of the frame drawn: the window's drawable area (which can be larger
// than its size in SDL's coordinates on high-density screens), or the capture size offscreen.
// Runtime::screenWidth/screenHeight and InputState's pointer position are in these pixels.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "engine/core/Runtime.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// The SDL window (and SDL's video subsystem, held while it is open).
class Window {
public:
    struct Options {
        std::string title = "hookrun";
        int width = 540;  // portrait phone proportions
        int height = 960;
        // Use SDL's offscreen video driver (EGL, no display server needed). SDL_VIDEODRIVER=offscreen in
        // the environment has the same effect.
        bool offscreen = false;
        bool resizable = true;
    };
    // Opens the window, asking for an OpenGL ES 3.0 double-buffered surface without depth (frames are
    // drawn elsewhere and copied in). On failure returns null and sets `error` to SDL's reason.
    [[nodiscard]] static std::unique_ptr<Window> open(const Options& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    // True on SDL's offscreen driver, asked for or set in the environment.
    bool offscreen() const { return offscreen_; }
    // The size asked for, at least 1x1.
    glm::ivec2 requestedSize() const { return size_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    bool offscreen_ = false;
    glm::ivec2 size_{0, 0};
};

// Turns SDL events into InputState. The primary pointer is the left mouse button or the first finger
// that touches while nothing else holds the pointer; further fingers and the other mouse buttons are
// ignored until it is let go. Mouse events that SDL makes up from touches are ignored (the touch
// itself counts). C, F and Space are the developer keys; Escape and closing the window ask to quit.
class EventPump {
public:
    // Window size in SDL's coordinates (mouse positions) and in screen pixels.
    void setWindowSize(glm::ivec2 windowSize, glm::ivec2 pixelSize);
    glm::ivec2 pixelSize() const { return pixels_; }

    // Applies one event to `input`. With `deviceInput` false the pointer and the keys are left alone
    // (a script plays them) and only quitting and resizing are seen.
    void handle(const SDL_Event& event, InputState& input, bool deviceInput = true);

    // Who is offered the presses first (the screen's widgets, see ui::ScreenPointer).
    struct PressTaker {
        // Asked with the pixel of each press that would take the primary pointer; true: the press is
        // taken, and neither it nor its drag and release reach the input.
        std::function<bool(glm::vec2 pixel)> press;
        std::function<void(glm::vec2 pixel)> drag;     // a taken press moved (may be empty)
        std::function<void(glm::vec2 pixel)> release;  // a taken press was let go (may be empty)
    };
    void setPressTaker(PressTaker taker) { taker_ = std::move(taker); }

    bool quitRequested() const { return quit_; }
    // True once after the window changed size; the new size is then read from the window.
    bool takeResize() {
        const bool r = resized_;
        resized_ = false;
        return r;
    }

private:
    enum class Holder { None, Mouse, Finger };
    float mouseToPixelsX(int x) const;
    float mouseToPixelsY(int y) const;

    glm::ivec2 window_{540, 960};
    glm::ivec2 pixels_{540, 960};
    // The primary pointer pressed at `pixel` by `by`; false when the press taker took it.
    void down(Holder by, glm::vec2 pixel, InputState& in);
    void move(glm::vec2 pixel, InputState& in);
    void up(glm::vec2 pixel, InputState& in);

    Holder holder_ = Holder::None;
    bool taken_ = false;  // the holder's press went to the press taker
    int64_t finger_ = 0;  // SDL_FingerID of the finger that holds the pointer
    bool quit_ = false;
    bool resized_ = false;
    PressTaker taker_;
};

// Paces frames to TimeState::targetFrameRate and measures the real time between frames.
// A target of 0 or less leaves pacing to vsync (or runs as fast as it can).
class FramePacer {
public:
    using Clock = std::function<double()>;      // seconds, monotonic
    using Sleep = std::function<void(double)>;  // sleeps about this many seconds
    // Defaults: the steady clock and the thread's sleep.
    FramePacer();
    FramePacer(Clock now, Sleep sleep);

    // Call at the start of each frame: the real seconds since the previous frame began. The first
    // frame gets one period of the target rate (1/60 s when uncapped) instead of the time since start.
    double beginFrame(int32_t targetFrameRate);
    // Call at the end of each frame: waits out the rest of the frame's period at the target rate.
    // Frames keep to a schedule, so one that ran a little over is made up by a shorter wait after
    // the next; when a frame ran over by more than a period, or the rate changed, the schedule starts
    // afresh, so a stall is not followed by a burst of unpaced frames.
    void endFrame(int32_t targetFrameRate);

private:
    Clock now_;
    Sleep sleep_;
    bool started_ = false;
    double lastBegin_ = 0.0;
    double deadline_ = 0.0;  // when the current frame's period ends
    int32_t lastRate_ = 0;   // the rate the schedule was made for
};

// A window's size in SDL's coordinates (mouse positions) and its drawable area in pixels, each at least
// 1x1 (a minimised window reports 0).
struct WindowSizes {
    glm::ivec2 window{1, 1};
    glm::ivec2 pixels{1, 1};
};
WindowSizes windowSizes(SDL_Window* window);

}  // namespace engine
