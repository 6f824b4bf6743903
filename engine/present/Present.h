#pragma once
// Presenting the game: drawing a scene and its screen canvases into the window or an offscreen capture,
// and the windowed frame loop. Sits above render, ui and rig; the window, its input and the frame pacing
// come from engine/platform, the GL context on the window from engine/render.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Runtime.h"

namespace engine {

class Renderer;
class RenderTarget;
class Scene;

// Draws the scene's view into `target`: the scene's camera (see collectScene), or, when the scene has
// a virtual camera rig with a live camera, from that camera's pose and lens (the background colour
// still comes from the scene's camera).
void drawScene(const Scene& scene, Renderer& renderer, RenderTarget& target);

struct WindowOptions {
    std::string title = "hookrun";
    int32_t width = 540;  // window size; the screen size follows the window when it is resized
    int32_t height = 960;
    bool resizable = true;
    bool vsync = true;
    // Stop after this many frames; none: until the window is closed (or Escape).
    std::optional<int64_t> frames;
    // Advances the game by one frame instead of runtime.frame(realDelta), e.g. a script at a fixed
    // delta; it is given the real delta. With it set the mouse, touch and keys are not read.
    std::function<void(double realDelta)> step;
    // Asked after each presented frame with the number of frames run; true ends the loop.
    std::function<bool(int64_t framesRun)> stop;
};

struct WindowResult {
    bool ok = false;     // false: no window could be opened (`error` says why)
    int64_t frames = 0;  // frames run
    bool quit = false;   // ended by the window's close button or Escape
    std::string error;
};

// Opens the window and runs the game in it: each frame pumps the events into runtime.input(), runs
// runtime.frame with the real delta, draws the scene (drawScene) and over it the screen canvases in
// the render phase, presents and paces to the target frame rate. A press on a screen widget is taken by
// it (ui::ScreenPointer: a button is clicked, a slider follows the drag, just before the next frame)
// instead of reaching the input (with options.step set no device is read; a script's driver offers its
// own pointer actions to the widgets the same way). runtime.screenWidth/screenHeight follow the window. Returns when
// the window is closed, Escape is pressed or the options end the run; runtime.render is restored.
WindowResult runWindowed(Runtime& runtime, const WindowOptions& options = {});

struct CaptureOptions {
    // Advances the game by one frame instead of runtime.frame(1/fps), e.g. a script.
    std::function<void()> step;
    // Asked before each frame but the last with the number of frames run; true skips to the last.
    std::function<bool(int64_t framesRun)> stop;
};

// Runs `frames` frames (at least one) headless at a fixed real delta of 1/fps seconds and writes the
// last one (the scene and its screen canvases), drawn offscreen at `size` pixels (SDL's offscreen video driver over EGL, no display
// needed), as a PNG to `pngPath`. The screen size is `size` for the whole run. False with `error` when
// no offscreen context opens, the frame cannot be read or the file cannot be written.
[[nodiscard]] bool captureFrames(Runtime& runtime, int64_t frames, double fps, glm::ivec2 size,
                                 const std::string& pngPath, std::string& error, const CaptureOptions& options = {});

}  // namespace engine
