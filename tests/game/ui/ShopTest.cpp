// The upgrade shop: entries, prices, purchases, the pushes of the saved upgrade values into the active
// thrower, and the level data the shop needs.
#include <ostream>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "game/state/SaveLoadManager.h"
#include "game/twohook/TwoHookPlayer.h"

namespace uitest {
namespace {

// The thrower's own setters recompute its stage and so redraw the hook-tier bar.
template <class P>
constexpr bool kHasUpgradeSetters = requires(P& p) {
    // Being dependent on P, a missing setter makes the constant false instead of stopping the
    // build; with a concrete type here the same expression would be a compile error.
    p.IncrementealRate(1.0f);
    p.IncrementalRange(1.0f);
    p.IncrementalPower(1);
};
// True as soon as Player has all three setters, so the bar test below starts to run without an
// edit here.
constexpr bool kSettersRedrawTheBar = kHasUpgradeSetters<Player>;

// Helpers for reading one shop entry and for adding a two-hook thrower. Ids are 0 rate, 1 range, 2
// power, while the saved keys count from one: id 1 is stored as "incremental2".
class ShopTest : public UiFixture {
protected:
    // Reads through it.ui with no range check, so the interface must be built first and id must be
    // below the number of entries.
    const InGameUI::Incremental& entry(int id) const { return it.ui->incrementals[static_cast<size_t>(id)]; }
    // The level text is the saved level plus one, and the price is the table entry at the saved
    // level. With level 1 saved an entry reads "200" and "Level 2"; at level 3 the default prices
    // are used up and it reads "MAX".
    void expectEntry(int id, const std::string& price, const std::string& level, bool interactable) {
        SCOPED_TRACE("entry " + std::to_string(id));
        EXPECT_EQ(entry(id).priceText->text, price);
        EXPECT_EQ(entry(id).levelText->text, level);
        EXPECT_EQ(entry(id).button->interactable, interactable);
        // The cover is the visible side of a disabled button, so the two must always be opposites.
        EXPECT_EQ(entry(id).disabledCover->activeSelf(), !interactable);
    }
    // A two-hook thrower that has been active (its instance is set).
    TwoHookPlayer* twoHook() {
        auto o = std::make_unique<engine::GameObject>("TwoHook");
        auto* t = o->addComponent<TwoHookPlayer>();
        // The scene takes ownership here; t stays valid because moving the unique_ptr does not
        // move the object.
        scene().adopt(std::move(o));
        return t;
    }
};

TEST_F(ShopTest, WithNothingSavedEveryEntryShowsTheFirstPriceAndTheThrowerGetsTheFirstValues) {
    // First values that differ from the fixture's usual 1, 5 and 10, so a push that never happened
    // cannot pass unnoticed.
    Options o;
    o.rates = {1.25f, 2.0f, 3.0f, 4.0f};
    o.ranges = {5.5f, 6.0f, 7.0f, 8.0f};
    o.powers = {11, 12, 13, 14};
    start(o);
    for (int id = 0; id < 3; ++id) expectEntry(id, "100", "Level 1", false);
    EXPECT_EQ(it.player->attackSpeed, 1.25f) << "replacing the thrower's own defaults";
    EXPECT_EQ(it.player->targetLenght, 5.5f);
    EXPECT_EQ(it.player->attackPower, 11);
}

TEST_F(ShopTest, TheFirstFramePushesTheValuesOfTheSavedLevels) {
    // Three different levels, so a mixed-up key or list shows: rate level 1 gives 1.5, range level
    // 2 gives 7, power level 3 gives 16. They must be in the store before start(), whose first
    // frame reads them.
    ASSERT_TRUE(store.setInt("incremental1", 1));
    ASSERT_TRUE(store.setInt("incremental2", 2));
    ASSERT_TRUE(store.setInt("incremental3", 3));
    start();
    EXPECT_EQ(it.player->attackSpeed, 1.5f);
    EXPECT_EQ(it.player->targetLenght, 7.0f);
    EXPECT_EQ(it.player->attackPower, 16);
    expectEntry(0, "200", "Level 2", false);
    expectEntry(1, "300", "Level 3", false);
    expectEntry(2, "MAX", "Level 4", false);
}

TEST_F(ShopTest, TheFirstFrameRedrawsTheBarOncePerStat) {
    if (!kSettersRedrawTheBar) GTEST_SKIP() << "the thrower has no upgrade setters yet";
    start();
    // One pop for each of the rate, range and power pushes.
    EXPECT_EQ(it.barPop->triggerCount("pop"), 3);
    // Works out to 4 / 8 = 0.5. The bar is also redrawn after the first two pushes, so this checks
    // that the last redraw used all three stats.
    EXPECT_FLOAT_EQ(it.ui->slider->value(), (16.0f - 12.0f) / (20.0f - 12.0f)) << "ends at the full strength";
}

// One amount of money against the first price of 100. The name also becomes the test's suffix, so
// it must be unique and made of letters or digits.
struct AffordCase {
    const char* name;
    int32_t money;
    bool interactable;
};
// GoogleTest finds this operator by the argument's namespace and prints the name in failures
// rather than the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const AffordCase& c) { return o << c.name; }

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from UiFixture.
class AffordTest : public ShopTest, public ::testing::WithParamInterface<AffordCase> {};

TEST_P(AffordTest, AnEntryCanBePressedExactlyWhileTheMoneyCoversItsPrice) {
    ASSERT_TRUE(store.setInt("money", GetParam().money));
    start();
    for (int id = 0; id < 3; ++id) expectEntry(id, "100", "Level 1", GetParam().interactable);
    const int32_t before = SaveLoadManager::GetMoney();
    // click() reports whether the press went through, so the same line covers both outcomes. What
    // a successful purchase changes is checked in the tests below.
    EXPECT_EQ(it.shopButtons[1]->click(), GetParam().interactable);
    if (!GetParam().interactable) {
        EXPECT_EQ(SaveLoadManager::GetMoney(), before) << "a disabled button buys nothing";
        EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(1), 0);
    }
}

// 99, 100 and 101 sit around the first price, which pins the comparison to "money at least the
// price"; -20 checks that a debt buys nothing.
INSTANTIATE_TEST_SUITE_P(Money, AffordTest,
                         ::testing::Values(AffordCase{"Short", 99, false}, AffordCase{"Exact", 100, true},
                                           AffordCase{"More", 101, true}, AffordCase{"Negative", -20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopTest, BuyingRangeSpendsTheFirstPriceSavesLevelOneAndSetsTheRange) {
    // 250 leaves 150 after the first purchase: too little for range's next price of 200, enough
    // for the 100 of the untouched entries. One purchase thus shows both button states.
    ASSERT_TRUE(store.setInt("money", 250));
    start();
    // Haptics are counted from the start of the test, so the purchase is measured as a difference.
    const int hapticsBefore = selections();
    EXPECT_TRUE(it.shopButtons[1]->click());
    EXPECT_EQ(SaveLoadManager::GetMoney(), 150);
    EXPECT_EQ(it.ui->moneyText->text, "150");
    EXPECT_EQ(store.getInt("incremental2"), 1);
    expectEntry(1, "200", "Level 2", false);
    expectEntry(0, "100", "Level 1", true);
    EXPECT_EQ(it.player->targetLenght, 6.0f);
    EXPECT_EQ(it.player->attackSpeed, 1.0f) << "the other stats stay";
    EXPECT_EQ(entry(1).button->gameObject().getComponent<engine::Animator>()->triggerCount("pop"), 1);
    EXPECT_EQ(selections(), hapticsBefore + 1);
    const auto up = eventsOf("upgrade");
    // Fatal on purpose: the next lines index the first event.
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].data["id"], 1);
    EXPECT_EQ(up[0].data["level"], 1);
}

TEST_F(ShopTest, ThePriceTableIsSharedTheNthPurchaseOfAnyUpgradeCostsEntryNMinusOne) {
    ASSERT_TRUE(store.setInt("money", 10000));
    start();
    struct Buy {
        int id;
        int32_t cost;
    };
    // Power is bought three times (100, 200, 300), rate twice (100, 200) and range once (100). The
    // interleaving shows that the price follows the upgrade's own level and not the number of
    // purchases made so far. The final values are powers[3] = 16, rates[2] = 2.0 and ranges[1] =
    // 6.0.
    for (const Buy& b : {Buy{2, 100}, Buy{2, 200}, Buy{0, 100}, Buy{2, 300}, Buy{0, 200}, Buy{1, 100}}) {
        const int32_t before = SaveLoadManager::GetMoney();
        it.ui->BuyIncremental(b.id);
        EXPECT_EQ(before - SaveLoadManager::GetMoney(), b.cost) << "upgrade " << b.id;
    }
    EXPECT_EQ(it.player->attackPower, 16);
    EXPECT_EQ(it.player->attackSpeed, 2.0f);
    EXPECT_EQ(it.player->targetLenght, 6.0f);
}

TEST_F(ShopTest, APurchaseDisablesTheEntriesThatTheRestNoLongerCovers) {
    // 150 covers one purchase but not two. The remaining 50 is below the 200 of the bought entry
    // and the 100 of the other two, so the refresh must reach all entries and not just the pressed
    // one.
    ASSERT_TRUE(store.setInt("money", 150));
    start();
    for (int id = 0; id < 3; ++id) expectEntry(id, "100", "Level 1", true);
    it.shopButtons[0]->click();
    EXPECT_EQ(SaveLoadManager::GetMoney(), 50);
    for (int id = 0; id < 3; ++id) EXPECT_FALSE(entry(id).button->interactable) << id;
}

TEST_F(ShopTest, TheLastPriceLeadsToTheEndOfTheTablesAndNothingMoreCanBeBought) {
    ASSERT_TRUE(store.setInt("money", 10000));
    start();
    // Three prices take power from level 0 to 3 for 100 + 200 + 300 = 600, and level 3 is the
    // fourth and last index of the value list.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(it.shopButtons[2]->click()) << i;
    EXPECT_EQ(SaveLoadManager::GetMoney(), 10000 - 600);
    EXPECT_EQ(it.player->attackPower, 16) << "the last entry of the value list";
    expectEntry(2, "MAX", "Level 4", false);
    EXPECT_FALSE(it.shopButtons[2]->click());
    // The disabled button has already stopped the click above, so this call tests the check inside
    // BuyIncremental itself.
    it.ui->BuyIncremental(2);  // by name, past the button
    EXPECT_EQ(SaveLoadManager::GetMoney(), 10000 - 600) << "no price, nothing bought";
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(2), 3);
}

