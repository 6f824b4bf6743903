/*
 * Builds single SDL events by hand, so tests can pass them straight to the event handling without
 * a device or SDL's queue. PointerSeen gathers the pointer fields of an InputState, which lets a
 * test state the expected pointer as one braced value. expectPointer takes that snapshot and hands
 * it to expectSeen, which compares it field by field.
 */
#pragma once
// Synthetic SDL events and what one frame sees of the pointer, for the window input and windowed-loop tests.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "engine/core/Runtime.h"

namespace enginetest {

using engine::InputState;

// ---------------------------------------------------------------------------------------------------
// Synthetic SDL events

inline SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    // Passing SDL_TOUCH_MOUSEID as the device marks a mouse event that SDL made up from a touch.
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
inline SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Finger positions are fractions of the window, 0 to 1, unlike the mouse's whole window units.
inline SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
inline SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
inline SDL_Event windowEvent(Uint8 what, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}
inline SDL_Event quitEvent() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// The pointer as one frame sees it.
struct PointerSeen {
    bool held, pressed, released;
    float x, y;
};
inline PointerSeen seen(const InputState& in) {
    return {in.pointerHeld, in.pointerPressedThisFrame, in.pointerReleasedThisFrame, in.pointerX, in.pointerY};
}

inline void expectSeen(PointerSeen got, PointerSeen want, const std::string& what) {
    // The helper's lines are the same for every caller, so the trace names the case that failed.
    SCOPED_TRACE(what);
    EXPECT_EQ(got.held, want.held);
    EXPECT_EQ(got.pressed, want.pressed);
    EXPECT_EQ(got.released, want.released);
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
}
inline void expectPointer(const InputState& in, PointerSeen want, const std::string& what) {
    expectSeen(seen(in), want, what);
}

}  // namespace enginetest
