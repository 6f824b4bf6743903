#pragma once
// Sets up the publisher's services SDK when the level scene is created. The game uses nothing else of it.
#include "engine/core/Component.h"

class SDKInit : public engine::Component {
public:
    static void registerType();
    void Awake() override;
};