TEST_F(ShopTest, SavedLevelsBeyondThisLevelsTablesGetTheLastValues) {
    // Level 9 lies past both the three prices and the four values. The value falls back to the
    // last one and the price to "MAX", but the level text still shows the saved number, 9 + 1 =
    // 10.
    ASSERT_TRUE(store.setInt("incremental1", 9));
    ASSERT_TRUE(store.setInt("incremental3", 9));
    start();
    EXPECT_EQ(it.player->attackSpeed, 2.5f);
    EXPECT_EQ(it.player->attackPower, 16);
    expectEntry(0, "MAX", "Level 10", false);
}

TEST_F(ShopTest, AnUpgradeIdOutsideTheShopSpendsNothing) {
    ASSERT_TRUE(store.setInt("money", 1000));
    start();
    // The ids just outside 0 to 2 on either side. 1000 covers any price, so lack of money cannot
    // be why nothing is bought.
    for (int32_t id : {3, -1}) it.ui->BuyIncremental(id);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 1000);
    for (int id = 0; id < 3; ++id) EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(id), 0);
}

TEST_F(ShopTest, TheShopButtonsReachThePurchaseByName) {
    ASSERT_TRUE(store.setInt("money", 1000));
    start();
    EXPECT_TRUE(it.ui->callByName("BuyIncremental(0)"));
    EXPECT_TRUE(it.ui->callByName("BuyIncremental(2)"));
    // An operation name includes its argument, and there is none for id 3, so the call fails
    // before any purchase is tried.
    EXPECT_FALSE(it.ui->callByName("BuyIncremental(3)"));
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(0), 1);
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(2), 1);
}

