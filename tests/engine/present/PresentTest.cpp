// The windowed loop on SDL's offscreen driver, drawing a scene with its canvases, and the offscreen
// capture of a frame.
#include "engine/present/Present.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/MeshRenderer.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/core/CoreFixture.h"
#include "tests/engine/platform/SdlEvents.h"

namespace engine {
namespace {

using namespace enginetest;

// ---------------------------------------------------------------------------------------------------
// The windowed loop and the capture, on SDL's offscreen driver

// Records what the game sees of the pointer, the keys and the screen each frame.
class InputRecorder : public Component {
public:
    // A copy of one frame's state, taken by value so that later frames cannot change what was
    // recorded.
    struct Seen {
        PointerSeen pointer;
        std::set<Key> keys;
        int32_t width, height;
        float unscaledDelta;
    };
    // One entry for each Update, oldest first. An event pushed while `stop` handles frame n is
    // therefore looked for in frames[n], the entry of frame n + 1.
    std::vector<Seen> frames;
    void Update() override {
        frames.push_back({seen(Runtime::current().input()), Runtime::current().input().keysPressedThisFrame,
                          Screen::width(), Screen::height(), Runtime::current().time().unscaledDeltaTime});
    }
};

class OffscreenWindowTest : public enginetest::CoreFixture {
protected:
    // SDL reads this variable when its video part starts, so it is set before the first test of
    // the suite runs. The last argument, 1, replaces a value already in the environment.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    Camera* camera(glm::vec4 background) {
        GameObject* o = scene().createObject("Main Camera");
        o->setTag("MainCamera");
        auto* cam = o->addComponent<Camera>();
        cam->backgroundColor = background;
        return cam;
    }
    // Each test passes its own name, so that the tests of this suite do not read or remove each
    // other's pictures.
    static std::string tempPng(const std::string& name) {
        return (std::filesystem::temp_directory_path() / ("hookrun_window_test_" + name + ".png")).string();
    }
    // SDL_PushEvent returns 1 on success, 0 when a filter drops the event and a negative number on
    // failure, so comparing with 1 catches both ways of losing it. SDL copies the event, which
    // makes the address of the parameter good enough.
    static bool push(SDL_Event e) { return SDL_PushEvent(&e) == 1; }
    // The 60 x 100 window the input tests press and drag in, run for `frames` frames.
    static WindowOptions smallWindow(int64_t frames) {
        WindowOptions options;
        options.width = 60;
        options.height = 100;
        options.frames = frames;
        return options;
    }
};

TEST_F(OffscreenWindowTest, EventsReachTheGameOnTheNextFrame) {
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    // Ten frames is only an upper bound: the quit event has to end the run after five, and a loop
    // that ignored it would report ten.
    WindowOptions options = smallWindow(10);
    // Collects the result of every push and is checked after the loop, because ASSERT macros need
    // a function returning void and this lambda returns bool.
    bool pushed = true;
    options.stop = [&](int64_t n) {
        // Events put in the queue after frame n are read before frame n + 1.
        if (n == 1) pushed &= push(mouseButton(SDL_MOUSEBUTTONDOWN, 12, 30));
        if (n == 2) pushed &= push(mouseMotion(40, 31));
        if (n == 3) {
            pushed &= push(mouseButton(SDL_MOUSEBUTTONUP, 45, 32));
            pushed &= push(key(SDL_KEYDOWN, SDLK_c));
        }
        // Resizes the window while the loop is running. The change is expected in the fifth frame,
        // f[4], without any event being pushed by hand.
        if (n == 4) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 80, 120);
        if (n == 5) pushed &= push(quitEvent());
        // False lets the loop go on, so that the quit event alone can end this run.
        return false;
    };
    const WindowResult r = runWindowed(runtime, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(pushed) << SDL_GetError();
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(r.frames, 5);
    ASSERT_EQ(rec->frames.size(), 5u);
    const auto& f = rec->frames;
    // The first frame runs before any event is pushed, so it shows an idle pointer and the size
    // asked for in the options.
    EXPECT_FALSE(f[0].pointer.held);
    EXPECT_EQ(f[0].width, 60);
    EXPECT_EQ(f[0].height, 100);
    // The three flags stand for held, pressed and released. Pressed is true only in the frame of
    // the press, and released only in the frame where the button comes up.
    expectSeen(f[1].pointer, {true, true, false, 12, 30}, "pressed");
    expectSeen(f[2].pointer, {true, false, false, 40, 31}, "dragged");
    expectSeen(f[3].pointer, {false, false, true, 45, 32}, "released");
    EXPECT_EQ(f[3].keys, (std::set<Key>{Key::C}));
    // No key-up was pushed, yet the key is gone one frame later: the set holds new presses, not
    // keys that are still down.
    EXPECT_TRUE(f[4].keys.empty());
    EXPECT_EQ(f[4].width, 80);
    EXPECT_EQ(f[4].height, 120);
    for (const auto& s : f) EXPECT_GT(s.unscaledDelta, 0.0f);  // real time between frames
    EXPECT_FALSE(runtime.render);                              // the render phase is handed back
}

TEST_F(OffscreenWindowTest, AStepFunctionDrivesTheFramesAndTheDevicesAreNotRead) {
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    WindowOptions options;
    options.width = 32;
    options.height = 32;
    options.frames = 3;
    int steps = 0;
    // The loop's own argument is ignored and a fixed 0.25 is passed on, so the recorded delta
    // shows that the frames came from this function and not from the clock.
    options.step = [&](double) {
        ++steps;
        runtime.frame(0.25);
    };
    options.stop = [&](int64_t n) {
        // If the loop read the devices, this press would show as held in the second and third
        // frames.
        if (n == 1) push(mouseButton(SDL_MOUSEBUTTONDOWN, 12, 30));
        return false;
    };
    const WindowResult r = runWindowed(runtime, options);
    ASSERT_TRUE(r.ok) << r.error;
    // The run ends by reaching its three frames, which does not count as quitting.
    EXPECT_FALSE(r.quit);
    EXPECT_EQ(r.frames, 3);
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(rec->frames.size(), 3u);
    for (const auto& s : rec->frames) {
        EXPECT_FALSE(s.pointer.held);
        EXPECT_FLOAT_EQ(s.unscaledDelta, 0.25f);
    }
}

// Turns the camera green on the third frame: the capture must show the last frame, not an earlier one.
class GreenOnThirdFrame : public Component {
public:
    // Not owned. It has to be set before the third Update, which dereferences it without a check.
    Camera* cam = nullptr;
    void Update() override {
        if (Runtime::current().time().frameCount == 3) cam->backgroundColor = {0, 1, 0, 1};
    }
};

TEST_F(OffscreenWindowTest, CaptureWritesTheLastFrameAtItsSize) {
    // Red until the third frame, so a red pixel in the file would mean that an earlier frame was
    // written.
    Camera* cam = camera({1, 0, 0, 1});
    scene().createObject("switch")->addComponent<GreenOnThirdFrame>()->cam = cam;
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    const std::string file = tempPng("capture");
    // Clears a picture left by an earlier run, which could otherwise satisfy readPng below.
    // Removing a file that does not exist is not an error.
    std::filesystem::remove(file);
    std::string error;
    ASSERT_TRUE(captureFrames(runtime, 3, 30.0, {48, 64}, file, error)) << error;
    EXPECT_EQ(runtime.time().frameCount, 3u);
    // Three frames of 1/30 s add up to 0.1 s, however long the drawing really took.
    EXPECT_NEAR(runtime.time().realtime, 0.1, 1e-9);  // fixed delta of 1/30 s
    ASSERT_EQ(rec->frames.size(), 3u);
    // The game must see the capture's size from its first frame on, not just when the last one is
    // drawn.
    EXPECT_EQ(rec->frames[0].width, 48);
    EXPECT_EQ(rec->frames[0].height, 64);
    EXPECT_FALSE(runtime.render);

    Image img;
    ASSERT_TRUE(readPng(file, img, error)) << error;
    EXPECT_EQ(img.width, 48);
    EXPECT_EQ(img.height, 64);
    // Two opposite corners and the centre. In a 48 x 64 picture (47, 63) is the last pixel, so a
    // picture filled only in part would show up here.
    for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(47, 63), glm::ivec2(24, 32)}) {
        const uint8_t* px = img.pixel(p.x, p.y);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[1], 255);
        EXPECT_EQ(px[2], 0);
    }
    std::filesystem::remove(file);
}

