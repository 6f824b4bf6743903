#pragma once
// The primary pointer and the keyboard, as the platform last reported them. The window (or the
// headless input script) writes this state before each frame; game code reads it.
#include <set>

namespace engine {

enum class Key { C, F, Space, Escape, Other };

struct InputState {
    bool pointerHeld = false;
    bool pointerPressedThisFrame = false;
    bool pointerReleasedThisFrame = false;
    float pointerX = 0.0f;  // pixels from the screen's left edge
    float pointerY = 0.0f;  // pixels from the screen's top edge
    std::set<Key> keysPressedThisFrame;
    std::set<Key> keysHeld;

    // Called after a frame: "this frame" flags only last one frame.
    void endFrame() {
        pointerPressedThisFrame = false;
        pointerReleasedThisFrame = false;
        keysPressedThisFrame.clear();
    }
    void pointerDown(float x, float y = 0.0f) {
        pointerHeld = true;
        pointerPressedThisFrame = true;
        pointerX = x;
        pointerY = y;
    }
    void pointerMove(float x, float y = 0.0f) {
        pointerX = x;
        pointerY = y;
    }
    void pointerUp(float x, float y = 0.0f) {
        pointerHeld = false;
        pointerReleasedThisFrame = true;
        pointerX = x;
        pointerY = y;
    }
    void keyDown(Key k) {
        keysPressedThisFrame.insert(k);
        keysHeld.insert(k);
    }
    void keyUp(Key k) { keysHeld.erase(k); }
};

}  // namespace engine
