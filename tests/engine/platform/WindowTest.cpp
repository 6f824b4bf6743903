// The window on SDL's offscreen driver, its input mapping and frame pacing.
#include "engine/platform/Window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/platform/SdlEvents.h"

namespace engine {
namespace {

using namespace enginetest;

// ---------------------------------------------------------------------------------------------------
// Event pump

struct PointerCase {
    const char* name;
    // Mouse events come in window units and the pointer is reported in pixels. With a 270 wide
    // window of 540 pixels, a mouse x of 100 becomes 200.
    glm::ivec2 window, pixels;
    std::vector<SDL_Event> events;
    // The pointer after all events of the case, with no endFrame between them, so a press and a
    // release can both show.
    PointerSeen want;
};

TEST(EventPump, PointerFromMouseAndTouch) {
    const glm::ivec2 w{540, 960};
    const glm::ivec2 hiW{270, 480};  // a high-density screen: two pixels per window unit
    // Touch positions scale with the pixel size alone: 0.5 * 540 = 270 and 0.25 * 960 = 240,
    // whatever the window size. Whichever of mouse or finger pressed first holds the pointer until
    // it lets go, and events from the other are ignored meanwhile.
    const PointerCase cases[] = {
        {"left button down", w, w, {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50)}, {true, true, false, 100, 50}},
        {"drag", w, w, {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), mouseMotion(300, 60)}, {true, true, false, 300, 60}},
        {"press and release in one frame",
         w,
         w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), mouseButton(SDL_MOUSEBUTTONUP, 120, 50)},
         {false, true, true, 120, 50}},
        {"right button is no pointer",
         w,
         w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_RIGHT)},
         {false, false, false, 0, 0}},
        {"release without press", w, w, {mouseButton(SDL_MOUSEBUTTONUP, 100, 50)}, {false, false, false, 0, 0}},
        {"mouse made up from a touch is ignored",
         w,
         w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          mouseMotion(200, 50, SDL_TOUCH_MOUSEID)},
         {false, false, false, 0, 0}},
        {"hover moves the position only", w, w, {mouseMotion(40, 30)}, {false, false, false, 40, 30}},
        {"mouse on a high-density screen in pixels",
         hiW,
         w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50)},
         {true, true, false, 200, 100}},
        {"finger down, normalised to pixels",
         w,
         w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)},
         {true, true, false, 270, 240}},
        {"finger drag",
         w,
         w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), finger(SDL_FINGERMOTION, 7, 0.75f, 0.25f)},
         {true, true, false, 405, 240}},
        {"a second finger neither moves nor releases",
         w,
         w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
          finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f), finger(SDL_FINGERUP, 8, 0.9f, 0.9f)},
         {true, true, false, 270, 480}},
        {"the first finger lets go",
         w,
         w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), finger(SDL_FINGERUP, 7, 1.0f, 0.5f)},
         {false, true, true, 540, 480}},
        {"mouse cannot take or move a finger's pointer",
         w,
         w,
         {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), mouseMotion(10, 10), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10),
          mouseButton(SDL_MOUSEBUTTONUP, 10, 10)},
         {true, true, false, 270, 480}},
        {"a finger cannot take the mouse's pointer",
         w,
         w,
         {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), finger(SDL_FINGERDOWN, 7, 0.9f, 0.9f),
          finger(SDL_FINGERUP, 7, 0.9f, 0.9f)},
         {true, true, false, 100, 50}},
        {"touch on a high-density screen: pixels, not window units",
         hiW,
         w,
         {finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)},
         {true, true, false, 270, 480}},
    };
    for (const PointerCase& c : cases) {
        // A new pump and state for each case, since the pump remembers who holds the pointer and a
        // case may end with it held.
        EventPump pump;
        // Must come before the events, because their positions are converted as they are handled.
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
    // No window size is set here, so the expected positions rest on the pump's starting size: 0.2
    // * 540 = 108 and 0.5 * 960 = 480.
    pump.handle(finger(SDL_FINGERDOWN, 3, 0.2f, 0.5f), in);
    // Ending the frame clears the pressed flag but leaves the pointer held and in place.
    in.endFrame();
    expectPointer(in, {true, false, false, 108, 480}, "held on the next frame");
    pump.handle(finger(SDL_FINGERMOTION, 3, 0.4f, 0.5f), in);
    in.endFrame();
    pump.handle(finger(SDL_FINGERUP, 3, 0.4f, 0.5f), in);
    // The release is accepted two frames after the press because the pump, not the frame's state,
    // remembers finger 3. The x is 0.4 * 540 = 216.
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
    // The A key is dropped altogether: it has no entry in the set of keys.
    EXPECT_EQ(in.keysPressedThisFrame, (std::set<Key>{Key::C, Key::F}));
    in.endFrame();
    pump.handle(key(SDL_KEYDOWN, SDLK_c, /*repeat=*/true), in);  // held down: no new press
    EXPECT_TRUE(in.keysPressedThisFrame.empty());
    // Held keys outlive the end of the frame, while the pressed set starts empty in each one.
    EXPECT_EQ(in.keysHeld, (std::set<Key>{Key::C, Key::F}));
    pump.handle(key(SDL_KEYUP, SDLK_c), in);
    pump.handle(key(SDL_KEYDOWN, SDLK_SPACE), in);
    EXPECT_EQ(in.keysPressedThisFrame, (std::set<Key>{Key::Space}));
    // C has left the held set on its key-up, and F stays because no key-up came for it.
    EXPECT_EQ(in.keysHeld, (std::set<Key>{Key::F, Key::Space}));
    EXPECT_FALSE(pump.quitRequested());

    EXPECT_FALSE(pump.takeResize());
    pump.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 600, 800), in);
    EXPECT_TRUE(pump.takeResize());
    // Asking also clears the flag, so one resize leads to one reaction.
    EXPECT_FALSE(pump.takeResize());  // reported once

    const SDL_Event quits[] = {key(SDL_KEYDOWN, SDLK_ESCAPE), quitEvent(), windowEvent(SDL_WINDOWEVENT_CLOSE)};
    for (const SDL_Event& e : quits) {
        // A fresh pump for each event, so a quit caused by one cannot pass for a quit caused by
        // the next.
        EventPump p;
        InputState i;
        p.handle(e, i);
        EXPECT_TRUE(p.quitRequested()) << "event type " << e.type;
    }
}

