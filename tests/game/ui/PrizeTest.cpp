// The prize count-up of the level-complete screen, the flying coins, and the add-money handler.
//
// Frames of 0.05 s make the count-up's steps exact: t rises by 0.25 a frame (0, 0.25, 0.5, 0.75, 1).
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "game/state/SaveLoadManager.h"

namespace uitest {
namespace {

// Runs the level-complete sequence frame by frame and checks the order in which prize text, saved
// money and coins change. The tests on the count-up step at 0.05 s, while those that follow a coin
// to its landing or through its flight use the fixture's shorter default frame. The parameterized
// tests compare whole histories gathered by complete(); others read the interface at chosen
// frames. Starting money, prize and coin target are set before start(), and the sequence runs only
// after LevelComp(). The flight tests skip the count-up and clone the coin template directly.
constexpr double kCoarse = 0.05;

class PrizeTest : public UiFixture {
protected:
    // Starts the level-complete sequence and records, frame by frame, the prize text, the saved money
    // and the number of coins made, until the count-up has long ended.
    void complete(int framesToRun = 60) {
        it.ui->LevelComp();
        // The default 60 frames are 3 s, well past the end of the count-up, which falls at about
        // frame 22 (0.2 s to the panel, 0.7 s of hold, then the steps).
        for (int i = 0; i < framesToRun; ++i) {
            frames(1, kCoarse);
            const std::string& t = it.ui->prizeMoneyText->text;
            // A text is kept only when it differs from the last one, so the long hold on "0" gives
            // a single entry. The empty() test has to come first, because back() on an empty
            // vector is undefined.
            if (it.ui->levelCompletePanel->activeSelf() && (texts.empty() || texts.back() != t)) {
                texts.push_back(t);
                // Pushed together with the text, so index i in both vectors describes the same
                // moment.
                savedWhenShown.push_back(SaveLoadManager::GetMoney());
            }
            // Landed coins go, so only the rises count.
            const int made = static_cast<int>(coins().size());
            // This is a net count: a coin that lands in the same frame as another is made would
            // hide it. Tests that compare the groups therefore need a target too far away to
            // reach.
            if (made > lastMade) coinGroups.push_back(made - lastMade);
            lastMade = made;
        }
    }

