#pragma once
// Keeps the hook-end holder (under which a grabbed cluster hangs) on the hook tip. The haul switches
// it off while it reels the cluster in, and back on when the haul is over.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class hookEndPos : public engine::Component {
public:
    static void registerType();

    // The hook tip that the holder follows; the hook stages point it at their own tip.
    engine::Ref<engine::GameObject> hookEndPoint;

    void Update() override;
};