TEST(EventPump, ScriptedRunsLeaveThePointerAndKeysAloneButStillQuit) {
    EventPump pump;
    InputState in;
    // With device input off, a script owns the pointer and keys, and real devices must not disturb
    // it.
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), in, /*deviceInput=*/false);
    pump.handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), in, false);
    pump.handle(key(SDL_KEYDOWN, SDLK_SPACE), in, false);
    pump.handle(key(SDL_KEYDOWN, SDLK_ESCAPE), in, false);
    expectPointer(in, {false, false, false, 0, 0}, "untouched");
    EXPECT_TRUE(in.keysPressedThisFrame.empty());
    EXPECT_FALSE(pump.quitRequested());  // Escape is a key, and keys belong to the script
    // Closing the window is no device input, so it still ends a scripted run.
    pump.handle(quitEvent(), in, false);
    EXPECT_TRUE(pump.quitRequested());
}

// ---------------------------------------------------------------------------------------------------
// Frame pacer, on a clock of our own

struct FakeClock {
    // Time in seconds, moved on only by the tests and by the sleep function below.
    double now = 100.0;
    std::vector<double> sleeps;
    FramePacer pacer() {
        // Both functions refer to this clock, so it must outlive the pacer and stay where it is.
        return FramePacer([this] { return now; },
                          [this](double s) {
                              // Sleeping takes exactly the time asked for, so the next beginFrame
                              // sees it as elapsed time and no test really waits.
                              sleeps.push_back(s);
                              now += s;
                          });
    }
};

TEST(EventPump, APressThatTheTakerTakesNeverReachesThePointerNorDoItsDragAndRelease) {
    EventPump pump;
    // Window and pixels have the same size, so mouse positions pass through unchanged and finger
    // fractions are simply multiplied by 100.
    pump.setWindowSize({100, 100}, {100, 100});
    std::vector<glm::vec2> asked, dragged, released;
    // The first function decides about a press by returning true to take it; the other two then
    // get that press's moves and its release.
    pump.setPressTaker({[&](glm::vec2 p) {
                            asked.push_back(p);
                            return p.x < 50.0f;  // a widget over the left half
                        },
                        [&](glm::vec2 p) { dragged.push_back(p); }, [&](glm::vec2 p) { released.push_back(p); }});
    InputState in;
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), in);
    // x = 70 lies outside the widget's half, yet the move still goes to the widget: who gets a
    // drag is settled at the press.
    pump.handle(mouseMotion(70, 20), in);  // the taken press drags the widget
    pump.handle(mouseButton(SDL_MOUSEBUTTONUP, 70, 20), in);
    expectPointer(in, {false, false, false, 0, 0}, "taken: no press, no move, no release");
    EXPECT_EQ(dragged, (std::vector<glm::vec2>{{70.0f, 20.0f}}));
    EXPECT_EQ(released, (std::vector<glm::vec2>{{70.0f, 20.0f}}));
    pump.handle(mouseMotion(60, 30), in);  // let go: the mouse hovers again
    expectPointer(in, {false, false, false, 60, 30}, "hovering after the release");

    // The press lands at 0.2 * 100 = 20, left of 50, so it is taken. Taker positions are in pixels
    // for fingers as well.
    pump.handle(finger(SDL_FINGERDOWN, 3, 0.2f, 0.5f), in);
    pump.handle(finger(SDL_FINGERMOTION, 3, 0.25f, 0.5f), in);
    pump.handle(finger(SDL_FINGERUP, 3, 0.3f, 0.5f), in);
    EXPECT_FALSE(in.pointerPressedThisFrame || in.pointerReleasedThisFrame) << "a finger on the widget too";
    // One drag from the mouse and one from the finger.
    EXPECT_EQ(dragged.size(), 2u);
    // A tolerance, because 0.3f has no exact binary form and the product may be slightly off 30.
    EXPECT_NEAR(released.back().x, 30.0f, 1e-4f);
    EXPECT_NEAR(released.back().y, 50.0f, 1e-4f);

    // 60 is not below 50, so the taker refuses and the press goes on to the pointer as usual.
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 60, 20), in);
    expectPointer(in, {true, true, false, 60, 20}, "beside the widget the press steers");
    pump.handle(finger(SDL_FINGERDOWN, 4, 0.1f, 0.1f), in);  // while the mouse holds the pointer
    // The three are the mouse at 10, the finger at 20 and the mouse at 60. The last finger would
    // land at x = 10, on the widget, but the mouse holds the pointer, so it is not offered.
    ASSERT_EQ(asked.size(), 3u) << "only presses that would take the pointer are asked about";
    EXPECT_EQ(asked[1], glm::vec2(20.0f, 50.0f));
    EXPECT_EQ(dragged.size(), 2u) << "an untaken press drags the game's pointer, not the widget";
}

