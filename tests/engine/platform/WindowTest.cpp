// The window's input mapping, frame pacing, the windowed loop on SDL's offscreen driver, and the
// offscreen capture of a frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/core/CoreFixture.h"

#if HOOKRUN_HAS_VIRTUAL_CAMERA
#include "engine/rig/VirtualCamera.h"
#endif
#if HOOKRUN_HAS_UI
#include "engine/ui/Widgets.h"
#endif

namespace engine {
namespace {

// ---------------------------------------------------------------------------------------------------
// Synthetic SDL events

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
SDL_Event windowEvent(Uint8 what, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}
SDL_Event quitEvent() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// The pointer as one frame sees it.
struct PointerSeen {
    bool held, pressed, released;
    float x, y;
};
PointerSeen seen(const InputState& in) {
    return {in.pointerHeld, in.pointerPressedThisFrame, in.pointerReleasedThisFrame, in.pointerX, in.pointerY};
}

void expectSeen(PointerSeen got, PointerSeen want, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.held, want.held);
    EXPECT_EQ(got.pressed, want.pressed);
    EXPECT_EQ(got.released, want.released);
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
}
void expectPointer(const InputState& in, PointerSeen want, const std::string& what) { expectSeen(seen(in), want, what); }

// ---------------------------------------------------------------------------------------------------
// Event pump

struct PointerCase {
    const char* name;
    glm::ivec2 window, pixels;
    std::vector<SDL_Event> events;
    PointerSeen want;
};

TEST(EventPump, PointerFromMouseAndTouch) {
    const glm::ivec2 w{540, 960};
    const glm::ivec2 hiW{270, 480};  // a high-density screen: two pixels per window unit
    const PointerCase cases[] = {
        {"left button down", w, w, {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50)}, {true, true, false, 100, 50}},
        {"drag", w, w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), mouseMotion(300, 60)},
         {true, true, false, 300, 60}},
        {"press and release in one frame", w, w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), mouseButton(SDL_MOUSEBUTTONUP, 120, 50)},
         {false, true, true, 120, 50}},
        {"right button is no pointer", w, w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_RIGHT)},
         {false, false, false, 0, 0}},
        {"release without press", w, w, {mouseButton(SDL_MOUSEBUTTONUP, 100, 50)}, {false, false, false, 0, 0}},
        {"mouse made up from a touch is ignored", w, w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          mouseMotion(200, 50, SDL_TOUCH_MOUSEID)},
         {false, false, false, 0, 0}},
        {"hover moves the position only", w, w, {mouseMotion(40, 30)}, {false, false, false, 40, 30}},
        {"mouse on a high-density screen in pixels", hiW, w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50)},
         {true, true, false, 200, 100}},
        {"finger down, normalised to pixels", w, w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)},
         {true, true, false, 270, 240}},
        {"finger drag", w, w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), finger(SDL_FINGERMOTION, 7, 0.75f, 0.25f)},
         {true, true, false, 405, 240}},
        {"a second finger neither moves nor releases", w, w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
          finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f), finger(SDL_FINGERUP, 8, 0.9f, 0.9f)},
         {true, true, false, 270, 480}},
        {"the first finger lets go", w, w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), finger(SDL_FINGERUP, 7, 1.0f, 0.5f)},
         {false, true, true, 540, 480}},
        {"mouse cannot take or move a finger's pointer", w, w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), mouseMotion(10, 10), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10),
          mouseButton(SDL_MOUSEBUTTONUP, 10, 10)},
         {true, true, false, 270, 480}},
        {"a finger cannot take the mouse's pointer", w, w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), finger(SDL_FINGERDOWN, 7, 0.9f, 0.9f),
          finger(SDL_FINGERUP, 7, 0.9f, 0.9f)},
         {true, true, false, 100, 50}},
        {"touch on a high-density screen: pixels, not window units", hiW, w,
         {finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)},
         {true, true, false, 270, 480}},
    };
    for (const PointerCase& c : cases) {
        EventPump pump;
        pump.setWindowSize(c.window, c.pixels);
        InputState in;
        for (const SDL_Event& e : c.events) pump.handle(e, in);
        expectPointer(in, c.want, c.name);
        EXPECT_FALSE(pump.quitRequested()) << c.name;
    }
}

