// The first level as shipped: it loads, its blocks are laid out for the grab's probes, and played for
// 30 seconds the thrower grabs from several structures and lays the blocks on the belt.
#include <algorithm>
#include <ostream>
#include <set>

#include "tests/support/GameServices.h"
#include "HookFixture.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/SceneList.h"
#include "engine/scene/SceneLoader.h"
#include "game/ui/InGameUI.h"

namespace hooktest {
namespace {

using engine::Vec3;

class FirstLevel : public ::testing::Test, protected testsupport::GameServices {
protected:
    FirstLevel() { registerAll(); }
    engine::Scene* load() {
        engine::SceneLoadOptions o;
        o.assetRoot = HOOKRUN_ASSET_DIR;
        o.buildIndex = 0;
        o.label = "levels/level1.json";
        engine::SceneLoadResult r = engine::loadSceneFile(std::string(HOOKRUN_ASSET_DIR) + "/levels/level1.json", o);
        EXPECT_TRUE(r.ok()) << r.error();
        if (!r.ok()) return nullptr;
        return &runtime.setScene(r.take());
    }

    engine::Runtime runtime;
};

TEST_F(FirstLevel, IsSceneZeroOfTheList) {
    engine::SceneListResult list = engine::SceneList::open(HOOKRUN_ASSET_DIR);
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->path(0), "levels/level1.json");
}

TEST_F(FirstLevel, BlocksSitOnTheGridThatTheProbesReach) {
    engine::Scene* s = load();
    ASSERT_NE(s, nullptr);
    auto structures = s->findAllWithTag("hookable");
    ASSERT_GT(structures.size(), 100u);
    std::set<std::string> colours;
    for (engine::GameObject* b : structures) {
        auto* h = b->getComponent<hookableObj>();
        ASSERT_NE(h, nullptr) << b->path();
        EXPECT_EQ(b->name(), hookableObj::colorName(h->color));
        colours.insert(b->name());
        EXPECT_EQ(b->lossyScale(), Vec3(1.0f)) << "copies are held at world scale 1";
        auto* r = b->getComponent<engine::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sharedMaterial(), h->selectMaterial()) << "a block shows its colour";
        // 0.5-unit blocks; the drawn cube may be a little smaller, to show a gap between neighbours.
        float extent = 0.0f;
        for (const auto& p : r->mesh->positions) extent = std::max(extent, std::abs(p.x));
        EXPECT_GT(extent, 0.2f);
        EXPECT_LE(extent, 0.25f);
        EXPECT_EQ(b->getComponent<engine::BoxCollider>()->size(), Vec3(0.5f));
    }
    EXPECT_GE(colours.size(), 5u);
    // Neighbours 0.5 apart: a block's forward neighbour is 0.5 ahead, in the same structure.
    engine::GameObject* a = s->findByPath("StructureA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->child(1)->localPosition() - a->child(0)->localPosition(), Vec3(0.5f, 0.0f, 0.0f));
}

TEST_F(FirstLevel, ThirtySecondsOfPlayGrabFromSeveralStructuresOntoTheBelt) {
    engine::Scene* s = load();
    ASSERT_NE(s, nullptr);
    runtime.frame(kStepFrame);
    GameManager::GetInstance()->UpdateGameState(GameManager::State::Playing);
    for (int i = 0; i < 50 * 30; ++i) runtime.frame(kStepFrame);

    std::set<std::string> structures;
    int grabbed = 0;
    for (const auto& e : GameEvents::events()) {
        if (e.kind == "throw" && e.data["tag"] == "hookable") {
            const std::string target = e.data["target"];
            structures.insert(target.substr(0, target.find('/')));
        }
        if (e.kind == "grab") grabbed += e.data["blocks"].get<int>();
    }
    EXPECT_GE(structures.size(), 3u);
    EXPECT_GE(grabbed, 20);
    const machineAnim* belt = machineAnim::GetInstance();
    ASSERT_NE(belt, nullptr);
    // Blocks that ran to the end of the belt were taken off it by the boiler gate (on their way in, or in it).
    int atBoiler = 0;
    const engine::GameObject* gate = s->findByPath("BoilerGate");
    s->visitAll([&](engine::GameObject& o) { atBoiler += gate && o.compareTag("voxel") && o.isChildOf(gate); });
    const int laid = static_cast<int>(belt->voxels().size()) + atBoiler;
    EXPECT_GE(laid, grabbed - 10) << "the last haul may still be under way";
    int onBelt = 0;
    for (const auto& e : GameEvents::events()) onBelt += e.kind == "belt";
    EXPECT_EQ(onBelt, laid);
    for (const auto& line : engine::Log::lines()) ADD_FAILURE() << line;
}

// Throw-back with the shipped belt-block template, whose box collider is switched off (the belt
// landing switches it on): the debris still tumble away under physics, pushed down and back and
// spun, and no impulse is dropped.
TEST_F(FirstLevel, ThrownBackBlocksOfTheShippedTemplateBurstIntoTumblingDebris) {
    engine::Scene* s = load();
    ASSERT_NE(s, nullptr);
    const engine::GameObject* tmpl = s->findTemplate("beltBlock");
    ASSERT_NE(tmpl, nullptr);
    ASSERT_FALSE(tmpl->getComponent<engine::BoxCollider>()->enabled()) << "the template as shipped";
    runtime.frame(kStepFrame);
    Player* p = Player::GetInstance();
    ASSERT_NE(p, nullptr);
    engine::GameObject* back = s->createObject("BackPoint", s->findByPath("Runner"));
    back->setLocalPosition({0.0f, 3.0f, -4.0f});
    p->backMachine = true;
    p->backPoint = back;
    p->dustParticle = s->findTemplate("dust");
    GameManager::GetInstance()->UpdateGameState(GameManager::State::Playing);
    std::vector<engine::GameObject*> debris;
    for (int i = 0; i < 50 * 30 && debris.empty(); ++i) {
        runtime.frame(kStepFrame);
        for (const auto& r : s->roots())
            if (r->compareTag("voxel") && r->getComponent<engine::Rigidbody>()) debris.push_back(r.get());
    }
    ASSERT_FALSE(debris.empty()) << "blocks were thrown back and burst";
    EXPECT_EQ(debris.size() % 5, 0u) << "five debris a block";
    const Vec3 at = back->position();
    std::vector<engine::Ref<engine::GameObject>> pieces(debris.begin(), debris.end());
    for (int i = 0; i < 10; ++i) runtime.frame(kStepFrame);  // 0.2 s, before the shrink ends them
    for (const auto& d : pieces) {
        ASSERT_TRUE(d) << "still shrinking";
        const auto* body = d->getComponent<engine::Rigidbody>();
        EXPECT_LT(body->velocity().y, 0.0f);
        EXPECT_GT(body->angularVelocity().y, 0.0f);
        EXPECT_LT(d->position().y, at.y - 0.1f) << "fallen";
        EXPECT_LT(d->position().z, at.z) << "pushed back";
        EXPECT_GT(std::fabs(glm::angle(d->rotation())), 0.001f) << "turned";
    }
    for (const auto& line : engine::Log::lines()) ADD_FAILURE() << line;
}

// The speed-up control pressed five times while paused (time runs at scale 3, the state stays Stop):
// after the resume the hook of the first level still throws, turn after turn.
TEST_F(FirstLevel, FiveSpeedUpPressesWhilePausedLeaveTheThrowLoopAlive) {
    engine::Scene* s = load();
    ASSERT_NE(s, nullptr);
    runtime.frame(kStepFrame);
    InGameUI* ui = InGameUI::GetInstance();
    ASSERT_NE(ui, nullptr);
    ui->StartLevel();
    for (int i = 0; i < 25; ++i) runtime.frame(kStepFrame);
    ui->PauseGame();
    for (int i = 0; i < 5; ++i) ui->IncreaseTimeScale();
    for (int i = 0; i < 100; ++i) runtime.frame(kStepFrame);  // 6 s of game time: a throw fell due
    ASSERT_EQ(GameManager::GetInstance()->state, GameManager::State::Stop);
    int before = 0;
    for (const auto& e : GameEvents::events()) before += e.kind == "throw";
    EXPECT_EQ(before, 0) << "no throw while paused";
    ui->ResumeGame();
    for (int i = 0; i < 50 * 12; ++i) runtime.frame(kStepFrame);
    int throws = 0;
    for (const auto& e : GameEvents::events()) throws += e.kind == "throw";
    EXPECT_GE(throws, 3);
}

// The double-hook pickup of the shipped track met by the first level's runner at each moment of a
// grab: belt blocks still flying finish their flight and land, and what the single thrower holds of
// its grab (copies popping, hanging, half reeled in) goes to the belt at once; no copy stays behind.
enum class Moment { BlocksInFlight, Popping, Hanging, Reeling };
struct PickupMoment {
    const char* name;
    Moment when;
};
std::ostream& operator<<(std::ostream& o, const PickupMoment& m) { return o << m.name; }

class PickupInLevel : public FirstLevel, public ::testing::WithParamInterface<PickupMoment> {
protected:
    // Belt blocks on their way to the belt: still hookable (the landing removes it).
    static std::vector<engine::Ref<engine::GameObject>> flying(engine::Scene& s) {
        std::vector<engine::Ref<engine::GameObject>> out;
        s.visitAll([&](engine::GameObject& o) {
            if (o.compareTag("voxel") && o.activeInHierarchy() && o.getComponent<hookableObj>()) out.emplace_back(&o);
        });
        return out;
    }
    static int copies(engine::Scene& s) {
        int n = 0;
        s.visitAll([&](engine::GameObject& o) { n += o.getComponent<popHookable>() != nullptr; });
        return n;
    }
    static bool reached(Moment m, const Player& p, engine::Scene& s) {
        const size_t n = p.hook.selectHookableList.size();
        const bool hung = p.hook.hookEnd && p.hook.hookEnd->childCount() > 0;
        switch (m) {
            case Moment::BlocksInFlight: return n == 0 && !flying(s).empty();
            case Moment::Popping: return n > 0 && !hung;
            case Moment::Hanging: return hung && p.hook.machineIndex == 0;
            case Moment::Reeling:
                return hung && p.hook.machineIndex > 0 && p.hook.machineIndex < static_cast<int32_t>(n) &&
                       !flying(s).empty();
        }
        return false;
    }
};

TEST_P(PickupInLevel, NothingGrabbedIsLostAndNoCopyStaysBehind) {
    engine::Scene* s = load();
    ASSERT_NE(s, nullptr);
    runtime.frame(kStepFrame);
    Player* p = Player::GetInstance();
    ASSERT_NE(p, nullptr);
    const engine::GameObject* pickupTemplate = s->findTemplate("Pickup");
    ASSERT_NE(pickupTemplate, nullptr) << "the shipped track's pickup";
    GameManager::GetInstance()->UpdateGameState(GameManager::State::Playing);
    bool there = false;
    for (int i = 0; i < 50 * 60 && !there; ++i) {
        runtime.frame(kStepFrame);
        there = reached(GetParam().when, *p, *s);
    }
    ASSERT_TRUE(there) << "the first level's run reaches that moment";
    const size_t inFlight = flying(*s).size();
    const size_t held = p->hook.selectHookableList.size() - static_cast<size_t>(p->hook.machineIndex);
    const int landedBefore = static_cast<int>(std::count_if(GameEvents::events().begin(), GameEvents::events().end(),
                                                            [](const auto& e) { return e.kind == "belt"; }));

    const Vec3 at = p->gameObject().position();
    s->instantiate(*pickupTemplate, Vec3(at.x, 0.0f, at.z), engine::identityRotation());
    runtime.frame(kStepFrame);
    ASSERT_TRUE(GameManager::GetInstance()->TwoHookMode) << "the pickup was taken";
    EXPECT_FALSE(p->gameObject().activeSelf());
    runtime.frame(kStepFrame);  // copies go at the end of the frame they are handed over in
    EXPECT_EQ(copies(*s), 0) << "no copy stays on screen";
    const std::vector<engine::Ref<engine::GameObject>> blocks = flying(*s);
    EXPECT_EQ(blocks.size(), inFlight + held) << "the held copies became belt blocks";

    for (int i = 0; i < 45; ++i) runtime.frame(kStepFrame);  // 0.9 s: every flight of 0.7 s is over
    for (const auto& b : blocks) {
        ASSERT_TRUE(b);
        EXPECT_EQ(b->getComponent<hookableObj>(), nullptr) << b->path() << " landed";
        EXPECT_TRUE(b->getComponent<engine::BoxCollider>()->enabled()) << b->path();
    }
    const int landed = static_cast<int>(std::count_if(GameEvents::events().begin(), GameEvents::events().end(),
                                                      [](const auto& e) { return e.kind == "belt"; }));
    EXPECT_EQ(landed - landedBefore, static_cast<int>(blocks.size()));
    for (const auto& line : engine::Log::lines()) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Moments, PickupInLevel,
                         ::testing::Values(PickupMoment{"BlocksInFlight", Moment::BlocksInFlight},
                                           PickupMoment{"Popping", Moment::Popping},
                                           PickupMoment{"Hanging", Moment::Hanging},
                                           PickupMoment{"Reeling", Moment::Reeling}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hooktest
