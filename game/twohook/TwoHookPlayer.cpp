#include "game/twohook/TwoHookPlayer.h"

#include "engine/core/ComponentRegistry.h"

TwoHookPlayer* TwoHookPlayer::instance = nullptr;

void TwoHookPlayer::registerType() {
    engine::ComponentRegistry::global()
        .add<TwoHookPlayer>("TwoHookPlayer")
        .singleton()
        .field("targetLenght", &TwoHookPlayer::targetLenght)
        .field("attackSpeed", &TwoHookPlayer::attackSpeed)
        .field("attackPower", &TwoHookPlayer::attackPower);
}

void TwoHookPlayer::Awake() { instance = this; }

void TwoHookPlayer::hookStart() {}
