#include "game/track/finalCreate.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/AssetFields.h"
#include "engine/render/TextLabel.h"
#include "game/track/finalCube.h"
#include "game/ui/InGameUI.h"

namespace {
// The best depth reached at a finish, in the frame of the final section (written by the runner).
constexpr const char* kHighScoreKey = "highscore";
}  // namespace

void finalCreate::registerType() {
    engine::ComponentRegistry::global()
        .add<finalCreate>("finalCreate")
        .field("finalCube", &finalCreate::finalCube)
        .field("materials", &finalCreate::materials)
        .field("highScore", &finalCreate::highScore)
        .field("healthList", &finalCreate::healthList)
        .validate(&finalCreate::validate)
        .requiresTag("finalDump")
        .requiresTag("Player");
    // Every level ends at its final wall: without one the runner crosses the final section and runs
    // on past the end of the track, and the level can never be won.
    engine::ComponentRegistry::global().addLevelCheck(
        "finalCreate: final wall", [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
            bool found = false;
            std::string final;
            scene.visitAll([&](engine::GameObject& o) {
                found = found || o.getComponent<finalCreate>() != nullptr;
                if (final.empty() && o.compareTag("final")) final = o.path();
            });
            if (found) return;
            out.push_back({final, false, "", "",
                           "expected a final wall (an object with finalCreate) where the level ends, found none"});
        });
    // Each row's value is both health and money of its three cubes, and a level-complete prize is the
    // interface's base prize plus the money of every cube burst: all of it must fit the prize's 32 bits,
    // or the prize (and the money saved from it) would wrap round to a nonsense value.
    engine::ComponentRegistry::global().addSceneCheck(
        "finalCreate: prize range", [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
            int64_t base = 0;
            std::vector<const finalCreate*> walls;
            scene.visitAll([&](engine::GameObject& o) {
                if (const auto* ui = o.getComponent<InGameUI>()) base = ui->levelEndPrizeMoney;
                if (const auto* w = o.getComponent<finalCreate>()) walls.push_back(w);
            });
            for (const finalCreate* w : walls) {
                int64_t least = base;
                int64_t most = base;
                for (size_t i = 0; i < w->healthList.size() && i < static_cast<size_t>(kRows); ++i) {
                    const int64_t money = static_cast<int64_t>(w->healthList[i]) * kCubesPerRow;
                    (money < 0 ? least : most) += money;
                }
                if (least >= std::numeric_limits<int32_t>::min() && most <= std::numeric_limits<int32_t>::max())
                    continue;
                out.push_back({w->gameObject().path(), false, "finalCreate", "healthList",
                               "expected rows whose money (3 cubes a row) with the base prize levelEndPrizeMoney (" +
                                   std::to_string(base) + ") stays within 32 bits (-2147483648 to 2147483647), found " +
                                   "prizes from " + std::to_string(least) + " to " + std::to_string(most)});
            }
        });
}

std::vector<std::pair<std::string, std::string>> finalCreate::validate(const finalCreate& w) {
    std::vector<std::pair<std::string, std::string>> problems;
    if (!w.finalCube) {
        problems.emplace_back("finalCube", "the cube template is not set");
    } else {
        const engine::GameObject& t = *w.finalCube;
        if (!t.getComponent<::finalCube>())
            problems.emplace_back("finalCube", "the cube template '" + t.name() + "' has no finalCube component");
        if (t.childCount() < 2 || !t.child(1)->getComponent<engine::TextLabel>())
            problems.emplace_back("finalCube", "the cube template '" + t.name() +
                                                   "' needs its number label (a TextLabel) on its second child");
    }
    const auto atLeast = [&](const char* field, size_t have) {
        if (have < static_cast<size_t>(kRows))
            problems.emplace_back(field, "needs at least " + std::to_string(kRows) + " entries (one per row), has " +
                                             std::to_string(have));
    };
    atLeast("healthList", w.healthList.size());
    atLeast("materials", w.materials.size());
    for (size_t i = 0; i < w.materials.size() && i < static_cast<size_t>(kRows); ++i)
        if (!w.materials[i]) problems.emplace_back("materials", "entry " + std::to_string(i) + " is empty");
    if (!w.highScore) problems.emplace_back("highScore", "the best-depth marker is not set");
    return problems;
}

void finalCreate::Start() {
    create();
    highScoreSet();
}

void finalCreate::create() {
    if (!finalCube) return;
    const engine::GameObject& source = *finalCube;
    engine::GameObject& wall = gameObject();
    // Rows the level data does not cover are left out rather than read past the end.
    const size_t rows = std::min({static_cast<size_t>(kRows), healthList.size(), materials.size()});
    for (size_t r = 0; r < rows; ++r) {
        const engine::Vec3 offsets[3] = {{0.0f, 0.0f, 0.0f}, {kSideOffset, 0.0f, 0.0f}, {-kSideOffset, 0.0f, 0.0f}};
        for (const engine::Vec3& offset : offsets) {
            engine::GameObject* cube = scene().instantiate(source, wall.position(), engine::identityRotation(), &wall);
            cube->setLocalPosition(startPos + offset);
            if (cube->childCount() > 1)
                if (auto* label = cube->child(1)->getComponent<engine::TextLabel>())
                    label->text = std::to_string(healthList[r]);
            if (auto* c = cube->getComponent<::finalCube>()) {
                c->health = healthList[r];
                c->money = healthList[r];
                c->cubeMaterial = materials[r];
            }
        }
        startPos += engine::Vec3(0.0f, 0.0f, kRowStep);
    }
}

void finalCreate::highScoreSet() {
    engine::PreferenceStore& store = engine::PreferenceStore::current();
    if (!highScore || !store.hasKey(kHighScoreKey)) return;
    engine::Vec3 p = highScore->localPosition();
    p.z = store.getFloat(kHighScoreKey);
    highScore->setLocalPosition(p);
    highScore->SetActive(true);
}
