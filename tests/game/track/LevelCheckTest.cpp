// Malformed levels: a shipped level broken in one place at a time is refused at load with one exact
// message (file, object, field, expected, found), and none of them crashes or half-loads (the asan
// preset runs this table too). Values that the game's rules call legal load and play sensibly.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/SceneLoader.h"
#include "game/hook/hookableObj.h"
#include "game/track/Door.h"
#include "game/runner/PlayerMovement.h"
#include "game/state/GameManager.h"
#include "game/track/finalCreate.h"
#include "game/track/finalCube.h"
#include "game/ui/InGameUI.h"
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
                    const json names = it->value("names", json::object());
                    for (auto n = names.begin(); n != names.end(); ++n) doc["layers"]["names"][n.key()] = n.value();
                    for (const auto& c : (*it).value("collisions", json::array()))
                        doc["layers"]["collisions"].push_back(c);
                } else if (k == "assets") {
                    for (auto kind = it->begin(); kind != it->end(); ++kind)
                        for (auto a = kind->begin(); a != kind->end(); ++a)
                            doc["assets"][kind.key()][a.key()] = a.value();
                } else if (k == "templates") {
                    for (auto t = it->begin(); t != it->end(); ++t) doc["templates"][t.key()] = t.value();
                }
            }
        }
    }
    return doc;
}

// Calls `fn` on every place where the level gives a component of `type` its fields: the components of
// its objects and templates, and the overrides of instances (their children's too).
void eachComponent(json& doc, const std::string& type, const std::function<void(json&)>& fn) {
    std::function<void(json&)> overrides = [&](json& ov) {
        if (ov.contains(type)) fn(ov[type]);
        if (ov.contains("children"))
            for (auto ch = ov["children"].begin(); ch != ov["children"].end(); ++ch) overrides(ch.value());
    };
    std::function<void(json&)> walk = [&](json& o) {
        if (o.contains("components"))
            for (auto& c : o["components"])
                if (c.value("type", "") == type) fn(c);
        if (o.contains("overrides")) overrides(o["overrides"]);
        if (o.contains("children"))
            for (auto& ch : o["children"]) walk(ch);
    };
    for (auto& o : doc["objects"]) walk(o);
    for (auto t = doc["templates"].begin(); t != doc["templates"].end(); ++t) walk(t.value());
}

// Takes every component of `type` out of the level, with the overrides that set its fields.
void removeComponent(json& doc, const std::string& type) {
    std::function<void(json&)> overrides = [&](json& ov) {
        ov.erase(type);
        if (ov.contains("children"))
            for (auto ch = ov["children"].begin(); ch != ov["children"].end(); ++ch) overrides(ch.value());
    };
    std::function<void(json&)> walk = [&](json& o) {
        if (o.contains("components")) {
            json kept = json::array();
            for (auto& c : o["components"])
                if (c.value("type", "") != type) kept.push_back(c);
            o["components"] = kept;
        }
        if (o.contains("overrides")) overrides(o["overrides"]);
        if (o.contains("children"))
            for (auto& ch : o["children"]) walk(ch);
    };
    for (auto& o : doc["objects"]) walk(o);
    for (auto t = doc["templates"].begin(); t != doc["templates"].end(); ++t) walk(t.value());
}

engine::SceneLoadResult loadLevel(const json& doc) {
    engine::SceneLoadOptions o;
    o.assetRoot = HOOKRUN_ASSET_DIR;
    o.level = true;
    return engine::loadSceneText(doc.dump(), kLabel, o);
}

// What the level as shipped holds, read once from it loaded (the scene itself is not kept: its
// components must not outlive the test as the game's singletons).
struct Shipped {
    std::map<std::string, std::string> paths;  // component type -> path of its first object
    std::vector<int32_t> rows;                 // the final wall's healthList
    int32_t basePrize = 0;                     // the interface's levelEndPrizeMoney
    std::string finalSection;                  // the object tagged "final"
    std::string path(const std::string& type) const {
        auto it = paths.find(type);
        if (it == paths.end()) throw std::runtime_error("the shipped level has no " + type);
        return it->second;
    }
};

