#pragma once
// Drawing the game: a window that a person plays in, or one offscreen frame written as a PNG.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/core/Runtime.h"

namespace app {

class HeadlessDriver;

struct WindowRun {
    int32_t width = 540;  // the game's resolution; the window letterboxes it when resized
    int32_t height = 960;
    std::optional<int64_t> frames;  // stop after this many; none: until the window is closed
    // Steps the frames at a fixed delta (input script or autoplay) and paces them to its fps; null:
    // real frame times and the mouse and keyboard as the pointer and the developer keys.
    HeadlessDriver* scripted = nullptr;
    std::function<bool(int64_t framesRun)> stop;  // asked after each frame
};

// True when a display server is there to open a window on.
bool displayAvailable();

// A window with its GL context, renderer and frame buffer.
class Window {
public:
    struct Gpu;  // the GL objects, shared with offscreen capture
    // Null with `error` when no window can be opened (no display server, no GL ES 3.0).
    static std::unique_ptr<Window> open(int32_t width, int32_t height, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Plays until the window is closed or the run ends; returns the frames played.
    int64_t play(engine::Runtime& runtime, const WindowRun& run);

private:
    explicit Window(std::unique_ptr<Gpu> gpu);
    std::unique_ptr<Gpu> gpu_;
};

// Runs `frames` frames (at least one) with `driver`, draws the last one offscreen at width x height and
// writes it to `file` as a PNG. False with `error` when it cannot.
bool runScreenshot(engine::Runtime& runtime, HeadlessDriver& driver, int64_t frames, const std::function<bool()>& stop,
                   int32_t width, int32_t height, const std::string& file, std::string& error);

}  // namespace app
