// The complete level of docs/scene-format.md, read from the page itself, loads and plays to Win: the
// page's example stays a level that works.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "LevelRun.h"
#include "engine/scene/SceneLoader.h"
#include "game/ui/InGameUI.h"

namespace leveltest {
namespace {

std::string exampleFromThePage() {
    std::ifstream in(std::string(HOOKRUN_TEST_DIR) + "/../../docs/scene-format.md");
    std::stringstream page;
    page << in.rdbuf();
    const std::string text = page.str();
    const std::string begin = "<!-- example level: begin -->\n```json\n";
    const size_t from = text.find(begin);
    const size_t to = text.find("```\n<!-- example level: end -->");
    if (from == std::string::npos || to == std::string::npos || to < from) return {};
    return text.substr(from + begin.size(), to - from - begin.size());
}

TEST(DocExample, TheSmallCompleteLevelLoadsAndPlaysToWin) {
    const std::string json = exampleFromThePage();
    ASSERT_FALSE(json.empty()) << "the page holds the example between its markers";
    LevelRun run;
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    o.buildIndex = 0;  // the saved level of a new player, so the interface keeps it open
    engine::SceneLoadResult r = engine::loadSceneText(json, "levels/example.json", o);
    ASSERT_TRUE(r.ok()) << r.error();
    run.runtime.setScene(r.take());
    ASSERT_TRUE(run.runUntil([&] { return run.won(); }, 120.0)) << "the example is not won";
    EXPECT_EQ(run.runtime.scene().name(), "example");
    ASSERT_TRUE(run.runUntil([&] { return run.store.getInt("money") > 0; }, 5.0)) << "no prize saved";
    EXPECT_EQ(run.store.getInt("money"), InGameUI::GetInstance()->levelEndPrizeMoney);
    EXPECT_FALSE(LevelRun::events("gate").empty());
    EXPECT_FALSE(LevelRun::events("belt").empty());
    for (const std::string& line : engine::Log::lines())
        if (line != "publisher SDK: initialized") ADD_FAILURE() << line;
}

}  // namespace
}  // namespace leveltest