TEST(EventPump, PressAndReleaseLastOneFrameAndTheHolderStaysAcrossFrames) {
    EventPump pump;
    InputState in;
    pump.handle(finger(SDL_FINGERDOWN, 3, 0.2f, 0.5f), in);
    in.endFrame();
    expectPointer(in, {true, false, false, 108, 480}, "held on the next frame");
    pump.handle(finger(SDL_FINGERMOTION, 3, 0.4f, 0.5f), in);
    in.endFrame();
    pump.handle(finger(SDL_FINGERUP, 3, 0.4f, 0.5f), in);
    expectPointer(in, {false, false, true, 216, 480}, "released");
    in.endFrame();
    // Once the finger is gone the mouse may take the pointer.
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 6), in);
    expectPointer(in, {true, true, false, 5, 6}, "mouse after the finger");
}

TEST(EventPump, DeveloperKeysQuitAndResize) {
    EventPump pump;
    InputState in;
    pump.handle(key(SDL_KEYDOWN, SDLK_c), in);
    pump.handle(key(SDL_KEYDOWN, SDLK_f), in);
    pump.handle(key(SDL_KEYDOWN, SDLK_a), in);  // no developer key
    EXPECT_EQ(in.keysPressedThisFrame, (std::set<Key>{Key::C, Key::F}));
    in.endFrame();
    pump.handle(key(SDL_KEYDOWN, SDLK_c, /*repeat=*/true), in);  // held down: no new press
    EXPECT_TRUE(in.keysPressedThisFrame.empty());
    EXPECT_EQ(in.keysHeld, (std::set<Key>{Key::C, Key::F}));
    pump.handle(key(SDL_KEYUP, SDLK_c), in);
    pump.handle(key(SDL_KEYDOWN, SDLK_SPACE), in);
    EXPECT_EQ(in.keysPressedThisFrame, (std::set<Key>{Key::Space}));
    EXPECT_EQ(in.keysHeld, (std::set<Key>{Key::F, Key::Space}));
    EXPECT_FALSE(pump.quitRequested());

    EXPECT_FALSE(pump.takeResize());
    pump.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 600, 800), in);
    EXPECT_TRUE(pump.takeResize());
    EXPECT_FALSE(pump.takeResize());  // reported once

    const SDL_Event quits[] = {key(SDL_KEYDOWN, SDLK_ESCAPE), quitEvent(), windowEvent(SDL_WINDOWEVENT_CLOSE)};
    for (const SDL_Event& e : quits) {
        EventPump p;
        InputState i;
        p.handle(e, i);
        EXPECT_TRUE(p.quitRequested()) << "event type " << e.type;
    }
}

TEST(EventPump, ScriptedRunsLeaveThePointerAndKeysAloneButStillQuit) {
    EventPump pump;
    InputState in;
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), in, /*deviceInput=*/false);
    pump.handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), in, false);
    pump.handle(key(SDL_KEYDOWN, SDLK_SPACE), in, false);
    pump.handle(key(SDL_KEYDOWN, SDLK_ESCAPE), in, false);
    expectPointer(in, {false, false, false, 0, 0}, "untouched");
    EXPECT_TRUE(in.keysPressedThisFrame.empty());
    EXPECT_FALSE(pump.quitRequested());  // Escape is a key, and keys belong to the script
    pump.handle(quitEvent(), in, false);
    EXPECT_TRUE(pump.quitRequested());
}

// ---------------------------------------------------------------------------------------------------
// Frame pacer, on a clock of our own

struct FakeClock {
    double now = 100.0;
    std::vector<double> sleeps;
    FramePacer pacer() {
        return FramePacer([this] { return now; },
                          [this](double s) {
                              sleeps.push_back(s);
                              now += s;
                          });
    }
};