TEST_F(OffscreenWindowTest, CaptureStopsEarlyAndStillWritesAFrame) {
    camera({0, 0, 1, 1});
    const std::string file = tempPng("early");
    std::string error;
    int stepped = 0;
    CaptureOptions options;
    // With a step function set, the capture calls it in place of its own frame, so the function
    // has to advance the runtime itself.
    options.step = [&] {
        ++stepped;
        runtime.frame(1.0 / 60.0);
    };
    // Ends the run long before the 100 frames asked for. The file still needs a drawn frame, so
    // one more step follows the fourth.
    options.stop = [&](int64_t n) { return n == 4; };
    ASSERT_TRUE(captureFrames(runtime, 100, 60.0, {16, 16}, file, error, options)) << error;
    EXPECT_EQ(stepped, 5);  // four, then the drawn one
    Image img;
    ASSERT_TRUE(readPng(file, img, error)) << error;
    EXPECT_EQ(img.pixel(8, 8)[2], 255);
    std::filesystem::remove(file);
}

TEST_F(OffscreenWindowTest, CaptureRefusesWhatItCannotDo) {
    struct Case {
        double fps;
        glm::ivec2 size;
        std::string path, messagePart;
    };
    const std::string ok = tempPng("refused");
    // Each row breaks one thing: a rate of zero or below, an empty width, or a folder that does
    // not exist. The error must name that cause.
    const Case cases[] = {
        {0.0, {16, 16}, ok, "frame rate"},
        {-30.0, {16, 16}, ok, "frame rate"},
        {60.0, {0, 16}, ok, "size"},
        {60.0, {16, 16}, "/nonexistent-dir/x.png", "/nonexistent-dir/x.png"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(captureFrames(runtime, 1, c.fps, c.size, c.path, error)) << c.path;
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
    }
    // The first three rows all point at this path, so its absence shows that a refused capture
    // leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(ok));
}

TEST_F(OffscreenWindowTest, TheLiveVirtualCameraIsWhatTheFrameShows) {
    // The scene's camera looks along +z at nothing; a white box stands behind it.
    camera({0, 0, 0, 1});
    GameObject* box = scene().createObject("box");
    // The camera was left at the origin facing +z, so a box at z = -5 is behind it and the first
    // capture stays black.
    box->setPosition({0.0f, 0.0f, -5.0f});
    auto* r = box->addComponent<MeshRenderer>();
    r->mesh = builtInMesh("Box");
    r->setSharedMaterial(makeMaterial("White", {1, 1, 1, 1}));
    // Draws one more frame of the same runtime and returns the red value of the middle pixel. It
    // uses EXPECT because the lambda returns a value, and gives 0 if the picture could not be
    // read.
    const auto centre = [&] {
        const std::string file = tempPng("vcam");
        std::string error;
        EXPECT_TRUE(captureFrames(runtime, 1, 60.0, {32, 32}, file, error)) << error;
        Image img;
        EXPECT_TRUE(readPng(file, img, error)) << error;
        std::filesystem::remove(file);
        return img.empty() ? 0 : static_cast<int>(img.pixel(16, 16)[0]);
    };
    EXPECT_EQ(centre(), 0);

    // A virtual camera elsewhere, turned round: the frame is drawn from it.
    GameObject* rig = scene().createObject("vcam");
    // Half a turn about the y axis swaps +z for -z, which brings the box into view.
    rig->setEulerAngles({0.0f, 180.0f, 0.0f});
    rig->addComponent<VirtualCamera>();
    // Only a lower bound is checked, so the shading of the white box can vary without failing the
    // test.
    EXPECT_GT(centre(), 60);
}

TEST_F(OffscreenWindowTest, APressOnAScreenButtonClicksItBeforeTheNextFrameAndTheGameSeesNoPress) {
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    GameObject* ui = scene().createObject("UI");
    auto* scaler = ui->addComponent<ui::CanvasScaler>();
    // The same as the window's size, so one canvas unit is one pixel and the numbers below can be
    // compared with mouse positions.
    scaler->referenceResolution = {60.0f, 100.0f};
    GameObject* start = scene().createObject("Start", ui);
    auto* rect = start->addComponent<ui::RectTransform>();
    // The offset counts from the middle: 30 - 15 = 15, and a width of 30 then covers x from 0 to
    // 30. A press at 12 hits the button and one at 45 misses it.
    rect->anchoredPosition = {-15.0f, 0.0f};  // the left half of the 60 x 100 window
    rect->sizeDelta = {30.0f, 100.0f};
    auto* button = start->addComponent<ui::Button>();
    std::vector<size_t> clickedBefore;  // frames the recorder had seen at each click
    button->addListener([&] { clickedBefore.push_back(rec->frames.size()); });
    WindowOptions options = smallWindow(4);
    bool pushed = true;
    options.stop = [&](int64_t n) {
        if (n == 1) {
            // Press and release arrive in the same gap between two frames, so the click has to
            // come from the events themselves and not from comparing the pointer frame by frame.
            pushed &= push(mouseButton(SDL_MOUSEBUTTONDOWN, 12, 30));
            pushed &= push(mouseButton(SDL_MOUSEBUTTONUP, 12, 30));
        }
        if (n == 2) pushed &= push(mouseButton(SDL_MOUSEBUTTONDOWN, 45, 30));
        return false;
    };
    const WindowResult r = runWindowed(runtime, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(pushed) << SDL_GetError();
    ASSERT_EQ(rec->frames.size(), 4u);
    // A size of 1 means the click ran when only the first frame had been recorded, before the
    // second Update.
    EXPECT_EQ(clickedBefore, (std::vector<size_t>{1})) << "clicked once, between the first and second frame";
    expectSeen(rec->frames[1].pointer, {false, false, false, 0, 0}, "the button took the press and release");
    expectSeen(rec->frames[2].pointer, {true, true, false, 45, 30}, "beside the button the press steers");
}

// The window's mouse drags a slider as an input script's pointer does: press, drag, release, each
// value set just before the next frame, and none of it reaching the game's pointer.
TEST_F(OffscreenWindowTest, AMouseDragMovesASliderAndTheGameSeesNoPress) {
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    GameObject* ui = scene().createObject("UI");
    ui->addComponent<ui::CanvasScaler>()->referenceResolution = {60.0f, 100.0f};
    GameObject* bar = scene().createObject("Volume", ui);
    auto* rect = bar->addComponent<ui::RectTransform>();
    rect->sizeDelta = {40.0f, 10.0f};  // pixels 10..50 across, 45..55 down
    auto* slider = bar->addComponent<ui::Slider>();
    // Every value the slider reports, in order, so that a missing or repeated report fails the
    // size check below.
    std::vector<float> values;
    slider->addListener([&](float v) { values.push_back(v); });
    WindowOptions options = smallWindow(4);
    bool pushed = true;
    options.stop = [&](int64_t n) {
        if (n == 1) {
            // The bar starts at x = 10 and is 40 wide: 40 gives (40 - 10) / 40 = 0.75, and 20
            // gives 0.25.
            pushed &= push(mouseButton(SDL_MOUSEBUTTONDOWN, 40, 50));  // three quarters along
            pushed &= push(mouseMotion(20, 80));                       // a quarter, below the bar
        }
        // The release moves the slider as well: (30 - 10) / 40 = 0.5. Its y of 80 lies outside the
        // bar, so the drag must hold on to the slider after leaving it.
        if (n == 2) pushed &= push(mouseButton(SDL_MOUSEBUTTONUP, 30, 80));
        return false;
    };
    const WindowResult r = runWindowed(runtime, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(pushed) << SDL_GetError();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.75f);
    EXPECT_FLOAT_EQ(values[1], 0.25f);
    EXPECT_FLOAT_EQ(values[2], 0.5f);
    // Starts at 1 because frame 0 ran before the mouse did anything.
    for (size_t i = 1; i < rec->frames.size(); ++i)
        EXPECT_FALSE(rec->frames[i].pointer.held || rec->frames[i].pointer.pressed) << "frame " << i;
}

}  // namespace
}  // namespace engine
