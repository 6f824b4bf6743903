/*
 * Plays the wall at the end of a level: placing its cubes, hitting and bursting them, and sending
 * coins to the runner. The fixture builds a cube template and the tagged objects around it; wall()
 * lets finalCreate fill its rows from that template, while cube() places a single clone. Hits go
 * in through PopText(), and their results are read from the cube, the children of dump, the prize
 * on ui and GameEvents. Coins need step() to move on, so the flight tests count frames. The last
 * tests damage the wall's or the template's data and compare the registry's findings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "game/track/finalCreate.h"
#include "game/track/finalCube.h"
#include "game/ui/InGameUI.h"
#include "tests/game/track/TrackFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

constexpr int kPieces = 12;  // pieces of the template cube; groups 1..10 take pieces 0..9, one each,
                             // except group 1, which takes pieces 0 and 10

// The end of a level: the interface, the runner, the dump for thrown-off parts, and a cube template
// with its label, body, pieces and groups, kept under an inactive holder so that it never wakes.
class FinalWallTest : public tracktest::TrackFixture {
protected:
    FinalWallTest() {
        // The in-memory store is made current before anything wakes, so the wall's saved depth is
        // read from it and starts out missing.
        store.openInMemory([](const std::string&) {});
        engine::PreferenceStore::setCurrent(&store);
        ui = scene().createObject("Canvas")->addComponent<InGameUI>();
        // Not zero, so money added to the prize can be told from money that replaced it.
        ui->levelEndPrizeMoney = 100;
        runner = scene().createObject("Runner");
        runner->setTag("Player");
        runner->setPosition({0.0f, 1.0f, 30.0f});
        dump = scene().createObject("FinalDump");
        dump->setTag("finalDump");
        final = scene().createObject("Final");
        final->setTag("final");
        final->setPosition({0.0f, 0.0f, 40.0f});
        marker = scene().createObject("BestDepth", final);
        // x and y get values of their own because placing the marker at a saved depth may change z
        // alone.
        marker->setLocalPosition({2.0f, 0.5f, 7.0f});
        marker->SetActive(false);

        GameObject* holder = scene().createObject("Templates");
        holder->SetActive(false);
        cubeTemplate = makeCube(holder);
        coinTemplate = scene().createObject("Coin", holder);
        coinTemplate->addComponent<engine::BoxCollider>()->setSize(Vec3(0.2f));
        coinTemplate->addComponent<engine::Rigidbody>();
        smokeTemplate = scene().createObject("Smoke", holder);
        // Filled in after makeCube(), since the coin and smoke templates are built later than the
        // cube. Clones of the cube then throw copies of these two.
        finalCube* c = cubeTemplate->getComponent<finalCube>();
        c->moneyTemplate = coinTemplate;
        c->smokeTemplate = smokeTemplate;
        wake();
    }
    // store is a member and is destroyed before the base fixture, so the current pointer is
    // cleared first and does not dangle during the rest of the teardown.
    ~FinalWallTest() override { engine::PreferenceStore::setCurrent(nullptr); }

    GameObject* makeCube(GameObject* holder) {
        GameObject* cube = scene().createObject("Cube", holder);
        cube->setTag("finalCube");
        cube->addComponent<engine::BoxCollider>();
        auto* c = cube->addComponent<finalCube>();
        GameObject* body = scene().createObject("Body", cube);
        c->skinnedMeshRenderer = body->addComponent<engine::SkinnedMeshRenderer>();
        // The order of creation counts: the label must be the cube's second child, after Body,
        // because the level check and the tests look for it there.
        GameObject* label = scene().createObject("Label", cube);
        label->addComponent<engine::Animator>();
        c->text = label->addComponent<engine::TextLabel>();
        GameObject* pieces = scene().createObject("Pieces", cube);
        c->cubeParent = pieces;
        std::vector<GameObject*> made;
        for (int i = 0; i < kPieces; ++i) {
            GameObject* p = scene().createObject("Piece" + std::to_string(i), pieces);
            p->setLocalPosition({0.1f * static_cast<float>(i), 0.0f, 0.0f});
            p->addComponent<engine::BoxCollider>()->setSize(Vec3(0.1f));
            p->addComponent<engine::Rigidbody>()->setIsKinematic(true);
            made.push_back(p);
        }
        // The ten groups are separate members, so an array of pointers lets the loop fill them by
        // index: g = 0 puts Piece0 into group1, g = 9 puts Piece9 into group10. Piece10 then joins
        // group1, which makes a group of two, and Piece11 stays without a group.
        std::vector<engine::Ref<GameObject>>* groups[] = {&c->group1, &c->group2, &c->group3, &c->group4, &c->group5,
                                                          &c->group6, &c->group7, &c->group8, &c->group9, &c->group10};
        for (int g = 0; g < 10; ++g) groups[g]->emplace_back(made[static_cast<size_t>(g)]);
        c->group1.emplace_back(made[10]);
        return cube;
    }

    // A wall whose rows all hold `value` unless a list is given.
    finalCreate* wall(std::vector<int32_t> health = {}) {
        // An empty list stands for ten rows of 25; a given list is passed on at whatever length it
        // has.
        if (health.empty()) health.assign(10, 25);
        GameObject* w = scene().createObject("Wall", final);
        w->setLocalPosition({0.0f, 0.0f, 0.0f});
        auto* fc = w->addComponent<finalCreate>();
        fc->finalCube = cubeTemplate;
        for (int i = 0; i < 10; ++i) {
            // The fixture's list grows with each wall, so indices 0 to 9 belong to the first wall
            // a test builds.
            materials.push_back(engine::makeMaterial("row" + std::to_string(i)));
            fc->materials.push_back(materials.back());
        }
        fc->healthList = std::move(health);
        fc->highScore = marker;
        // The rows are created during this call, so the lists, template and marker have to be set
        // before it.
        wake();
        return fc;
    }
    // One placed cube with this health and money, off the wall.
    finalCube* cube(int32_t health, int32_t money) {
        // The clone stands outside the inactive holder, so it can wake. Health and money are set
        // before wake() so that it starts with them.
        GameObject* o = scene().instantiate(*cubeTemplate, Vec3(0.0f, 0.0f, 50.0f), engine::identityRotation());
        auto* c = o->getComponent<finalCube>();
        c->health = health;
        c->money = money;
        wake();
        return c;
    }
    int countUnder(GameObject* parent, const std::string& name) const {
        int n = 0;
        for (const auto& ch : parent->children())
            if (ch->name() == name) ++n;
        return n;
    }
    int coins() const { return countUnder(dump, "Coin(Clone)"); }
    int smokes() const { return countUnder(dump, "Smoke(Clone)"); }
    // An empty Ref gives false, so a piece that was destroyed does not count as thrown off.
    bool thrownOff(const engine::Ref<GameObject>& piece) const { return piece && piece->parent() == dump; }

    engine::PreferenceStore store;
    InGameUI* ui = nullptr;
    GameObject* runner = nullptr;
    GameObject* dump = nullptr;
    GameObject* final = nullptr;
    GameObject* marker = nullptr;
    GameObject* cubeTemplate = nullptr;
    GameObject* coinTemplate = nullptr;
    GameObject* smokeTemplate = nullptr;
    std::vector<engine::MaterialPtr> materials;
};

TEST_F(FinalWallTest, TenRowsOfThreeCubesAtLocalZ3To39AndX0ThenPlusAndMinus1Point5) {
    // The eleventh entry, 99, must be ignored. Rows 0 to 9 take 1 to 10 both as health and as
    // money.
    finalCreate* w = wall({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 99});
    GameObject& o = w->gameObject();
    ASSERT_EQ(o.childCount(), 30u);
    const float xs[3] = {0.0f, 1.5f, -1.5f};
    for (int r = 0; r < 10; ++r) {
        for (int k = 0; k < 3; ++k) {
            // Children are in row order, three to a row: row 2, cube 1 is child 7, at x 1.5 and z
            // 3 + 4 * 2 = 11.
            GameObject* c = o.child(static_cast<size_t>(r * 3 + k));
            const std::string at = "row " + std::to_string(r) + " cube " + std::to_string(k);
            EXPECT_EQ(c->name(), "Cube(Clone)") << at;
            EXPECT_EQ(c->localPosition(), Vec3(xs[k], 0.015f, 3.0f + 4.0f * static_cast<float>(r))) << at;
            auto* fc = c->getComponent<finalCube>();
            EXPECT_EQ(fc->health, r + 1) << at;
            EXPECT_EQ(fc->money, r + 1) << at;
            EXPECT_EQ(fc->cubeMaterial, materials[static_cast<size_t>(r)]) << at;
            EXPECT_EQ(c->child(1)->getComponent<engine::TextLabel>()->text, std::to_string(r + 1)) << at;
            ASSERT_EQ(fc->skinnedMeshRenderer->sharedMaterials().size(), 1u) << at;
            EXPECT_EQ(fc->skinnedMeshRenderer->sharedMaterial(), materials[static_cast<size_t>(r)])
                << "the body shows its row's material from its first frame, " << at;
        }
    }
}

TEST_F(FinalWallTest, CubesKeepTheWorldsOrientationOnARotatedWall) {
    final->setEulerAngles({0.0f, 30.0f, 0.0f});
    finalCreate* w = wall();
    const engine::Quat r = w->gameObject().child(0)->rotation();
    // A quaternion and its negative are the same rotation, hence abs(). Had the cube taken over
    // the 30 degrees, w would be the cosine of 15 degrees, about 0.966. The local position ignores
    // the turn: child 4 is row 1, cube 1, at z 3 + 4 = 7.
    EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-6f);
    EXPECT_EQ(w->gameObject().child(4)->localPosition(), Vec3(1.5f, 0.015f, 7.0f));
}

TEST_F(FinalWallTest, RowValue25WithPower10Reads15Then5ThenBurstsWith6CoinsAnd25ForThePrize) {
    finalCube* c = wall()->gameObject().child(0)->getComponent<finalCube>();
    const auto& pop = *c->text->gameObject().getComponent<engine::Animator>();

    c->PopText(10);
    EXPECT_EQ(c->text->text, "15");
    EXPECT_TRUE(thrownOff(c->group1[0]) && thrownOff(c->group1[1])) << "group 1 falls";
    EXPECT_FALSE(thrownOff(c->group2[0]));
    // A shed piece becomes dynamic and a trigger, so it falls without pushing other bodies. Pieces
    // thrown by a burst differ: they stay solid.
    auto* piece = c->group1[0]->getComponent<engine::Rigidbody>();
    EXPECT_FALSE(piece->isKinematic());
    EXPECT_TRUE(c->group1[0]->getComponent<engine::BoxCollider>()->isTrigger());

    c->PopText(10);
    EXPECT_EQ(c->text->text, "5");
    EXPECT_TRUE(thrownOff(c->group2[0])) << "group 2 falls";
    EXPECT_FALSE(c->burst());
    EXPECT_EQ(ui->levelEndPrizeMoney, 100);

    // 5 - 10 = -5 ends the cube. Its money of 25 gives 25 / 4 = 6 coins and raises the prize from
    // 100 to 125.
    c->PopText(10);
    EXPECT_TRUE(c->burst());
    EXPECT_FALSE(c->gameObject().getComponent<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(c->text->gameObject().activeSelf());
    EXPECT_EQ(coins(), 6);
    EXPECT_EQ(smokes(), 1);
    EXPECT_EQ(ui->levelEndPrizeMoney, 125);
    EXPECT_EQ(pop.triggerCount("pop"), 3);

    // Events with a "what" are written as kind:what, others as the bare kind. The last hit records
    // itself first, then the burst, then the new prize.
    std::vector<std::string> kinds;
    for (const auto& e : GameEvents::events())
        kinds.push_back(e.kind + (e.data.contains("what") ? ":" + e.data["what"].get<std::string>() : ""));
    EXPECT_EQ(kinds, (std::vector<std::string>{"cube:hit", "cube:hit", "cube:hit", "cube:burst", "prize"}));
    EXPECT_EQ(GameEvents::events().back().data["levelEndPrizeMoney"], 125);
}

struct CoinCase {
    int32_t money;
    int32_t coins;
};
std::ostream& operator<<(std::ostream& o, const CoinCase& c) { return o << "money " << c.money; }

class FinalCubeCoinTest : public FinalWallTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(FinalCubeCoinTest, ABurstThrowsMoneyOverFourCoinsAtLeastOneAndNoneForANegativeQuotient) {
    const CoinCase& p = GetParam();
    // Integer division cuts toward zero, so 3 / 4 and -3 / 4 are both 0 and are raised to one
    // coin, while -4 / 4 = -1 gives none.
    EXPECT_EQ(finalCube::coinCount(p.money), p.coins);
    // Health 1 against a hit of 10 bursts the cube at once.
    cube(1, p.money)->PopText(10);
    EXPECT_EQ(coins(), p.coins);
    EXPECT_EQ(ui->levelEndPrizeMoney, 100 + p.money) << "the money reaches the prize, not through the coins";
}

INSTANTIATE_TEST_SUITE_P(Money, FinalCubeCoinTest,
                         ::testing::Values(CoinCase{3, 1}, CoinCase{4, 1}, CoinCase{8, 2}, CoinCase{0, 1},
                                           CoinCase{-3, 1}, CoinCase{-4, 0}, CoinCase{-9, 0}, CoinCase{25, 6}));

TEST_F(FinalWallTest, ABurstCubeIgnoresLaterHits) {
    finalCube* c = cube(5, 40);
    c->PopText(10);
    ASSERT_TRUE(c->burst());
    // Noted after the burst, to be compared after two more hits. The one of -100 would raise the
    // health if it were counted. The 40 / 4 = 10 coins and the prize of 140 must stay too.
    const int32_t health = c->health;
    const size_t events = GameEvents::events().size();
    const int pops = c->text->gameObject().getComponent<engine::Animator>()->triggerCount("pop");
    c->PopText(10);
    c->PopText(-100);
    EXPECT_EQ(c->health, health);
    EXPECT_EQ(coins(), 10);
    EXPECT_EQ(smokes(), 1);
    EXPECT_EQ(ui->levelEndPrizeMoney, 140);
    EXPECT_EQ(GameEvents::events().size(), events);
    EXPECT_EQ(c->text->gameObject().getComponent<engine::Animator>()->triggerCount("pop"), pops);
}

TEST_F(FinalWallTest, HealthZeroOrLessBurstsOnTheFirstHit) {
    finalCube* c = cube(0, 0);
    c->PopText(1);
    EXPECT_TRUE(c->burst());
    finalCube* d = cube(30, 30);
    d->PopText(0);
    EXPECT_FALSE(d->burst()) << "a hit of 0 leaves 30";
    EXPECT_EQ(d->text->text, "30");
}

TEST_F(FinalWallTest, AfterTenSurvivingHitsNothingIsShedButHealthStillCountsDown) {
    finalCube* c = cube(1000, 1000);
    // Hits 1 to 10 each shed a group; 11 and 12 find none left but still lower the health: 1000 -
    // 12 = 988.
    for (int i = 0; i < 12; ++i) c->PopText(1);
    EXPECT_EQ(c->health, 988);
    EXPECT_EQ(c->surviving(), 12);
    EXPECT_EQ(c->text->text, "988");
    // Groups 1..10 took pieces 0..10; pieces 11 is in no group and stays on the cube.
    EXPECT_EQ(c->cubeParent->childCount(), 1u);
    EXPECT_EQ(c->cubeParent->child(0)->name(), "Piece11");
}

TEST_F(FinalWallTest, ACubeWithSevenPiecesLeftThrowsThreeAndRemovesFour) {
    finalCube* c = cube(100, 8);
    for (int i = 0; i < 4; ++i) c->PopText(1);  // groups 1..4: five pieces
    ASSERT_EQ(c->cubeParent->childCount(), 7u);
    // Refs, because the burst removes some of these pieces: a Ref to a destroyed object tests
    // false, where a raw pointer would dangle.
    std::vector<engine::Ref<GameObject>> left;
    for (const auto& p : c->cubeParent->children()) left.emplace_back(p.get());
    c->PopText(1000);
    ASSERT_TRUE(c->burst());
    EXPECT_EQ(c->cubeParent->childCount(), 0u);
    // The cube has already let go of its pieces; after this step the removed ones are gone, and
    // the Refs that still hold are the flying ones.
    step();
    int flying = 0;
    for (const auto& p : left) {
        if (!p) continue;
        ++flying;
        EXPECT_EQ(p->parent(), dump);
        EXPECT_FALSE(p->getComponent<engine::Rigidbody>()->isKinematic());
        EXPECT_FALSE(p->getComponent<engine::BoxCollider>()->isTrigger()) << "the burst's pieces stay solid";
    }
    EXPECT_EQ(flying, 3);
    EXPECT_TRUE(left[0] && left[1] && left[2]) << "the first three children fly";
}

TEST_F(FinalWallTest, CoinsPauseLoseTheirBodyThenFlyToTheRunnerFor18TicksAndGoOnThe19th) {
    cube(1, 12)->PopText(10);
    ASSERT_EQ(coins(), 3);
    std::vector<engine::Ref<GameObject>> flying;
    for (const auto& ch : dump->children())
        if (ch->name() == "Coin(Clone)") flying.emplace_back(ch.get());
    std::map<size_t, int> bodyGone, removed;
    // 80 frames are enough for the slowest coin allowed: 36 for the pause and 19 for the flight
    // make 55. Each map keeps the first frame at which a coin had lost its Rigidbody or was gone.
    for (int frame = 1; frame <= 80; ++frame) {
        step();
        for (size_t i = 0; i < flying.size(); ++i) {
            if (!flying[i]) {
                if (!removed.count(i)) removed[i] = frame;
            } else if (!flying[i]->getComponent<engine::Rigidbody>() && !bodyGone.count(i)) {
                bodyGone[i] = frame;
            }
        }
    }
    ASSERT_EQ(removed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(bodyGone.count(i)) << i;
        // The bounds fit steps of 0.02 s: 0.3 s is 15 steps and 0.7 s is 35, with one frame to
        // spare.
        EXPECT_GE(bodyGone[i], 15) << "a pause of at least 0.3 s";
        EXPECT_LE(bodyGone[i], 36) << "a pause of at most 0.7 s";
        EXPECT_EQ(removed[i] - bodyGone[i], 19) << "18 moving ticks, removed on the 19th";
    }
}

// Writes down where its object stood when it was destroyed.
struct LastPlace : engine::Component {
    // Static because the test holds no pointer to the cloned coin's component. It outlives a test,
    // so it has to be cleared before use.
    static inline std::vector<Vec3> seen;
    void OnDestroy() override { seen.push_back(gameObject().position()); }
};

TEST_F(FinalWallTest, ACoinEndsItsFlightOnTheRunner) {
    engine::ComponentRegistry::global().add<LastPlace>("LastPlace");
    LastPlace::seen.clear();
    // Put on the template, so the coin thrown by the burst carries a copy.
    coinTemplate->addComponent<LastPlace>();
    cube(1, 1)->PopText(10);
    ASSERT_EQ(coins(), 1);
    // More than the longest pause and flight together, 36 + 19 = 55 frames.
    step(60);
    EXPECT_EQ(coins(), 0);
    ASSERT_EQ(LastPlace::seen.size(), 1u);
    EXPECT_EQ(LastPlace::seen[0], runner->position());
}

TEST_F(FinalWallTest, TheBestDepthMarkerShowsAtTheSavedDepthOnlyWhenOneIsSaved) {
    wall();
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(marker->localPosition(), Vec3(2.0f, 0.5f, 7.0f));

    // The first wall found no saved value and left the marker hidden where it was. The second one
    // wakes after the save and changes z alone, from 7 to 21.5.
    ASSERT_TRUE(store.setFloat("highscore", 21.5f));
    wall();
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_EQ(marker->localPosition(), Vec3(2.0f, 0.5f, 21.5f));
}

// ---- level data checks

// What the checks find in the wall's and the cubes' data (the interface here has no tier bar).
std::vector<std::string> problems(const engine::Scene& s) {
    std::vector<std::string> out;
    for (const auto& p : engine::ComponentRegistry::global().validate(s))
        if (p.component == "finalCreate" || p.component == "finalCube") out.push_back(engine::describe(p));
    return out;
}

TEST_F(FinalWallTest, AWellFormedWallAndTemplatePassTheLevelChecks) {
    wall();
    EXPECT_EQ(problems(scene()), std::vector<std::string>{});
}

TEST_F(FinalWallTest, FewerThanTenRowsOfHealthOrMaterialsAreRejected) {
    finalCreate* w = wall();
    // The cubes are already placed, so shrinking the lists affects just the checks. Three
    // materials and a null make four entries, which gives two findings: too few rows, and entry 3,
    // counted from 0, is empty.
    w->healthList.resize(9);
    w->materials.resize(3);
    w->materials.push_back(nullptr);
    EXPECT_EQ(problems(scene()),
              (std::vector<std::string>{
                  "object \"Final/Wall\", component finalCreate, field \"healthList\": needs at least 10 entries "
                  "(one per row), has 9",
                  "object \"Final/Wall\", component finalCreate, field \"materials\": needs at least 10 entries (one "
                  "per row), has 4",
                  "object \"Final/Wall\", component finalCreate, field \"materials\": entry 3 is empty"}));
}

TEST_F(FinalWallTest, ATemplateWithoutItsLabelOrPieceBodiesIsRejected) {
    finalCreate* w = wall();
    // Put under the inactive holder so that it never wakes. Having neither a finalCube nor a
    // second child, it gives two findings.
    GameObject* bare = scene().createObject("Bare", cubeTemplate->parent());
    bare->addComponent<engine::BoxCollider>();
    w->finalCube = bare;
    // group3[0] is Piece2, which the checks reach through cubeParent and again through group3, so
    // one lost Rigidbody gives two findings. The clones on the wall were made earlier and keep
    // theirs.
    scene().destroy(cubeTemplate->getComponent<finalCube>()->group3[0]->getComponent<engine::Rigidbody>());
    step();
    const auto found = problems(scene());
    EXPECT_EQ(found.size(), 4u);
    const std::vector<std::string> expected = {
        "object \"Templates/Cube\", component finalCube, field \"cubeParent\": piece 'Piece2' needs a Rigidbody and a "
        "BoxCollider",
        "object \"Templates/Cube\", component finalCube, field \"group3\": piece 'Piece2' needs a Rigidbody and a "
        "BoxCollider",
        "object \"Final/Wall\", component finalCreate, field \"finalCube\": the cube template 'Bare' has no finalCube "
        "component",
        "object \"Final/Wall\", component finalCreate, field \"finalCube\": the cube template 'Bare' needs its number "
        "label (a TextLabel) on its second child"};
    // Searches without regard to order; together with the count of 4 this leaves no room for a
    // further finding.
    for (const auto& e : expected) EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << e;
}

}  // namespace