TEST(EventPump, APressThatTheTakerTakesNeverReachesThePointerNorDoItsDragAndRelease) {
    EventPump pump;
    pump.setWindowSize({100, 100}, {100, 100});
    std::vector<glm::vec2> asked, dragged, released;
    pump.setPressTaker({[&](glm::vec2 p) {
                            asked.push_back(p);
                            return p.x < 50.0f;  // a widget over the left half
                        },
                        [&](glm::vec2 p) { dragged.push_back(p); },
                        [&](glm::vec2 p) { released.push_back(p); }});
    InputState in;
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), in);
    pump.handle(mouseMotion(70, 20), in);  // the taken press drags the widget
    pump.handle(mouseButton(SDL_MOUSEBUTTONUP, 70, 20), in);
    expectPointer(in, {false, false, false, 0, 0}, "taken: no press, no move, no release");
    EXPECT_EQ(dragged, (std::vector<glm::vec2>{{70.0f, 20.0f}}));
    EXPECT_EQ(released, (std::vector<glm::vec2>{{70.0f, 20.0f}}));
    pump.handle(mouseMotion(60, 30), in);  // let go: the mouse hovers again
    expectPointer(in, {false, false, false, 60, 30}, "hovering after the release");

    pump.handle(finger(SDL_FINGERDOWN, 3, 0.2f, 0.5f), in);
    pump.handle(finger(SDL_FINGERMOTION, 3, 0.25f, 0.5f), in);
    pump.handle(finger(SDL_FINGERUP, 3, 0.3f, 0.5f), in);
    EXPECT_FALSE(in.pointerPressedThisFrame || in.pointerReleasedThisFrame) << "a finger on the widget too";
    EXPECT_EQ(dragged.size(), 2u);
    EXPECT_NEAR(released.back().x, 30.0f, 1e-4f);
    EXPECT_NEAR(released.back().y, 50.0f, 1e-4f);

    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 60, 20), in);
    expectPointer(in, {true, true, false, 60, 20}, "beside the widget the press steers");
    pump.handle(finger(SDL_FINGERDOWN, 4, 0.1f, 0.1f), in);  // while the mouse holds the pointer
    ASSERT_EQ(asked.size(), 3u) << "only presses that would take the pointer are asked about";
    EXPECT_EQ(asked[1], glm::vec2(20.0f, 50.0f));
    EXPECT_EQ(dragged.size(), 2u) << "an untaken press drags the game's pointer, not the widget";
}

TEST(FramePacer, HoldsTheTargetRateWithRealDeltas) {
    FakeClock clock;
    FramePacer pacer = clock.pacer();
    EXPECT_DOUBLE_EQ(pacer.beginFrame(60), 1.0 / 60.0);  // no previous frame: one period
    clock.now += 0.005;                                    // the frame's work
    pacer.endFrame(60);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_NEAR(clock.sleeps[0], 1.0 / 60.0 - 0.005, 1e-9);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(pacer.beginFrame(60), 1.0 / 60.0, 1e-9);
        clock.now += 0.010;
        pacer.endFrame(60);
    }
    // A slow frame is measured as it was and not slept after.
    EXPECT_NEAR(pacer.beginFrame(60), 1.0 / 60.0, 1e-9);
    clock.now += 0.020;
    const size_t before = clock.sleeps.size();
    pacer.endFrame(60);
    EXPECT_EQ(clock.sleeps.size(), before);
    EXPECT_NEAR(pacer.beginFrame(60), 0.020, 1e-9);
    // The next frame makes up the lost 3.3 ms so that the rate holds on average.
    clock.now += 0.005;
    pacer.endFrame(60);
    EXPECT_NEAR(clock.sleeps.back(), 2.0 / 60.0 - 0.025, 1e-9);
}

TEST(FramePacer, UncappedNeverSleepsAndAStallRestartsTheSchedule) {
    FakeClock clock;
    FramePacer pacer = clock.pacer();
    EXPECT_DOUBLE_EQ(pacer.beginFrame(-1), 1.0 / 60.0);
    for (int i = 0; i < 3; ++i) {
        clock.now += 0.003;
        pacer.endFrame(-1);
        EXPECT_NEAR(pacer.beginFrame(-1), 0.003, 1e-9);
    }
    EXPECT_TRUE(clock.sleeps.empty());

    // The game sets 30 frames per second long after start: that very frame is paced from its own
    // beginning, not from a schedule made at start.
    clock.now += 0.004;
    pacer.endFrame(30);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_NEAR(clock.sleeps[0], 1.0 / 30.0 - 0.004, 1e-9);
    EXPECT_NEAR(pacer.beginFrame(30), 1.0 / 30.0, 1e-9);
    clock.now += 0.004;
    pacer.endFrame(30);
    EXPECT_NEAR(clock.sleeps.back(), 1.0 / 30.0 - 0.004, 1e-9);

    // A one-second stall: the frames after it are paced again, not rushed to catch up.
    pacer.beginFrame(30);
    clock.now += 1.0;
    pacer.endFrame(30);
    EXPECT_NEAR(pacer.beginFrame(30), 1.0, 1e-9);
    clock.now += 0.004;
    pacer.endFrame(30);
    EXPECT_NEAR(clock.sleeps.back(), 1.0 / 30.0 - 0.004, 1e-9);
}

