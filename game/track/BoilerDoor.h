#pragma once
// The boiler gate at the far end of the conveyor. Every belt block that reaches its trigger is taken off
// the belt, carried along three waypoints into the boiler's receptacle and counted into the fill (0..1).
// The fill sinks the boiler, shrinks the panel and bends the rope mesh; as it passes 0.3, 0.63 and 0.98
// it opens the left, middle and right bonus door. A thrower walking through an open bonus door calls
// PlusNumber, which gives the door's number and closes the gate's doors to further passes.
//
// Level structure: each bonus door is a grandchild of the gate object, tagged "boilerDoor", with a box
// collider (disabled until the door opens) and a mesh renderer; the gate object carries a trigger
// collider that meets the belt blocks (tagged "voxel", with a box collider).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/TextLabel.h"

class BoilerDoor : public engine::Component {
public:
    // Fill bands, strictly above which the right, middle and left door open.
    static constexpr float kRightBand = 0.98f;
    static constexpr float kMidBand = 0.63f;
    static constexpr float kLeftBand = 0.3f;
    // Legs of a block's path, in seconds: to pos1, pos2, pos3, then into the receptacle (0.9 s in all).
    static constexpr float kLeg1 = 0.1f;
    static constexpr float kLeg2 = 0.1f;
    static constexpr float kLeg3 = 0.5f;
    static constexpr float kLeg4 = 0.2f;
    // Blocks land within this distance of the receptacle's centre along x and z.
    static constexpr float kLandingSpread = 0.1f;

    static void registerType();
    // Problems of the gate's level data, as (field, message); an empty field means the gate as a whole.
    static std::vector<std::pair<std::string, std::string>> validate(const BoilerDoor& b);

    float AddAnimFloat = 0.0f;             // fill added by each delivered block
    engine::Ref<engine::GameObject> pos1;  // waypoints of a block's path, in this order
    engine::Ref<engine::GameObject> pos2;
    engine::Ref<engine::GameObject> pos3;
    // The boiler body; its world height is minus the fill. Child 0 is the receptacle: the end of the
    // path and the holder of delivered blocks.
    engine::Ref<engine::GameObject> boiler;
    int32_t leftDoorNumber = 0;
    int32_t midleDoorNumber = 0;
    int32_t rightDoorNumber = 0;
    engine::Ref<engine::TextLabel> leftText;
    engine::Ref<engine::TextLabel> midText;
    engine::Ref<engine::TextLabel> rightText;
    engine::Ref<engine::GameObject> leftDoor;
    engine::Ref<engine::GameObject> midDoor;
    engine::Ref<engine::GameObject> rightDoor;
    engine::MaterialPtr greenMaterial;          // look of an opened door
    engine::Ref<engine::GameObject> panel;      // local x-scale 2.2 when empty, 0.1 when full
    engine::Ref<engine::GameObject> blendRope;  // carries the SkinnedMeshRenderer whose shape 0 follows the fill
    float anim = 0.0f;                          // the fill, 0..1

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // The runner walked through `door`: returns that door's number (0 for an object that is none of the
    // three) and hides it; all three doors stop taking passes until one opens again.
    int32_t PlusNumber(engine::GameObject* door);

    bool leftOpened() const { return leftBool; }
    bool midOpened() const { return midBool; }
    bool rightOpened() const { return rightBool; }

private:
    void createDoor();
    void VoxelMove(engine::GameObject& voxel);
    void PanelOpenAndBoilerDown(engine::GameObject& voxel);
    void rightDoorOpen();
    void midDoorOpen();
    void leftDoorOpen();
    void openDoor(engine::GameObject* door, const char* which);
    void doorAnim();

    // The newest block's path; every block's path runs to its end whatever comes after it.
    std::shared_ptr<engine::TweenSequence> mySeq;
    bool leftBool = false;
    bool midBool = false;
    bool rightBool = false;
};
