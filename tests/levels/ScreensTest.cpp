// The interface of a shipped level as the player sees it: its pictures come from the sprite files, and
// the tap-to-start screen, the pause panel and the level-complete panel show their texts, played with
// the bot from a fresh save to the level's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/render/ScreenOverlay.h"
#include "engine/ui/Canvas.h"
#include "game/ui/InGameUI.h"
#include "tests/levels/LevelRun.h"

namespace {

constexpr glm::vec2 kScreen{540.0f, 960.0f};

engine::ScreenDrawList screenOf(leveltest::LevelRun& run) {
    engine::ScreenDrawList list;
    engine::ui::collectScreen(run.runtime.scene(), kScreen, list);
    return list;
}

std::set<std::string> textsOf(const engine::ScreenDrawList& list) {
    std::set<std::string> out;
    for (const engine::ScreenItem& item : list.items)
        if (item.shape == engine::ScreenShape::Text) out.insert(item.text);
    return out;
}

// The names of the sprites drawn, by the picture's asset name.
std::vector<std::string> picturesOf(const engine::ScreenDrawList& list) {
    std::vector<std::string> out;
    for (const engine::ScreenItem& item : list.items)
        if (item.shape == engine::ScreenShape::Picture) out.push_back(item.picture->name);
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(ScreensTest, TheFirstLevelShowsItsPicturesAndTheTextsOfItsPanels) {
    leveltest::LevelRun run;
    ASSERT_TRUE(run.open(0));
    ASSERT_TRUE(run.runUntil([] { return true; }, 1.0));

    // Every sprite the interface can show, on an Image or in a field that code swaps in, is a file.
    const InGameUI* ui = InGameUI::GetInstance();
    ASSERT_TRUE(ui);
    for (const std::string& name : {ui->soundOnSprite, ui->soundOffSprite, ui->fillToggleOnSprite,
                                    ui->fillToggleOffSprite, ui->handleToggleOnSprite, ui->handleToggleOffSprite,
                                    ui->hook1Sprite, ui->hook2Sprite, ui->hook2Dark, ui->hook3Sprite, ui->hook3Dark})
        EXPECT_TRUE(engine::ui::findSprite(run.runtime.scene(), name)) << "\"" << name << "\" is no sprite";

    const engine::ScreenDrawList start = screenOf(run);
    EXPECT_TRUE(textsOf(start).count("TAP TO START"));
    const std::vector<std::string> shown = picturesOf(start);
    for (const char* name : {"pause", "coin", "shopRate", "shopRange", "shopPower", "shopDisabled", "hook1", "tapHand"})
        EXPECT_TRUE(has(shown, name)) << name << " is not on the start screen";

    InGameUI::GetInstance()->PauseGame();
    const std::set<std::string> paused = textsOf(screenOf(run));
    for (const char* text : {"PAUSED", "VOLUME", "VIBRATION", "NOTIFICATIONS", "RESUME"})
        EXPECT_TRUE(paused.count(text)) << text << " is not on the pause panel";
    InGameUI::GetInstance()->ResumeGame();

    ASSERT_TRUE(run.runUntil([&] { return run.won(); }, 120.0)) << "the bot does not win the first level";
    run.runUntil([] { return false; }, 1.0);  // the panel, its emoji and the confetti are up
    const engine::ScreenDrawList won = screenOf(run);
    const std::set<std::string> texts = textsOf(won);
    EXPECT_TRUE(texts.count("LEVEL COMPLETE"));
    EXPECT_TRUE(texts.count("NEXT"));
    const std::vector<std::string> pictures = picturesOf(won);
    EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "confetti"), 2) << "two layers of confetti";
    EXPECT_TRUE(has(pictures, "emojiHappy1") || has(pictures, "emojiHappy2") || has(pictures, "emojiHappy3"));
    EXPECT_TRUE(has(pictures, "next"));

    // The confetti falls: its shown part moves from frame to frame.
    const auto confettiOffset = [](const engine::ScreenDrawList& list) {
        for (const engine::ScreenItem& item : list.items)
            if (item.shape == engine::ScreenShape::Picture && item.picture->name == "confetti") return item.uvOffset;
        return glm::vec2(-1.0f);
    };
    const glm::vec2 before = confettiOffset(won);
    run.runUntil([] { return false; }, 0.1);
    EXPECT_NE(confettiOffset(screenOf(run)), before);
}

}  // namespace
