// Malformed levels: a shipped level broken in one place at a time is refused at load with one exact
// message (file, object, field, expected, found), and none of them crashes or half-loads (the asan
// preset runs this table too). Values that the game's rules call legal load and play sensibly.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/SceneLoader.h"
#include "game/hook/hookableObj.h"
#include "game/track/Door.h"
#include "game/track/finalCube.h"
#include "tests/game/hook/HookFixture.h"
#include "tests/support/GameServices.h"

namespace {

using nlohmann::json;

const std::string kLabel = "levels/level2.json";

json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    return json::parse(in);
}

// The level with what it includes folded into its own sections, so that a case can reach every
// object and template wherever the level keeps it.
json levelWithIncludes(const std::string& rel) {
    json doc = readJson(std::string(HOOKRUN_ASSET_DIR) + "/" + rel);
    while (doc.contains("include")) {
        const json list = doc["include"];
        doc.erase("include");
        for (const auto& inc : list) {
            json part = readJson(std::string(HOOKRUN_ASSET_DIR) + "/" + inc.get<std::string>());
            for (auto it = part.begin(); it != part.end(); ++it) {
                const std::string& k = it.key();
                if (k == "include") {
                    for (const auto& i : *it) doc["include"].push_back(i);
                } else if (k == "tags") {
                    for (const auto& t : *it) doc["tags"].push_back(t);
                } else if (k == "layers") {
                    for (auto n = (*it).value("names", json::object()).begin(); n != (*it).value("names", json::object()).end(); ++n)
                        doc["layers"]["names"][n.key()] = n.value();
                    for (const auto& c : (*it).value("collisions", json::array())) doc["layers"]["collisions"].push_back(c);
                } else if (k == "assets") {
                    for (auto kind = it->begin(); kind != it->end(); ++kind)
                        for (auto a = kind->begin(); a != kind->end(); ++a) doc["assets"][kind.key()][a.key()] = a.value();
                } else if (k == "templates") {
                    for (auto t = it->begin(); t != it->end(); ++t) doc["templates"][t.key()] = t.value();
                }
            }
        }
    }
    return doc;
}

// Calls `fn` on every component of `type` in the level's objects (with the object's path), on every
// instance's overrides of that type, and on the templates' components.
void eachComponent(json& doc, const std::string& type, const std::function<void(json&, const std::string&)>& fn) {
    std::function<void(json&, const std::string&)> walk = [&](json& o, const std::string& path) {
        if (o.contains("components"))
            for (auto& c : o["components"])
                if (c.value("type", "") == type) fn(c, path);
        if (o.contains("overrides") && o["overrides"].contains(type)) fn(o["overrides"][type], path);
        if (o.contains("children"))
            for (auto& ch : o["children"]) walk(ch, path + "/" + ch.value("name", ch.value("instance", "")));
    };
    for (auto& o : doc["objects"]) walk(o, o.value("name", o.value("instance", "")));
    for (auto t = doc["templates"].begin(); t != doc["templates"].end(); ++t) walk(t.value(), "template " + t.key());
}

// The path of the first object of the level's objects that carries `type`.
std::string firstWith(json& doc, const std::string& type, const std::function<void(json&)>& change = {}) {
    std::string found;
    eachComponent(doc, type, [&](json& c, const std::string& path) {
        if (!found.empty() || path.rfind("template ", 0) == 0) return;
        found = path;
        if (change) change(c);
    });
    if (found.empty()) throw std::runtime_error("the level has no " + type + " outside templates");
    return found;
}

// The object json at a path of plain (non-instance) names.
json& objectAt(json& doc, const std::string& path) {
    json* list = &doc["objects"];
    json* cur = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        cur = nullptr;
        for (auto& o : *list)
            if (o.value("name", "") == name) cur = &o;
        if (!cur) throw std::runtime_error("no object " + path);
        if (slash == std::string::npos) break;
        list = &(*cur)["children"];
        start = slash + 1;
    }
    return *cur;
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct Malformed {
    const char* name;
    // Breaks the level and returns the message that must come back, after the file's label.
    std::function<std::string(json&)> breakIt;
};
std::ostream& operator<<(std::ostream& o, const Malformed& c) { return o << c.name; }