TEST(FramePacer, HoldsTheTargetRateWithRealDeltas) {
    FakeClock clock;
    FramePacer pacer = clock.pacer();
    EXPECT_DOUBLE_EQ(pacer.beginFrame(60), 1.0 / 60.0);  // no previous frame: one period
    clock.now += 0.005;                                  // the frame's work
    pacer.endFrame(60);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    // 16.67 ms less 5 ms of work leaves about 11.67 ms to sleep.
    EXPECT_NEAR(clock.sleeps[0], 1.0 / 60.0 - 0.005, 1e-9);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(pacer.beginFrame(60), 1.0 / 60.0, 1e-9);
        clock.now += 0.010;
        pacer.endFrame(60);
    }
    // A slow frame is measured as it was and not slept after.
    EXPECT_NEAR(pacer.beginFrame(60), 1.0 / 60.0, 1e-9);
    // 20 ms of work overruns the 16.67 ms period by 3.33 ms.
    clock.now += 0.020;
    const size_t before = clock.sleeps.size();
    pacer.endFrame(60);
    EXPECT_EQ(clock.sleeps.size(), before);
    EXPECT_NEAR(pacer.beginFrame(60), 0.020, 1e-9);
    // The next frame makes up the lost 3.3 ms so that the rate holds on average.
    clock.now += 0.005;
    pacer.endFrame(60);
    // Deadlines follow a schedule and are not counted from each frame's start. Two periods after
    // the slow frame began is 33.33 ms; 20 + 5 = 25 ms are used, so 8.33 ms remain instead of
    // 11.67.
    EXPECT_NEAR(clock.sleeps.back(), 2.0 / 60.0 - 0.025, 1e-9);
}

TEST(FramePacer, UncappedNeverSleepsAndAStallRestartsTheSchedule) {
    FakeClock clock;
    FramePacer pacer = clock.pacer();
    // A rate of -1 means no cap, but the first frame still has no earlier one to measure and
    // reports 1/60 s.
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
    // The frame began when beginFrame(-1) last ran and has used 4 ms, so 33.33 - 4 = 29.33 ms
    // remain.
    EXPECT_NEAR(clock.sleeps[0], 1.0 / 30.0 - 0.004, 1e-9);
    EXPECT_NEAR(pacer.beginFrame(30), 1.0 / 30.0, 1e-9);
    clock.now += 0.004;
    pacer.endFrame(30);
    EXPECT_NEAR(clock.sleeps.back(), 1.0 / 30.0 - 0.004, 1e-9);

    // A one-second stall: the frames after it are paced again, not rushed to catch up.
    pacer.beginFrame(30);
    clock.now += 1.0;
    pacer.endFrame(30);
    // The delta is the full second: the pacer reports stalls as they were and leaves any clamping
    // to its callers.
    EXPECT_NEAR(pacer.beginFrame(30), 1.0, 1e-9);
    clock.now += 0.004;
    pacer.endFrame(30);
    // The normal 29.33 ms again. If the old schedule were kept, it would lie almost a second
    // behind, and the next frames would run without sleeping.
    EXPECT_NEAR(clock.sleeps.back(), 1.0 / 30.0 - 0.004, 1e-9);
}

// ---------------------------------------------------------------------------------------------------
// The window, on SDL's offscreen driver

TEST(Window, OpensOffscreenAtTheSizeAskedOfAtLeastOnePixel) {
    Window::Options options;
    options.offscreen = true;
    // Zero is raised to 1, while the valid height of 40 is kept; each side is treated on its own.
    options.width = 0;
    options.height = 40;
    std::string error;
    const std::unique_ptr<Window> window = Window::open(options, error);
    ASSERT_TRUE(window) << error;
    EXPECT_TRUE(window->offscreen());
    EXPECT_EQ(window->requestedSize(), glm::ivec2(1, 40));
    const WindowSizes sizes = windowSizes(window->sdl());
    EXPECT_EQ(sizes.window, glm::ivec2(1, 40));
    // Only a lower bound is checked, since the number of pixels per window unit is up to the video
    // driver.
    EXPECT_GE(sizes.pixels.x, 1);
    EXPECT_GE(sizes.pixels.y, 1);
}

}  // namespace
}  // namespace engine
