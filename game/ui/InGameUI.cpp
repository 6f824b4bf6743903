#include "game/ui/InGameUI.h"

#include "engine/core/ComponentRegistry.h"

InGameUI* InGameUI::instance = nullptr;

void InGameUI::registerType() {
    engine::ComponentRegistry::global()
        .add<InGameUI>("InGameUI")
        .singleton()
        .field("levelEndPrizeMoney", &InGameUI::levelEndPrizeMoney);
}

void InGameUI::Awake() { instance = this; }

engine::Routine InGameUI::LevelComplete() { co_return; }

void InGameUI::setPercent() {}
