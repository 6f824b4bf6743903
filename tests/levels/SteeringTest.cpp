// The pack rewards steering: in every level, a player who walks through the better gate of each pair
// (its half replaced by a gate across the whole track, so the bot cannot miss it) ends with a larger
// prize than one who walks through the worse gate. Gates are weighed by what they give the hook: a
// point of rate counts as two of power, a point of range as 0.3.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LevelRun.h"
#include "engine/scene/SceneLoader.h"
#include "game/ui/InGameUI.h"

namespace leveltest {
namespace {

using nlohmann::json;

double worth(const json& door) {
    const std::string mode = door["doorMode"];
    const double weight = mode == "rate" ? 2.0 : mode == "power" ? 1.0 : 0.3;
    return door["doorMultiple"].get<int>() * weight;
}

// The level file with each pair of gates replaced by its better (or worse) gate across the track.
json withPairsDecided(const std::string& file, bool better) {
    std::ifstream in(std::string(HOOKRUN_ASSET_DIR) + "/" + file);
    json level = json::parse(in);
    for (json& o : level["objects"]) {
        if (o.value("name", "") != "Gates") continue;
        json kept = json::array();
        json& gates = o["children"];
        for (size_t i = 0; i < gates.size(); ++i) {
            json g = gates[i];
            if (g["instance"] != "gateHalf") {
                kept.push_back(g);
                continue;
            }
            json other = gates[++i];  // the pair's other half follows it
            json& a = g["overrides"]["Door"];
            json& b = other["overrides"]["Door"];
            json pick = (worth(a) >= worth(b)) == better ? g : other;
            pick["instance"] = "gate";
            pick["overrides"]["position"][0] = 0;
            pick["overrides"]["Door"].erase("doubleDoor");
            kept.push_back(pick);
        }
        gates = kept;
    }
    return level;
}

int prizeOf(int index, const json& level) {
    LevelRun run;
    run.store.setInt("lastPlayedLevel", index);
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    o.buildIndex = index;
    engine::SceneLoadResult r = engine::loadSceneText(level.dump(), "levels/steered.json", o);
    if (!r.ok()) {
        ADD_FAILURE() << r.error();
        return -1;
    }
    run.runtime.setScene(r.take());
    if (!run.runUntil([&] { return run.won(); }, 300.0)) {
        ADD_FAILURE() << "not won";
        return -1;
    }
    return InGameUI::GetInstance()->levelEndPrizeMoney;
}

struct Shipped {
    int index;
    std::string file;
};

class Steering : public ::testing::TestWithParam<Shipped> {};

TEST_P(Steering, TheBetterGateOfEachPairEarnsALargerPrize) {
    const int well = prizeOf(GetParam().index, withPairsDecided(GetParam().file, true));
    const int badly = prizeOf(GetParam().index, withPairsDecided(GetParam().file, false));
    EXPECT_GT(well, badly);
}

std::vector<Shipped> shipped() {
    std::vector<Shipped> out;
    const auto files = shippedLevelFiles();
    for (size_t i = 0; i < files.size(); ++i) out.push_back({static_cast<int>(i), files[i]});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Pack, Steering, ::testing::ValuesIn(shipped()),
                         [](const auto& info) { return std::filesystem::path(info.param.file).stem().string(); });

}  // namespace
}  // namespace leveltest
