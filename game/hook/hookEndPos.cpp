/*
 * Each update copies the hook tip's world position to the holder; without a tip the holder stays
 * put.
 */
#include "game/hook/hookEndPos.h"

#include "engine/core/ComponentRegistry.h"

void hookEndPos::registerType() {
    engine::ComponentRegistry::global().add<hookEndPos>("hookEndPos").field("hookEndPoint", &hookEndPos::hookEndPoint);
}

void hookEndPos::Update() {
    if (engine::GameObject* tip = hookEndPoint.get()) gameObject().setPosition(tip->position());
}