// ---------------------------------------------------------------------------------------------------
// The windowed loop and the capture, on SDL's offscreen driver

// Records what the game sees of the pointer, the keys and the screen each frame.
class InputRecorder : public Component {
public:
    struct Seen {
        PointerSeen pointer;
        std::set<Key> keys;
        int32_t width, height;
        float unscaledDelta;
    };
    std::vector<Seen> frames;
    void Update() override {
        frames.push_back({seen(Runtime::current().input()), Runtime::current().input().keysPressedThisFrame,
                          Screen::width(), Screen::height(), Runtime::current().time().unscaledDeltaTime});
    }
};

class OffscreenWindowTest : public enginetest::CoreFixture {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    Camera* camera(glm::vec4 background) {
        GameObject* o = scene().createObject("Main Camera");
        o->setTag("MainCamera");
        auto* cam = o->addComponent<Camera>();
        cam->backgroundColor = background;
        return cam;
    }
    static std::string tempPng(const std::string& name) {
        return (std::filesystem::temp_directory_path() / ("hookrun_window_test_" + name + ".png")).string();
    }
    static bool push(SDL_Event e) { return SDL_PushEvent(&e) == 1; }
};

TEST_F(OffscreenWindowTest, EventsReachTheGameOnTheNextFrame) {
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    WindowOptions options;
    options.width = 60;
    options.height = 100;
    options.frames = 10;
    bool pushed = true;
    options.stop = [&](int64_t n) {
        // Events put in the queue after frame n are read before frame n + 1.
        if (n == 1) pushed &= push(mouseButton(SDL_MOUSEBUTTONDOWN, 12, 30));
        if (n == 2) pushed &= push(mouseMotion(40, 31));
        if (n == 3) {
            pushed &= push(mouseButton(SDL_MOUSEBUTTONUP, 45, 32));
            pushed &= push(key(SDL_KEYDOWN, SDLK_c));
        }
        if (n == 4) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 80, 120);
        if (n == 5) pushed &= push(quitEvent());
        return false;
    };
    const WindowResult r = runWindowed(runtime, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(pushed) << SDL_GetError();
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(r.frames, 5);
    ASSERT_EQ(rec->frames.size(), 5u);
    const auto& f = rec->frames;
    EXPECT_FALSE(f[0].pointer.held);
    EXPECT_EQ(f[0].width, 60);
    EXPECT_EQ(f[0].height, 100);
    expectSeen(f[1].pointer, {true, true, false, 12, 30}, "pressed");
    expectSeen(f[2].pointer, {true, false, false, 40, 31}, "dragged");
    expectSeen(f[3].pointer, {false, false, true, 45, 32}, "released");
    EXPECT_EQ(f[3].keys, (std::set<Key>{Key::C}));
    EXPECT_TRUE(f[4].keys.empty());
    EXPECT_EQ(f[4].width, 80);
    EXPECT_EQ(f[4].height, 120);
    for (const auto& s : f) EXPECT_GT(s.unscaledDelta, 0.0f);  // real time between frames
    EXPECT_FALSE(runtime.render);  // the render phase is handed back
}

TEST_F(OffscreenWindowTest, AStepFunctionDrivesTheFramesAndTheDevicesAreNotRead) {
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    WindowOptions options;
    options.width = 32;
    options.height = 32;
    options.frames = 3;
    int steps = 0;
    options.step = [&](double) {
        ++steps;
        runtime.frame(0.25);
    };
    options.stop = [&](int64_t n) {
        if (n == 1) push(mouseButton(SDL_MOUSEBUTTONDOWN, 12, 30));
        return false;
    };
    const WindowResult r = runWindowed(runtime, options);
    ASSERT_TRUE(r.ok) << r.error;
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
    Camera* cam = nullptr;
    void Update() override {
        if (Runtime::current().time().frameCount == 3) cam->backgroundColor = {0, 1, 0, 1};
    }
};

