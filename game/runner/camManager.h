#pragma once
// Framing of the level's follow camera: eases the virtual camera's follow offset and aim offset to the
// play framing after the level loads, to the final framing in the final section, and to the higher
// voxel framing on call. Each pass advances once per rendered frame, at the end of the frame.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/rig/VirtualCamera.h"

class camManager : public engine::Component {
public:
    static camManager* GetInstance() { return instance; }
    static void registerType();

    // The follow camera whose offsets the passes ease. Level data.
    engine::Ref<engine::VirtualCamera> Vcam;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void PlayMode();
    void VoxelMode();
    // The final section began.
    void finalMode();

    // A framing: where the camera stands and what it aims at, relative to its targets (world units).
    struct Framing {
        engine::Vec3 followOffset;
        engine::Vec3 aimOffset;
    };
    static constexpr Framing kPlay{{0.0f, 4.3f, -4.0f}, {0.0f, 1.5f, 0.0f}};
    static constexpr Framing kVoxel{{0.0f, 6.0f, -4.0f}, {0.0f, 1.75f, 0.0f}};
    static constexpr Framing kFinal{{0.0f, 3.8f, -4.0f}, {0.0f, 1.75f, 0.0f}};

private:
    static camManager* instance;

    engine::Routine playPass();
    engine::Routine voxelPass();
    engine::Routine finalPass();
    // One pass: at the end of every frame, moves both offsets toward `to` by clamp(timer x 0.3) after
    // adding twice the physics step to `timer`; once `timer` is past 0.7 it sets `to` exactly, resets
    // `timer` and ends. Passes never stop one another: the one that ends last leaves its framing.
    engine::Routine pass(float& timer, Framing to);

    float playTime = 0.0f;
    float voxelTime = 0.0f;
    float finalTime = 0.0f;
    bool reportedNoCamera_ = false;
};
