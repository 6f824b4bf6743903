/*
 * Registers the game's component types by calling each one's static registerType() in turn. The
 * list is explicit, so a new component needs both its include and a call here. No record of having
 * run is kept, so a second call repeats every registration.
 */
#include "game/GameRegistry.h"

#include "game/hook/Player.h"
#include "game/hook/hookEndPos.h"
#include "game/hook/hookableObj.h"
#include "game/hook/popHookable.h"
#include "game/runner/PlayerMovement.h"
#include "game/runner/camManager.h"
#include "game/sound/AudioManager.h"
#include "game/state/GameManager.h"
#include "game/state/SDKInit.h"
#include "game/track/BoilerDoor.h"
#include "game/track/Door.h"
#include "game/track/MaskObject.h"
#include "game/track/finalCreate.h"
#include "game/track/finalCube.h"
#include "game/track/machineAnim.h"
#include "game/track/planeSc.h"
#include "game/twohook/TwoHookPlayer.h"
#include "game/ui/InGameUI.h"
#include "game/ui/MoneyUIMovement.h"

void registerGameComponents() {
    // One line per component type; each registers its own fields in its source file.
    GameManager::registerType();
    SDKInit::registerType();
    PlayerMovement::registerType();
    camManager::registerType();
    Player::registerType();
    hookableObj::registerType();
    popHookable::registerType();
    hookEndPos::registerType();
    // Shares the HookCycle template with Player, but is a component type of its own and so
    // registers separately.
    TwoHookPlayer::registerType();
    InGameUI::registerType();
    MoneyUIMovement::registerType();
    machineAnim::registerType();
    Door::registerType();
    finalCreate::registerType();
    // HookCycle's finalForward looks this component up on the cube it reaches and passes it the
    // attack power.
    finalCube::registerType();
    BoilerDoor::registerType();
    planeSc::registerType();
    MaskObject::registerType();
    AudioManager::registerType();
}