TEST_F(OffscreenWindowTest, CaptureWritesTheLastFrameAtItsSize) {
    Camera* cam = camera({1, 0, 0, 1});
    scene().createObject("switch")->addComponent<GreenOnThirdFrame>()->cam = cam;
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    const std::string file = tempPng("capture");
    std::filesystem::remove(file);
    std::string error;
    ASSERT_TRUE(captureFrames(runtime, 3, 30.0, {48, 64}, file, error)) << error;
    EXPECT_EQ(runtime.time().frameCount, 3u);
    EXPECT_NEAR(runtime.time().realtime, 0.1, 1e-9);  // fixed delta of 1/30 s
    ASSERT_EQ(rec->frames.size(), 3u);
    EXPECT_EQ(rec->frames[0].width, 48);
    EXPECT_EQ(rec->frames[0].height, 64);
    EXPECT_FALSE(runtime.render);

    Image img;
    ASSERT_TRUE(readPng(file, img, error)) << error;
    EXPECT_EQ(img.width, 48);
    EXPECT_EQ(img.height, 64);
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
    options.step = [&] {
        ++stepped;
        runtime.frame(1.0 / 60.0);
    };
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
    EXPECT_FALSE(std::filesystem::exists(ok));
}

#if HOOKRUN_HAS_VIRTUAL_CAMERA
TEST_F(OffscreenWindowTest, TheLiveVirtualCameraIsWhatTheFrameShows) {
    // The scene's camera looks along +z at nothing; a white box stands behind it.
    camera({0, 0, 0, 1});
    GameObject* box = scene().createObject("box");
    box->setPosition({0.0f, 0.0f, -5.0f});
    auto* r = box->addComponent<MeshRenderer>();
    r->mesh = builtInMesh("Box");
    r->setSharedMaterial(makeMaterial("White", {1, 1, 1, 1}));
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
    rig->setEulerAngles({0.0f, 180.0f, 0.0f});
    rig->addComponent<VirtualCamera>();
    EXPECT_GT(centre(), 60);
}
#endif

#if HOOKRUN_HAS_UI
TEST_F(OffscreenWindowTest, APressOnAScreenButtonClicksItBeforeTheNextFrameAndTheGameSeesNoPress) {
    auto* rec = scene().createObject("recorder")->addComponent<InputRecorder>();
    GameObject* ui = scene().createObject("UI");
    auto* scaler = ui->addComponent<ui::CanvasScaler>();
    scaler->referenceResolution = {60.0f, 100.0f};
    GameObject* start = scene().createObject("Start", ui);
    auto* rect = start->addComponent<ui::RectTransform>();
    rect->anchoredPosition = {-15.0f, 0.0f};  // the left half of the 60 x 100 window
    rect->sizeDelta = {30.0f, 100.0f};
    auto* button = start->addComponent<ui::Button>();
    std::vector<size_t> clickedBefore;  // frames the recorder had seen at each click
    button->addListener([&] { clickedBefore.push_back(rec->frames.size()); });
    WindowOptions options;
    options.width = 60;
    options.height = 100;
    options.frames = 4;
    bool pushed = true;
    options.stop = [&](int64_t n) {
        if (n == 1) {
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
    std::vector<float> values;
    slider->addListener([&](float v) { values.push_back(v); });
    WindowOptions options;
    options.width = 60;
    options.height = 100;
    options.frames = 4;
    bool pushed = true;
    options.stop = [&](int64_t n) {
        if (n == 1) {
            pushed &= push(mouseButton(SDL_MOUSEBUTTONDOWN, 40, 50));  // three quarters along
            pushed &= push(mouseMotion(20, 80));                       // a quarter, below the bar
        }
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
    for (size_t i = 1; i < rec->frames.size(); ++i)
        EXPECT_FALSE(rec->frames[i].pointer.held || rec->frames[i].pointer.pressed) << "frame " << i;
}
#endif

}  // namespace
}  // namespace engine
