#include "game/hook/Player.h"

#include "engine/core/ComponentRegistry.h"

Player* Player::instance = nullptr;

void Player::registerType() {
    engine::ComponentRegistry::global()
        .add<Player>("Player")
        .singleton()
        .field("targetLenght", &Player::targetLenght)
        .field("attackSpeed", &Player::attackSpeed)
        .field("attackPower", &Player::attackPower);
}

void Player::Awake() { instance = this; }

void Player::hookMoveStart() {}
