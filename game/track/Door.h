#pragma once
// An upgrade gate across a lane: it shows its signed number, the step that every hook hit adds to it and
// the title of the hook stat it changes. The throwers read doorMode, doorMultiple and doubleDoor when the
// runner walks through; the hook flights call PopDoor when a hook reaches the gate.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/TextLabel.h"

class Door : public engine::Component {
public:
    // The thrower stat that the gate changes: range targetLenght, rate attackSpeed, power attackPower.
    enum class DoorMode : int32_t { range = 0, rate = 1, power = 2 };

    static void registerType();
    // Problems of one gate's level data, as (field, message); an empty field means the gate as a whole.
    static std::vector<std::pair<std::string, std::string>> validate(const Door& d);
    // A signed whole number as the gates show it: "+3" for 1 or more, "0", "-2".
    static std::string numberText(int32_t value);

    DoorMode doorMode = DoorMode::range;
    int32_t doorMultiple = 0;                     // the gate number, raised by doorPlus at each hook hit
    int32_t doorPlus = 0;                         // step per hook hit
    engine::MaterialPtr redMaterial;              // body slot 1 while the number is negative
    engine::MaterialPtr greenMaterial;            // body slot 1 while the number is zero or more
    engine::MaterialPtr blueMaterial;             // body slot 0, always
    engine::Ref<engine::GameObject> door;         // the gate body; its mesh renderer has two material slots or more
    engine::Ref<engine::TextLabel> MultipleText;  // the number; its object carries an animator with "pop"
    engine::Ref<engine::TextLabel> plusText;
    engine::Ref<engine::TextLabel> TitleText;
    // Collider object of the other gate of a side-by-side pair, or empty.
    engine::Ref<engine::GameObject> doubleDoor;

    void Start() override;
    // One hook hit: pops the number label, adds the step, redraws body and number.
    void PopDoor();

private:
    void createDoor();
    void materialChange();
    void doorText();

    std::string RangeString = "HOOK RANGE";
    std::string RateString = "HOOK RATE";
    std::string PowerString = "HOOK POWER";
};

namespace engine {
template <>
struct EnumNames<Door::DoorMode> {
    static const std::vector<std::pair<const char*, int32_t>>& names() {
        static const std::vector<std::pair<const char*, int32_t>> n = {{"range", 0}, {"rate", 1}, {"power", 2}};
        return n;
    }
};
}  // namespace engine
