#pragma once
// Calls one registered operation of a component of the level, once, on its own first frame: what a
// level starts by itself when it opens, as a screen control starts what a press asks for (the sound
// registry's background track, for one). The operation is named as a control names it.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class StartCall : public Component {
public:
    Ref<Component> target;
    std::string method;

    void Start() override;

    static void registerType();
    // Problems of the level data, as (field, message): no target, or an operation the target lacks.
    static std::vector<std::pair<std::string, std::string>> validate(const StartCall& c);
};

}  // namespace engine
