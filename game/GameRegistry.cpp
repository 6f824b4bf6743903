#include "game/GameRegistry.h"

#include "game/hook/Player.h"
#include "game/twohook/TwoHookPlayer.h"
#include "game/ui/InGameUI.h"

void registerGameComponents() {
    // One line per component type; each registers its own fields in its source file.
    Player::registerType();
    TwoHookPlayer::registerType();
    InGameUI::registerType();
}
