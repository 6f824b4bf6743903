#pragma once
// The hook-range strip on the ground: its length always shows the active thrower's range and its
// texture keeps scrolling with game time. The plane object's first child carries the textured mesh;
// scaling the plane object stretches it (a mesh 10 units long at scale 1 spans exactly the range).
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

class planeSc : public engine::Component {
public:
    // Length scale per unit of range, and the pattern's repeats: 6 along per 10 units of range, 3 across.
    static constexpr float kLengthPerRange = 10.0f;
    static constexpr float kTilesAlong = 6.0f;
    static constexpr float kTilesAcross = 3.0f;

    static void registerType();
    // Problems of the plane's level data, as (field, message).
    static std::vector<std::pair<std::string, std::string>> validate(const planeSc& p);

    // Every frame, whatever the game state: scroll, then follow the range.
    void Update() override;

private:
    void anim();
    void lenghtCalculate();

    float targetLenght = 0.0f;  // the range read in the latest frame
};