const Shipped& shipped() {
    static const Shipped facts = [] {
        engine::SceneLoadResult r = loadLevel(levelWithIncludes(kLabel));
        if (!r.ok()) throw std::runtime_error(r.error());
        Shipped f;
        r->visitAll([&](engine::GameObject& o) {
            for (const auto& c : o.components())
                if (c->type()) f.paths.try_emplace(c->type()->name(), o.path());
            if (const auto* w = o.getComponent<finalCreate>()) f.rows = w->healthList;
            if (const auto* ui = o.getComponent<InGameUI>()) f.basePrize = ui->levelEndPrizeMoney;
            if (f.finalSection.empty() && o.compareTag("final")) f.finalSection = o.path();
        });
        return f;
    }();
    return facts;
}

// The top-level object of the level that holds (or instances a template that holds) `path`'s first part.
json& topObject(json& doc, const std::string& path) {
    const std::string first = path.substr(0, path.find('/'));
    for (auto& o : doc["objects"]) {
        std::string name = o.value("name", "");
        if (o.contains("instance")) {
            const json& t = doc["templates"][o["instance"].get<std::string>()];
            name = o.value("overrides", json::object()).value("name", t.value("name", o["instance"].get<std::string>()));
        }
        if (name == first) return o;
    }
    throw std::runtime_error("no top-level object " + first);
}

// Takes the top-level object that holds `path` out of the level.
void eraseTop(json& doc, const std::string& path) {
    json& objects = doc["objects"];
    const json& gone = topObject(doc, path);
    for (size_t i = 0; i < objects.size(); ++i)
        if (&objects[i] == &gone) {
            objects.erase(i);
            return;
        }
}

// Sets a transform value of a top-level object, plain or instance; returns the field's name as the loader words it.
std::string setTop(json& doc, const std::string& path, const std::string& key, const json& value) {
    json& o = topObject(doc, path);
    if (o.contains("instance")) {
        o["overrides"][key] = value;
        return "overrides." + key;
    }
    o[key] = value;
    return key;
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct Malformed {
    const char* name;
    // Breaks the level and returns the message that must come back, after the file's label.
    std::function<std::string(json&)> breakIt;
};
std::ostream& operator<<(std::ostream& o, const Malformed& c) { return o << c.name; }

// The wall's rows as the level sets them, changed by `change`, written wherever the level sets them.
std::vector<int32_t> setRows(json& l, const std::function<void(std::vector<int32_t>&)>& change) {
    std::vector<int32_t> rows = shipped().rows;
    change(rows);
    eachComponent(l, "finalCreate", [&](json& c) {
        if (c.contains("healthList") || c.value("type", "") == "finalCreate") c["healthList"] = rows;
    });
    return rows;
}

std::string prizeMessage(const std::string& wall, int64_t base, const std::vector<int32_t>& rows) {
    int64_t least = base, most = base;
    for (size_t i = 0; i < 10; ++i) (rows[i] < 0 ? least : most) += static_cast<int64_t>(rows[i]) * 3;
    return "object \"" + wall +
           "\", component finalCreate, field \"healthList\": expected rows whose money (3 "
           "cubes a row) with the base prize levelEndPrizeMoney (" +
           std::to_string(base) + ") stays within 32 bits (-2147483648 to 2147483647), found prizes from " +
           std::to_string(least) + " to " + std::to_string(most);
}

const std::string kWorldBox =
    "expected a world box within 1e+09 units of the origin (its size times the world scale of its object and "
    "parents, at its world position), found ";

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
         eraseTop(l, shipped().path("GameManager"));
         return std::string("expected a GameManager (the level's game state) on one of its objects, found none");
     }},
    {"NoFinalWall",
     [](json& l) {
         // The wall goes, the final section (tagged "final") stays.
         removeComponent(l, "finalCreate");
         return "object \"" + shipped().finalSection +
                "\": expected a final wall (an object with finalCreate) where the level ends, found none";
     }},
    {"NoSoundRegistry",
     [](json& l) {
         eraseTop(l, shipped().path("AudioManager"));
         // Controls bound to the registry lose their binding with it.
         std::function<void(json&)> unbind = [&](json& j) {
             if (j.is_object() && j.contains("target") && j["target"].is_object() &&
                 j["target"].value("component", "") == "AudioManager") {
                 j.erase("target");
                 j.erase("onValueChanged");
             }
             if (j.is_structured())
                 for (auto& e : j) unbind(e);
         };
         unbind(l["objects"]);
         return "object \"" + shipped().path("InGameUI") +
                "\", component InGameUI: expected a sound registry (an AudioManager on one of the level's objects) "
                "for the interface's sounds, found none";
     }},
    {"TwoGameManagers",
     [](json& l) {
         l["objects"].push_back({{"name", "SecondManager"}, {"components", {{{"type", "GameManager"}}}}});
         return "object \"SecondManager\", component GameManager: expected one GameManager in the scene (the game "
                "keeps a single instance of it), found a second one (the first is on object \"" +
                shipped().path("GameManager") + "\")";
     }},
    {"TwoInterfaces",
     [](json& l) {
         const std::string first = shipped().path("InGameUI");
         json copy = topObject(l, first);
         if (copy.contains("instance")) copy["overrides"]["name"] = "SecondUI";
         else copy["name"] = "SecondUI";
         l["objects"].push_back(copy);
         return "object \"SecondUI\", component InGameUI: expected one InGameUI in the scene (the game keeps a "
                "single instance of it), found a second one (the first is on object \"" +
                first + "\")";
     }},
    {"RunnerScaleZero",
     [](json& l) {
         const std::string runner = shipped().path("PlayerMovement");
         setTop(l, runner, "scale", {1, 0, 1});
         return "object \"" + runner.substr(0, runner.find('/')) +
                "\", field \"scale\": expected a scale with no zero axis (the runner rig '" + runner +
                "' plays under it), found [1, 0, 1]";
     }},
    {"RunnerPositionPastTheWorld",
     [](json& l) {
         const std::string runner = shipped().path("PlayerMovement");
         const std::string field = setTop(l, runner, "position", {0, 0, 2e38});
         return "object \"" + runner.substr(0, runner.find('/')) + "\", field \"" + field +
                "\": expected a position within +-1e9 on each axis, found [0,0,2e+38]";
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
         l["objects"].push_back({{"name", "Huge"}, {"components", {{{"type", "BoxCollider"}, {"size", {1e20, 1, 1}}}}}});
         return "object \"Huge\", component BoxCollider: " + kWorldBox + "centre (0, 0, 0), half size (5e+19, 0.5, 0.5)";
     }},
    {"ScalesThatMultiplyPastTheWorld",
     [](json& l) {
         l["objects"].push_back(
             {{"name", "Far"},
              {"scale", {1e5, 1e5, 1e5}},
              {"children",
               {{{"name", "Box"}, {"scale", {1e5, 1e5, 1e5}}, {"components", {{{"type", "BoxCollider"}}}}}}}});
         return "object \"Far/Box\", component BoxCollider: " + kWorldBox +
                "centre (0, 0, 0), half size (5e+09, 5e+09, 5e+09)";
     }},
    {"WallHealthAtIntMin",
     [](json& l) {
         const std::vector<int32_t> rows = setRows(l, [](std::vector<int32_t>& r) { r[0] = kMin; });
         return prizeMessage(shipped().path("finalCreate"), shipped().basePrize, rows);
     }},
    {"PrizeAtIntMax",
     [](json& l) {
         eachComponent(l, "InGameUI", [](json& c) { c["levelEndPrizeMoney"] = kMax; });
         return prizeMessage(shipped().path("finalCreate"), kMax, shipped().rows);
     }},
};

