#pragma once
// One cube of the final wall: a hook hit takes the hook's power off its health; a hit it survives sheds
// the next group of its pieces, the hit that takes health to 0 or below bursts it into pieces, smoke
// and coins, adds its money to the level's prize and switches its collider off for good.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"

class finalCube : public engine::Component {
public:
    static constexpr int kGroups = 10;

    static void registerType();
    // Problems of a cube's level data (template or placed cube), as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const finalCube& c);
    // Number of coins a burst throws for an amount of money: money / 4 truncated toward zero, at least
    // one for a quotient of 0, none when the quotient is negative.
    static int32_t coinCount(int32_t money);

    int32_t health = 0;
    int32_t money = 0;
    engine::Ref<engine::TextLabel> text;         // the number label; its object has an animator with "pop"
    engine::Ref<engine::GameObject> cubeParent;  // holds the pieces
    engine::MaterialPtr cubeMaterial;
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    engine::Ref<engine::GameObject> moneyTemplate;
    engine::Ref<engine::GameObject> smokeTemplate;
    // Pieces shed by the first to the tenth surviving hit, in the order they come off.
    std::vector<engine::Ref<engine::GameObject>> group1, group2, group3, group4, group5, group6, group7, group8, group9,
        group10;

    void Start() override;
    // One hook hit with the hook's power.
    void PopText(int32_t value);

    // True once the cube has burst (its collider is off).
    bool burst() const;
    int32_t surviving() const { return activeInt; }

private:
    void createMaterial();
    void hit();
    void Explosion();
    engine::Routine waitMoney(engine::Ref<engine::GameObject> coin);
    engine::Routine moneyMoveIE(engine::Ref<engine::GameObject> coin, float time);
    // Turns a piece loose with a random push and spin, and moves it under finalDump.
    void throwOff(engine::GameObject& piece, bool makeTrigger);
    std::vector<engine::Ref<engine::GameObject>>* group(int32_t index);

    engine::Ref<engine::GameObject> finalDump;  // the object tagged "finalDump"
    engine::Ref<engine::GameObject> player;     // the object tagged "Player", where coins fly
    int32_t activeInt = 0;                      // surviving hits so far
};
