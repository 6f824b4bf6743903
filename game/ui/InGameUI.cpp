#include "game/ui/InGameUI.h"

#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

InGameUI* InGameUI::instance = nullptr;

namespace {
std::string shortNumber(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
}  // namespace

void InGameUI::registerType() {
    engine::ComponentRegistry::global()
        .add<InGameUI>("InGameUI")
        .singleton()
        .field("levelEndPrizeMoney", &InGameUI::levelEndPrizeMoney)
        .field("hook1Sprite", &InGameUI::hook1Sprite)
        .field("hook2Sprite", &InGameUI::hook2Sprite)
        .field("hook2Dark", &InGameUI::hook2Dark)
        .field("hook3Sprite", &InGameUI::hook3Sprite)
        .field("hook3Dark", &InGameUI::hook3Dark)
        .field("hook1Image", &InGameUI::hook1Image)
        .field("hook2Image", &InGameUI::hook2Image)
        .field("slider", &InGameUI::slider)
        .field("Hook2", &InGameUI::Hook2)
        .field("Hook3", &InGameUI::Hook3)
        .field("Hook4", &InGameUI::Hook4)
        .validate(&InGameUI::validate);
}

std::vector<std::pair<std::string, std::string>> InGameUI::validate(const InGameUI& ui) {
    std::vector<std::pair<std::string, std::string>> problems;
    if (!ui.slider) problems.emplace_back("slider", "the hook-tier bar is not set");
    else if (!ui.slider->gameObject().getComponent<engine::Animator>())
        problems.emplace_back("slider", "the bar's object needs an Animator (trigger \"pop\")");
    if (!ui.hook1Image) problems.emplace_back("hook1Image", "not set");
    if (!ui.hook2Image) problems.emplace_back("hook2Image", "not set");
    // Each tier divides by its width: equal or reversed thresholds would draw nonsense.
    if (!(kTierOneFloor < ui.Hook2 && ui.Hook2 < ui.Hook3 && ui.Hook3 < ui.Hook4))
        problems.emplace_back("Hook2", "the tier thresholds must keep 12 < Hook2 < Hook3 < Hook4; found Hook2 " +
                                           shortNumber(ui.Hook2) + ", Hook3 " + shortNumber(ui.Hook3) +
                                           ", Hook4 " + shortNumber(ui.Hook4));
    return problems;
}

void InGameUI::Awake() { instance = this; }

void InGameUI::OnDestroy() {
    if (instance == this) instance = nullptr;
}

engine::Routine InGameUI::LevelComplete() { co_return; }

void InGameUI::setPercent(float value) {
    if (slider)
        if (auto* a = slider->gameObject().getComponent<engine::Animator>()) a->SetTrigger("pop");
    float bar = 0.0f;
    const std::string* bright = &hook1Sprite;
    const std::string* dark = &hook2Dark;
    if (value > Hook3) {
        bar = (value - Hook3) / (Hook4 - Hook3);
        bright = &hook3Sprite;
        dark = &hook3Dark;
    } else if (value > Hook2) {
        bar = (value - Hook2) / (Hook3 - Hook2);
        bright = &hook2Sprite;
        dark = &hook3Dark;
    } else {
        bar = (value - kTierOneFloor) / (Hook2 - kTierOneFloor);
    }
    if (slider) slider->setValue(bar);
    if (hook1Image) hook1Image->sprite = *bright;
    if (hook2Image) hook2Image->sprite = *dark;
}