    std::vector<std::string> texts;  // each new prize text, in order
    std::vector<int32_t> savedWhenShown;
    std::vector<int> coinGroups;  // coins made per frame that made any
    int lastMade = 0;
};

struct CountCase {
    const char* name;
    int32_t prize;
    std::vector<std::string> texts;
};
// GoogleTest prints a failing parameter through this operator, which it finds by
// argument-dependent lookup, so it has to stay in the namespace of the type.
std::ostream& operator<<(std::ostream& o, const CountCase& c) { return o << c.name; }

// WithParamInterface adds only GetParam(), since the test base class already comes in through the
// fixture.
class CountUpTest : public PrizeTest, public ::testing::WithParamInterface<CountCase> {};

// Compares the full list of texts, so a skipped, repeated or extra step fails as well as a wrong
// number.
TEST_P(CountUpTest, ShowsZeroThenCountsUpTruncatingAndEndsOnTheExactPrize) {
    Options o;
    o.prize = GetParam().prize;
    start(o);
    complete();
    EXPECT_EQ(texts, GetParam().texts);
    // The exact prize is shown in the step that saves it.
    ASSERT_FALSE(savedWhenShown.empty());
    EXPECT_EQ(savedWhenShown.back(), GetParam().prize);
    // Each text before the last must have been shown with nothing saved yet. The bound is written
    // as i + 1 < size() so that the unsigned arithmetic cannot wrap.
    for (size_t i = 0; i + 1 < savedWhenShown.size(); ++i) EXPECT_EQ(savedWhenShown[i], 0) << texts[i];
}

// For a prize of 7 the steps are 1.75, 3.5 and 5.25, shown as +1, +3 and +5. For a prize of 0 each
// step reads "+0", and equal neighbours collapse into one entry.
INSTANTIATE_TEST_SUITE_P(Prizes, CountUpTest,
                         ::testing::Values(CountCase{"Hundred", 100, {"0", "+0", "+25", "+50", "+75", "+100"}},
                                           // 0.5 x 7 = 3.5 shows 3: truncation, never rounding up.
                                           CountCase{"SevenTruncates", 7, {"0", "+0", "+1", "+3", "+5", "+7"}},
                                           CountCase{"Zero", 0, {"0", "+0"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frame 17 is still inside the hold, which ends at frame 18 (0.9 s) with "+0". Frame 19 then shows
// "+25" and frame 22 "+100", so each checkpoint sits next to a change and a shift of one frame is
// noticed.
TEST_F(PrizeTest, ThePrizeHoldsZeroFor07SecondsAndCountsUpInAbout02) {
    start();
    it.ui->LevelComp();
    frames(4, kCoarse);  // the panel shows after 0.2 s
    ASSERT_TRUE(it.ui->levelCompletePanel->activeSelf());
    EXPECT_EQ(it.ui->prizeMoneyText->text, "0");
    frames(13, kCoarse);
    EXPECT_EQ(it.ui->prizeMoneyText->text, "0") << "0.65 s of the hold";
    frames(2, kCoarse);
    EXPECT_EQ(it.ui->prizeMoneyText->text, "+25");
    frames(3, kCoarse);
    EXPECT_EQ(it.ui->prizeMoneyText->text, "+100");
    EXPECT_EQ(SaveLoadManager::GetMoney(), 100);
    const auto prize = eventsOf("prize");
    // ASSERT stops the test here if the event is missing, since the next line indexes the first
    // element.
    ASSERT_EQ(prize.size(), 1u);
    EXPECT_EQ(prize[0].data["saved"], 100);
}

struct CoinCase {
    const char* name;
    int32_t prize;
    std::vector<int> groups;
};
std::ostream& operator<<(std::ostream& o, const CoinCase& c) { return o << c.name; }

// Reuses the frame-by-frame record of complete(), but compares the coin groups and not the texts.
class CoinCountTest : public PrizeTest, public ::testing::WithParamInterface<CoinCase> {};

// The number of coins is the prize divided by ten, rounded down: 25 gives 2 coins. They come one
// in the first frame, then at most five a frame.
TEST_P(CoinCountTest, OneCoinPerTenOfPrizeTheFirstAloneTheRestInFives) {
    Options o;
    o.prize = GetParam().prize;
    o.coinTargetAt = {1000.0f, 0.0f, 0.0f};  // far away: no coin lands while they are counted
    start(o);
    complete();
    EXPECT_EQ(coinGroups, GetParam().groups);
}

// A prize of 100 gives 10 coins, made as 1, 5 and 4. Nine and a negative prize make none, so their
// list of groups stays empty.
INSTANTIATE_TEST_SUITE_P(Prizes, CoinCountTest,
                         ::testing::Values(CoinCase{"Nine", 9, {}}, CoinCase{"Ten", 10, {1}},
                                           CoinCase{"TwentyFive", 25, {1, 1}}, CoinCase{"Hundred", 100, {1, 5, 4}},
                                           CoinCase{"Negative", -50, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrizeTest, CoinsStartOnceTheCountUpHasPassedHalfwayAndBeforeThePrizeIsSaved) {
    start();
    it.ui->LevelComp();
    std::string atFirstCoin;
    // Starts at -1, a value the check cannot accept, so a run in which no coin appears fails here
    // too.
    int32_t savedAtFirstCoin = -1;
    for (int i = 0; i < 40 && atFirstCoin.empty(); ++i) {
        frames(1, kCoarse);
        if (!coins().empty()) {
            atFirstCoin = it.ui->prizeMoneyText->text;
            savedAtFirstCoin = SaveLoadManager::GetMoney();
        }
    }
    // t went 0.5 -> 0.75 in the frame before: the test after that frame's wait starts the coins, then
    // the next step shows 0.75 of the prize.
    EXPECT_EQ(atFirstCoin, "+75");
    EXPECT_EQ(savedAtFirstCoin, 0);
}

// A prize of 10 makes exactly one coin, and the distant target keeps it alive through the 30
// frames, so its state can be examined.
TEST_F(PrizeTest, ClonesAreMadeAtThePrizeHolderUnderTheInterfaceWithTheMoverOnAndTheAnimatorOff) {
    Options o;
    o.prize = 10;
    o.coinTargetAt = {1000.0f, 0.0f, 0.0f};
    start(o);
    complete(30);
    const auto made = coins();
    ASSERT_EQ(made.size(), 1u);
    engine::GameObject& coin = made[0]->gameObject();
    EXPECT_EQ(coin.parent(), it.canvas);
    EXPECT_EQ(coin.name(), "Coin(Clone)");
    EXPECT_TRUE(made[0]->enabled());
    EXPECT_FALSE(coin.getComponent<engine::Animator>()->enabled());
    EXPECT_FALSE(it.coinTemplate->getComponent<MoneyUIMovement>()->enabled()) << "the template keeps its mover off";
    // The clone's mover must point at the clone's own rectangle; one still tied to the template
    // would move the wrong object.
    EXPECT_EQ(MoneyUIMovementInspector{*made[0]}.screenRect(), coin.getComponent<engine::ui::RectTransform>());
}

// The counter is sampled each frame and only changes are kept. With 40 saved and a prize of 100, a
// counter that rose coin by coin would leave entries between "40" and "140". The ten pops show
// that later coins still land, although they write the same total.
TEST_F(PrizeTest, EveryLandingCoinSetsTheCounterToTheSavedMoneyAndPopsTheTemplate) {
    ASSERT_TRUE(store.setInt("money", 40));
    start();
    ASSERT_EQ(it.ui->moneyText->text, "40");
    it.ui->LevelComp();
    std::vector<std::string> counter;
    for (int i = 0; i < 200; ++i) {
        frames(1);
        if (counter.empty() || counter.back() != it.ui->moneyText->text) counter.push_back(it.ui->moneyText->text);
    }
    EXPECT_EQ(counter, (std::vector<std::string>{"40", "140"})) << "the first coin writes the full total";
    EXPECT_EQ(it.coinPop->triggerCount("pop"), 10) << "once per coin";
    EXPECT_TRUE(coins().empty()) << "every coin has gone";
}

TEST_F(PrizeTest, ALandedCoinHidesItsImageAndGoesAfterATenthOfASecond) {
    Options o;
    o.prize = 10;
    start(o);
    it.ui->LevelComp();
    MoneyUIMovement* coin = nullptr;
    for (int i = 0; i < 200 && !coin; ++i) {
        frames(1);
        // A coin is caught in the first frame in which it reports its landing, so the frames
        // counted below start from there.
        for (MoneyUIMovement* m : coins())
            if (MoneyUIMovementInspector{*m}.moneyAdded()) coin = m;
    }
    ASSERT_NE(coin, nullptr);
    // The reference is taken while the object lives, because it turns false once the object is
    // destroyed. The raw coin pointer must not be used after that.
    engine::Ref<engine::GameObject> object(coin->object());
    EXPECT_FALSE(coin->gameObject().getComponent<engine::ui::Image>()->enabled());
    EXPECT_LT(std::fabs(coin->gameObject().position().x - it.coinTarget->position().x), 0.02f);
    frames(5);
    EXPECT_TRUE(object) << "it glides on, hidden";
    frames(2);
    EXPECT_FALSE(object);
    EXPECT_EQ(it.coinPop->triggerCount("pop"), 1);
}

// Nine makes no coin, and it is a landing coin that writes the counter. The store therefore
// reaches 14 while the text stays at 5.
TEST_F(PrizeTest, APrizeUnderTenIsSavedButTheCounterKeepsItsValue) {
    ASSERT_TRUE(store.setInt("money", 5));
    Options o;
    o.prize = 9;
    start(o);
    complete();
    EXPECT_EQ(SaveLoadManager::GetMoney(), 14);
    EXPECT_EQ(it.ui->moneyText->text, "5");
    EXPECT_TRUE(coins().empty());
}

TEST_F(PrizeTest, ThePrizeDoesNotRefreshTheShop) {
    ASSERT_TRUE(store.setInt("money", 50));
    start();
    EXPECT_FALSE(it.shopButtons[0]->interactable);
    complete();
    ASSERT_EQ(SaveLoadManager::GetMoney(), 150);
    EXPECT_FALSE(it.shopButtons[0]->interactable) << "the entries keep the affordability they had";
}

// A negative amount goes through the same handler: 250 less 200 leaves 50, which is too little for
// the first entry, so its button locks and its cover returns.
TEST_F(PrizeTest, AddMoneyShowsTheTotalAndRefreshesTheShopEitherWay) {
    start();
    it.ui->AddMoney(250);
    EXPECT_EQ(it.ui->moneyText->text, "250");
    EXPECT_TRUE(it.shopButtons[0]->interactable);
    it.ui->AddMoney(-200);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 50);
    EXPECT_EQ(it.ui->moneyText->text, "50");
    EXPECT_FALSE(it.shopButtons[0]->interactable);
    EXPECT_TRUE(it.covers[0]->activeSelf());
}

// ---- one coin's flight

class CoinFlightTest : public UiFixture {
protected:
    // A coin made from the template at `local` under the canvas, its first frame run.
    MoneyUIMovement* coinAt(engine::Vec3 local, int32_t scatter, bool withTarget = true) {
        auto* tm = it.coinTemplate->getComponent<MoneyUIMovement>();
        // Both settings are written to the template before cloning so that the clone starts with
        // them. They stay on the template for later calls in the same test.
        tm->scatterRange = scatter;
        if (!withTarget) tm->targetPosition = nullptr;
        engine::GameObject* c = scene().instantiate(*it.coinTemplate, it.canvas, false);
        c->setLocalPosition(local);
        auto* m = c->getComponent<MoneyUIMovement>();
        // The template keeps its mover off, so the clone's has to be switched on. The position is
        // set before the first frame because the mover works out its scatter target from it.
        m->setEnabled(true);
        frames(1);
        return m;
    }
};

TEST_F(CoinFlightTest, AScatterRangeOfZeroGrowsTheCoinOnTheSpotThenGlides) {
    start();
    MoneyUIMovement* m = coinAt({1.0f, 2.0f, 0.5f}, 0);
    // The target takes x and y from the start position but sets z to 0, dropping the 0.5.
    EXPECT_EQ(MoneyUIMovementInspector{*m}.firstTarget(), engine::Vec3(1.0f, 2.0f, 0.0f));
    EXPECT_TRUE(MoneyUIMovementInspector{*m}.isMovingToTarget());
    frames(10);
    engine::GameObject& c = m->gameObject();
    EXPECT_NEAR(c.localPosition().x, 1.0f, 1e-6f) << "the scatter does not glide";
    EXPECT_NEAR(c.localPosition().y, 2.0f, 1e-6f);
    EXPECT_GT(c.localScale().x, 1.5f);
    frames(20);  // 0.5 s: the scatter and its pause are over
    EXPECT_FALSE(MoneyUIMovementInspector{*m}.isMovingToTarget());
    EXPECT_GT(c.localPosition().x, 1.5f) << "gliding toward x = 3";
}

// The offsets are whole numbers from -3 up to but not including 3, hence the uneven limits. Sixty
// coins make it very unlikely that either end value never turns up.
TEST_F(CoinFlightTest, AScatterRangeOfThreeMovesByMinusThreeToPlusTwo) {
    start();
    int lowX = 0, highX = 0;
    for (int i = 0; i < 60; ++i) {
        MoneyUIMovement* m = coinAt({10.0f, 20.0f, 0.0f}, 3);
        const engine::Vec3 t = MoneyUIMovementInspector{*m}.firstTarget();
        const float dx = t.x - 10.0f;
        const float dy = t.y - 20.0f;
        EXPECT_GE(dx, -3.0f);
        EXPECT_LE(dx, 2.0f);
        EXPECT_GE(dy, -3.0f);
        EXPECT_LE(dy, 2.0f);
        EXPECT_EQ(dx, std::floor(dx)) << "whole units";
        EXPECT_EQ(t.z, 0.0f);
        // The comparison adds 1 when true, so these count how often each end of the range was
        // reached.
        lowX += dx == -3.0f;
        highX += dx == 2.0f;
        scene().destroy(m->object());
    }
    EXPECT_GT(lowX, 0);
    EXPECT_GT(highX, 0);
}

// At about 60 frames a second, the shortest case of 0.32 s is some 19 frames and the longest of
// 0.48 s some 29. coinAt() has already run one of them, and the limits leave a little room for
// rounding.
TEST_F(CoinFlightTest, TheScatterEndsWithinAThirdOfASecondPlusItsPause) {
    start();
    MoneyUIMovement* m = coinAt({0.0f, 0.0f, 0.0f}, 0);
    int movingFrames = 0;
    for (int i = 0; i < 60 && MoneyUIMovementInspector{*m}.isMovingToTarget(); ++i) {
        frames(1);
        ++movingFrames;
    }
    // 0.27 to 0.33 s of scatter, then 0.05 to 0.15 s of pause.
    EXPECT_GE(movingFrames, 18);
    EXPECT_LE(movingFrames, 30);
}

// The scatter range is 3 here, so a coin that scattered before looking for its target would very
// likely have moved. Position, scale and landing flag all stay untouched for 120 frames.
TEST_F(CoinFlightTest, ACoinWithoutATargetStaysWhereItWasMadeAndNeverLands) {
    start();
    MoneyUIMovement* m = coinAt({1.0f, 1.0f, 0.0f}, 3, false);
    EXPECT_FALSE(MoneyUIMovementInspector{*m}.isMovingToTarget());
    frames(120);
    EXPECT_EQ(m->gameObject().localPosition(), engine::Vec3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(m->gameObject().localScale(), engine::Vec3(1.0f));
    EXPECT_FALSE(MoneyUIMovementInspector{*m}.moneyAdded());
}

}  // namespace
}  // namespace uitest
