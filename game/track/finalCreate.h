#pragma once
// The final wall: on its first frame it builds ten rows of three cubes from the cube template (row r
// gets entry r of healthList as health and money, and entry r of materials), then places the best-depth
// marker at the saved "highscore" depth.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

class finalCreate : public engine::Component {
public:
    static constexpr int kRows = 10;
    static constexpr int kCubesPerRow = 3;
    // Local x of the three cubes of a row, in the order they are made.
    static constexpr float kSideOffset = 1.5f;
    // Distance between rows along local z.
    static constexpr float kRowStep = 4.0f;

    static void registerType();
    // Problems of the wall's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const finalCreate& w);

    engine::Ref<engine::GameObject> finalCube;   // the cube template, cloned 30 times
    std::vector<engine::MaterialPtr> materials;  // cube material of rows 0 to 9
    engine::Ref<engine::GameObject> highScore;   // the best-depth marker, in the frame of the final section
    std::vector<int32_t> healthList;             // health (and money) of rows 0 to 9

    void Start() override;

private:
    void create();
    void highScoreSet();

    // Local position of the next row's centre cube.
    engine::Vec3 startPos{0.0f, 0.015f, 3.0f};
};