TEST_F(ShopTest, InTwoHookModeOnlyTheTwoHookThrowerGetsTheValues) {
    ASSERT_TRUE(store.setInt("money", 1000));
    ASSERT_TRUE(store.setInt("incremental2", 1));
    Options o;
    o.twoHookMode = true;
    // Built by hand instead of with start(), because the two-hook thrower has to be in the scene
    // before the first frame pushes the values. The single thrower is there as well, to show that
    // it is passed over.
    it = buildInterface(scene(), o);
    TwoHookPlayer* two = twoHook();
    frames(1);
    EXPECT_EQ(two->targetLenght, 6.0f) << "first frame: the two-hook thrower";
    EXPECT_EQ(two->attackPower, 10);
    // Range level 1 is saved, so a push to the wrong thrower would have made this 6.0.
    EXPECT_EQ(it.player->targetLenght, 5.0f) << "the single thrower keeps its own";
    it.ui->BuyIncremental(2);
    EXPECT_EQ(two->attackPower, 12);
    EXPECT_EQ(it.player->attackPower, 10);
}

TEST_F(ShopTest, ThePickupGivesTheTwoHookThrowerTheSavedValuesNotTheSingleThrowersStats) {
    ASSERT_TRUE(store.setInt("incremental1", 2));
    start();
    // 9.0 is in none of the value lists, so copying the single thrower's stat would show. The
    // saved rate level 2 gives 2.0, and the two unsaved upgrades give their first values, 5.0 and
    // 10.
    it.player->attackSpeed = 9.0f;  // gates have raised it
    TwoHookPlayer* two = twoHook();
    it.ui->startIncrementalForce2();
    EXPECT_EQ(two->attackSpeed, 2.0f);
    EXPECT_EQ(two->targetLenght, 5.0f);
    EXPECT_EQ(two->attackPower, 10);
}

