#pragma once
// The runner rig: runs forward along the track while the level plays, steers by sideways drag within
// ±swerveRange of the centre line, trails the camera target after it, and eases its speed toward the
// target of its speed mode. Its trigger contacts end the level: the final section's trigger slows it
// and starts the final framing; the first whole final-wall cube it touches is the finish.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
class Collider;
}  // namespace engine

class PlayerMovement : public engine::Component {
public:
    // Speed modes, with their target speeds.
    enum class Mode : int32_t {
        playMode = 0,   // normal run, 3
        voxelMode = 1,  // slow approach to a block structure, 1
        midMode = 2,    // fast pass through the structure, 10; the throwers hold their throws
    };

    static PlayerMovement* GetInstance() { return instance; }
    static void registerType();

    float speed = 0.0f;        // forward, world units per second
    float swerveRange = 0.0f;  // half-width of the steering band around world x = 0
    // Drag gain: a drag across the whole screen moves the rig 2 x swerveRange x swerveSpeed units.
    float swerveSpeed = 0.0f;
    engine::Ref<engine::GameObject> camTarget;  // trails the rig at height 0
    Mode mode = Mode::playMode;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnDestroy() override;

    // Stores the mode and starts its speed ramp. A running ramp is never stopped, so two ramps may run
    // side by side; the one that ends last sets the speed. A value outside the three modes is stored,
    // logged, and starts no ramp.
    void UpdateMode(Mode newMode);

private:
    static PlayerMovement* instance;

    void HandleMovement();
    engine::Routine playIE();
    engine::Routine voxelIE();
    engine::Routine midIE();
    // One speed ramp, one tick per physics step: once `timer` is past 0.7 it sets `target`, resets
    // `timer` and ends; before that it adds `increment` physics steps to `timer` and eases `speed`
    // toward `target` by clamp(timer x 0.3).
    engine::Routine ramp(float& timer, float increment, float target);

    void finalMode();
    void highScoreSet();
    engine::Routine waitWin();

    engine::Ref<engine::GameObject> finalParent;  // the level's object tagged "final": frame of the depth
    std::optional<float> lastPos;                 // pointer x (pixels) at the previous frame of a drag
    float playTime = 0.0f;
    float midTime = 0.0f;
    float voxelTime = 0.0f;
    bool finished_ = false;  // the finish runs once per level
};

namespace engine {
template <>
struct EnumNames<PlayerMovement::Mode> {
    static const std::vector<std::pair<const char*, int32_t>>& names() {
        static const std::vector<std::pair<const char*, int32_t>> n = {
            {"playMode", 0}, {"voxelMode", 1}, {"midMode", 2}};
        return n;
    }
};
}  // namespace engine