class MalformedLevel : public ::testing::TestWithParam<Malformed>, protected testsupport::GameServices {
protected:
    MalformedLevel() { hooktest::registerAll(); }
};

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
    eachComponent(level, "Door", [&](json& c) {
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
    setRows(level, [](std::vector<int32_t>& r) {
        r[0] = 0;
        r[1] = -5;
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

namespace {

// 150 legal textures of 4096 x 4096 pixels (64 MiB each decoded) in one level: refused when the total
// would pass the level's budget, before the texture that would pass it is made.
TEST_F(MalformedLevel, TexturesPastTheLevelsBudgetAreRefusedBeforeTheyAreMade) {
    json level = levelWithIncludes(kLabel);
    for (int i = 0; i < 150; ++i)
        level["assets"]["texture"]["zzBig" + std::to_string(1000 + i)] = {{"checker", {{"size", 4096}, {"cells", 8}}}};
    engine::SceneLoadResult r = loadLevel(level);
    ASSERT_FALSE(r.ok());
    const std::string& e = r.error();
    EXPECT_EQ(e.rfind(kLabel + ": field \"assets.texture.zzBig10", 0), 0u) << e;
    EXPECT_NE(e.find("\": expected assets of at most 536870912 bytes in all for one level (decoded textures and sound "
                     "samples), found texture \"zzBig10"),
              std::string::npos)
        << e;
    EXPECT_NE(e.find("\" checker of 67108864 bytes, after "), std::string::npos) << e;
    RecordProperty("message", e);
}

}  // namespace
