#include "game/state/GameManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/hook/Player.h"
#include "game/twohook/TwoHookPlayer.h"
#include "game/ui/InGameUI.h"

GameManager* GameManager::instance = nullptr;

void GameManager::registerType() {
    engine::ComponentRegistry::global()
        .add<GameManager>("GameManager")
        .singleton()
        .field("TwoHookMode", &GameManager::TwoHookMode)
        .field("state", &GameManager::state);
    // Every other piece of the game reads the state from here: a level without it cannot start.
    engine::ComponentRegistry::global().addLevelCheck(
        "GameManager: state machine", [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
            bool found = false;
            scene.visitAll([&](engine::GameObject& o) { found = found || o.getComponent<GameManager>() != nullptr; });
            if (!found)
                out.push_back({"", false, "", "",
                               "expected a GameManager (the level's game state) on one of its objects, found none"});
        });
}

void GameManager::Awake() { instance = this; }

void GameManager::Start() { UpdateGameState(State::WaitToTap); }

// A scene that is torn down must not leave later scenes a dangling state machine.
void GameManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void GameManager::UpdateGameState(State newState) {
    // Taken as unsigned, so negative values count as out of range too.
    if (static_cast<uint32_t>(newState) > 4u) {
        engine::Log::debug("GameState  hata!");
    } else {
        // A return from Stop starts nothing: the loop that ran before the pause is still waiting.
        if (newState == State::Playing && state != State::Stop) {
            if (TwoHookMode) {
                if (TwoHookPlayer* twoHook = TwoHookPlayer::GetInstance()) twoHook->hookStart();
                else
                    engine::Log::error(
                        "GameManager: no TwoHookPlayer has been active in this level; no throw loop started");
            } else {
                if (Player* player = Player::GetInstance()) player->hookMoveStart();
                else engine::Log::error("GameManager: no Player has been active in this level; no throw loop started");
            }
        }
        if (newState == State::Win) {
            if (InGameUI* ui = InGameUI::GetInstance()) ui->StartCoroutine(ui->LevelComplete());
            else
                engine::Log::error("GameManager: no InGameUI in this level; the level-complete sequence did not start");
        }
    }
    state = newState;
}