const Malformed kMalformed[] = {
    {"NoObjects",
     [](json& l) {
         l["objects"] = json::array();
         return std::string("field \"objects\": expected a level with at least one object, found none");
     }},
    {"NoObjectsSectionAtAll",
     [](json& l) {
         l.erase("objects");
         return std::string("field \"objects\": expected a level with at least one object, found none");
     }},
    {"NoGameManager",
     [](json& l) {
         const std::string path = firstWith(l, "GameManager");
         json& comps = objectAt(l, path)["components"];
         for (size_t i = 0; i < comps.size(); ++i)
             if (comps[i]["type"] == "GameManager") comps.erase(i);
         return std::string("expected a GameManager (the level's game state) on one of its objects, found none");
     }},
    {"TwoGameManagers",
     [](json& l) {
         const std::string first = firstWith(l, "GameManager");
         l["objects"].push_back({{"name", "SecondManager"}, {"components", {{{"type", "GameManager"}}}}});
         return "object \"SecondManager\", component GameManager: expected one GameManager in the scene (the game "
                "keeps a single instance of it), found a second one (the first is on object \"" + first + "\")";
     }},
    {"TwoInterfaces",
     [](json& l) {
         const std::string first = firstWith(l, "InGameUI");
         json copy = objectAt(l, first);
         copy["name"] = "SecondUI";
         copy.erase("id");
         l["objects"].push_back(copy);
         return "object \"SecondUI\", component InGameUI: expected one InGameUI in the scene (the game keeps a "
                "single instance of it), found a second one (the first is on object \"" + first + "\")";
     }},
    {"RunnerScaleZero",
     [](json& l) {
         const std::string runner = firstWith(l, "PlayerMovement");
         objectAt(l, runner)["scale"] = {1, 0, 1};
         return "object \"" + runner + "\", field \"scale\": expected a scale with no zero axis (the runner rig '" +
                runner + "' plays under it), found [1, 0, 1]";
     }},
    {"RunnerPositionPastTheWorld",
     [](json& l) {
         const std::string runner = firstWith(l, "PlayerMovement");
         objectAt(l, runner)["position"] = {0, 0, 2e38};
         return "object \"" + runner + "\", field \"position\": expected a position within +-1e9 on each axis, found [0,0,2e+38]";
     }},
    {"StructureScale1e16",
     [](json& l) {
         for (auto& o : l["objects"])
             if (o.contains("blocks")) {
                 o["scale"] = {1e16, 1e16, 1e16};
                 return "object \"" + o["name"].get<std::string>() +
                        "\", field \"scale\": expected a scale within +-1e9 on each axis, found [1e+16,1e+16,1e+16]";
             }
         throw std::runtime_error("no block structure");
     }},
    {"BlockSpacing1e20",
     [](json& l) {
         for (auto& o : l["objects"])
             if (o.contains("blocks")) {
                 o["blocks"]["spacing"] = 1e20;
                 return "object \"" + o["name"].get<std::string>() +
                        "\", field \"blocks.spacing\": expected a block spacing within +-1e9 on each axis, found 1e+20";
             }
         throw std::runtime_error("no block structure");
     }},
    {"ColliderSize1e20",
     [](json& l) {
         l["objects"].push_back(
             {{"name", "Huge"}, {"components", {{{"type", "BoxCollider"}, {"size", {1e20, 1, 1}}}}}});
         return std::string("object \"Huge\", component BoxCollider: expected a world box within 1e+09 units of the "
                            "origin (its size times the world scale of its object and parents, at its world "
                            "position), found centre (0, 0, 0), half size (5e+19, 0.5, 0.5)");
     }},
    {"ScalesThatMultiplyPastTheWorld",
     [](json& l) {
         l["objects"].push_back({{"name", "Far"},
                                 {"scale", {1e5, 1e5, 1e5}},
                                 {"children",
                                  {{{"name", "Box"}, {"scale", {1e5, 1e5, 1e5}}, {"components", {{{"type", "BoxCollider"}}}}}}}});
         return std::string("object \"Far/Box\", component BoxCollider: expected a world box within 1e+09 units of "
                            "the origin (its size times the world scale of its object and parents, at its world "
                            "position), found centre (0, 0, 0), half size (5e+09, 5e+09, 5e+09)");
     }},
    {"WallHealthAtIntMin",
     [](json& l) {
         std::string wall;
         int64_t base = 0;
         eachComponent(l, "InGameUI", [&](json& c, const std::string&) { base = c.value("levelEndPrizeMoney", 0); });
         int64_t least = base, most = base;
         wall = firstWith(l, "finalCreate", [&](json& c) {
             c["healthList"][0] = kMin;
             for (size_t i = 0; i < 10; ++i) {
                 const int64_t m = c["healthList"][i].get<int64_t>() * 3;
                 (m < 0 ? least : most) += m;
             }
         });
         return "object \"" + wall + "\", component finalCreate, field \"healthList\": expected rows whose money (3 "
                "cubes a row) with the base prize levelEndPrizeMoney (" + std::to_string(base) +
                ") stays within 32 bits (-2147483648 to 2147483647), found prizes from " + std::to_string(least) +
                " to " + std::to_string(most);
     }},
    {"PrizeAtIntMax",
     [](json& l) {
         eachComponent(l, "InGameUI", [&](json& c, const std::string&) { c["levelEndPrizeMoney"] = kMax; });
         int64_t most = kMax;
         const std::string wall = firstWith(l, "finalCreate", [&](json& c) {
             for (size_t i = 0; i < 10; ++i) most += c["healthList"][i].get<int64_t>() * 3;
         });
         return "object \"" + wall + "\", component finalCreate, field \"healthList\": expected rows whose money (3 "
                "cubes a row) with the base prize levelEndPrizeMoney (2147483647) stays within 32 bits "
                "(-2147483648 to 2147483647), found prizes from 2147483647 to " + std::to_string(most);
     }},
};

