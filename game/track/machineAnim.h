#pragma once
// The conveyor belt beside the track: while the level is played its texture scrolls and every block laid
// on it moves forward (world +z) at 13 units per second of game time. The throwers lay blocks on it and
// the boiler gate takes them off, only through machineAddVoxel and removeVoxel.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class machineAnim : public engine::Component {
public:
    // Belt speed in units (and texture offset units) per second of game time.
    static constexpr float kBeltSpeed = 13.0f;

    static machineAnim* GetInstance() { return instance; }
    static void registerType();
    // Problems of the conveyor's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const machineAnim& m);

    // Appends a block at the end of the belt's list.
    void machineAddVoxel(engine::GameObject* voxel);
    // Removes the first entry that is this block; a block that is not listed changes nothing.
    void removeVoxel(engine::GameObject* voxel);

    // The blocks on the belt in the order they were laid (for tests and the report).
    const std::vector<engine::Ref<engine::GameObject>>& voxels() const { return machineVoxel; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void machineAnimation(float fs);
    void machineVoxelMove(float fs);

    static machineAnim* instance;
    // References only: the blocks are children of the conveyor's parent and owned by the scene.
    std::vector<engine::Ref<engine::GameObject>> machineVoxel;
};