TEST_F(ShopTest, APushReplacesWhatGatesHaveAdded) {
    ASSERT_TRUE(store.setInt("money", 1000));
    start();
    // The purchase sets powers[1] = 12 outright. Adding the step from 10 to 12 on top would have
    // given 27.
    it.player->attackPower = 25;
    it.ui->BuyIncremental(2);
    EXPECT_EQ(it.player->attackPower, 12);
}

// ---- level data

std::vector<std::string> interfaceProblems(const engine::Scene& s) {
    // Keeps the problems of the three interface components in the order validate() reports them;
    // the tests compare whole lists, so that order matters. Problems of other components in the
    // scene are left out.
    std::vector<std::string> out;
    for (const auto& p : engine::ComponentRegistry::global().validate(s))
        if (p.component == "InGameUI" || p.component == "Button" || p.component == "MoneyUIMovement")
            out.push_back(engine::describe(p));
    return out;
}

TEST_F(ShopTest, AWholeInterfacePassesTheLevelChecks) {
    start();
    // The baseline for the tests below: the untouched fixture reports nothing, so what they find
    // comes from their own changes.
    EXPECT_EQ(interfaceProblems(scene()), std::vector<std::string>{});
}

TEST_F(ShopTest, TheShopNeedsThreeEntriesAndValueListsThatCoverEveryLevel) {
    start();
    // The fields are spoiled after start(), so the first frame still runs on a whole interface.
    // With three prices the levels run from 0 to 3, hence the four values asked of each list.
    it.ui->incrementals.pop_back();
    it.ui->incrementals[0].priceText = nullptr;
    it.ui->RangeList.resize(3);
    it.ui->PowerList.clear();
    EXPECT_EQ(interfaceProblems(scene()),
              (std::vector<std::string>{
                  "object \"Canvas\", component InGameUI, field \"incrementals\": needs exactly 3 shop entries "
                  "(rate, range, power), found 2",
                  "object \"Canvas\", component InGameUI, field \"incrementals\": entry 0: priceText not set",
                  "object \"Canvas\", component InGameUI, field \"RangeList\": needs at least 4 entries (one per "
                  "upgrade level, 0 up to the number of prices), found 3",
                  "object \"Canvas\", component InGameUI, field \"PowerList\": needs at least 4 entries (one per "
                  "upgrade level, 0 up to the number of prices), found 0"}));
}

TEST_F(ShopTest, ScreensAndSettingsMustBeSet) {
    start();
    it.ui->moneyText = nullptr;
    // With no prices left, one value per list is enough, so the four-entry lists add no problems
    // of their own.
    it.ui->incrementalPrices.clear();
    // Indices 0 and 1 are used in a row, which relies on destroy() leaving the child in place for
    // now; the frame below lets the removals take effect before the check.
    scene().destroy(it.ui->sadEmojisHolder->child(0));
    scene().destroy(it.ui->sadEmojisHolder->child(1));
    scene().destroy(it.scaler);
    scene().destroy(it.ui->notificationHandleImage->gameObject().getComponent<engine::ui::RectTransform>());
    frames(1);
    EXPECT_EQ(interfaceProblems(scene()),
              (std::vector<std::string>{
                  "object \"Canvas\", component InGameUI, field \"moneyText\": not set",
                  "object \"Canvas\", component InGameUI, field \"sadEmojisHolder\": needs at least one child "
                  "(the emojis, one shown at random)",
                  "object \"Canvas\", component InGameUI, field \"incrementalPrices\": needs at least one price",
                  "object \"Canvas\", component InGameUI, field \"notificationHandleImage\": the handle's object "
                  "needs a RectTransform (the toggle moves it)",
                  "object \"Canvas\", component InGameUI: the interface's object needs a CanvasScaler (the canvas "
                  "it scales)"}));
}

TEST_F(ShopTest, AButtonMustCallAnOperationItsTargetHas) {
    start();
    it.shopButtons[0]->onClick = "BuyIncremental(3)";
    it.startButton->target = nullptr;
    const std::vector<std::string> found = interfaceProblems(scene());
    // Fatal, because both entries are indexed next. The start button comes first although it was
    // spoiled second: it joins the canvas before the shop does.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0],
              "object \"Canvas/TapToStart\", component Button, field \"target\": not set; the press "
              "would call \"StartLevel\" on nothing");
    // rfind from position 0 is a prefix test. The list of operations after "it has" is left open,
    // so a new operation does not break this test.
    EXPECT_EQ(found[1].rfind("object \"Canvas/Shop/Entry0\", component Button, field \"onClick\": InGameUI has no "
                             "operation \"BuyIncremental(3)\"; it has ",
                             0),
              0u)
        << found[1];
}

}  // namespace
}  // namespace uitest