class MalformedLevel : public ::testing::TestWithParam<Malformed>, protected testsupport::GameServices {
protected:
    MalformedLevel() { hooktest::registerAll(); }
};

engine::SceneLoadResult loadLevel(const json& doc) {
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    o.level = true;
    return engine::loadSceneText(doc.dump(), kLabel, o);
}

TEST_P(MalformedLevel, IsRefusedWithItsExactMessage) {
    json level = levelWithIncludes(kLabel);
    const std::string expected = GetParam().breakIt(level);
    engine::SceneLoadResult r = loadLevel(level);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kLabel + ": " + expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedLevel, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MalformedLevel, TheLevelAsShippedLoads) {
    engine::SceneLoadResult r = loadLevel(levelWithIncludes(kLabel));
    EXPECT_TRUE(r.ok()) << r.error();
}

// Values that the game's rules give a meaning: they load, and the level plays them as the rules say.
class LegalLevelValues : public MalformedLevel {
protected:
    engine::Scene& play(const json& doc) {
        engine::SceneLoadResult r = loadLevel(doc);
        EXPECT_TRUE(r.ok()) << r.error();
        if (!r.ok()) throw std::runtime_error(r.error());
        engine::Scene& s = runtime.setScene(r.take());
        for (int i = 0; i < 3; ++i) runtime.frame(0.02);
        return s;
    }
    engine::Runtime runtime;
};

// A gate mode outside range, rate and power keeps the title the level gave it (and changes no stat
// at the walk-through, see the gate tests).
TEST_F(LegalLevelValues, AGateModeOutsideTheThreeKeepsTheLevelsTitle) {
    json level = levelWithIncludes(kLabel);
    int gates = 0;
    eachComponent(level, "Door", [&](json& c, const std::string&) {
        c["doorMode"] = 7;
        ++gates;
    });
    ASSERT_GT(gates, 0);
    engine::Scene& s = play(level);
    int seen = 0;
    s.visitAll([&](engine::GameObject& o) {
        const Door* d = o.getComponent<Door>();
        if (!d || !o.activeInHierarchy() || !d->TitleText) return;
        ++seen;
        EXPECT_EQ(static_cast<int32_t>(d->doorMode), 7);
        EXPECT_NE(d->TitleText->text, "HOOK RANGE");
        EXPECT_NE(d->TitleText->text, "HOOK RATE");
        EXPECT_NE(d->TitleText->text, "HOOK POWER");
    });
    EXPECT_GT(seen, 0);
}

// A colour number outside the 23 names the block after its number and gives its copy the black material.
TEST_F(LegalLevelValues, ABlockColourOutsideTheTwentyThreeIsNamedByItsNumberAndCopiedBlack) {
    json level = levelWithIncludes(kLabel);
    json block = level["templates"]["block"];
    block["name"] = "Odd";
    for (auto& c : block["components"])
        if (c["type"] == "hookableObj") c["color"] = 57;
    level["objects"].push_back(block);
    engine::Scene& s = play(level);
    engine::GameObject* odd = s.findByPath("57");
    ASSERT_NE(odd, nullptr) << "the block takes the name of its colour number";
    const auto* h = odd->getComponent<hookableObj>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->selectMaterial(), h->black);
}

// A wall health of 0 or less: the cube bursts at its first hit and its money (0 or less) goes to the prize.
TEST_F(LegalLevelValues, AWallHealthOfZeroOrLessBurstsAtTheFirstHit) {
    json level = levelWithIncludes(kLabel);
    firstWith(level, "finalCreate", [](json& c) {
        c["healthList"][0] = 0;
        c["healthList"][1] = -5;
    });
    engine::Scene& s = play(level);
    int burst = 0;
    s.visitAll([&](engine::GameObject& o) {
        auto* c = o.getComponent<finalCube>();
        if (!c || !o.activeInHierarchy() || c->health > 0) return;
        c->PopText(1);
        EXPECT_FALSE(o.getComponent<engine::BoxCollider>()->enabled()) << o.path() << " bursts at its first hit";
        ++burst;
    });
    EXPECT_EQ(burst, 6) << "rows 0 and 1, three cubes each";
}

}  // namespace
