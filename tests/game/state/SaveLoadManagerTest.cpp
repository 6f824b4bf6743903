/*
 * Runs the static SaveLoadManager functions against a real PreferenceStore and checks what each
 * call answers and what it leaves stored. The functions take no store argument and work on the
 * current one, so the fixture makes its own store current before a test body runs and clears that
 * again afterwards. Most tests seed keys with fill, make one or more calls and compare the whole
 * store through contents, so a stray key fails as surely as a wrong value. The restart test stands
 * apart: it writes through one store on a folder and reads through a second one opened on the same
 * folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/PreferenceStore.h"
#include "game/state/SaveLoadManager.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PreferenceStore;
using engine::PreferenceType;

// The two ends of the 32-bit range, for the wrap cases: kIntMax + 1 gives kIntMin, and kIntMin - 1
// gives kIntMax.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// Integer keys only, so a whole store compares as one map.
using IntValues = std::map<std::string, int32_t>;

// The test framework builds a new fixture for each test, so no test sees the keys of another.
class SaveLoadManagerTest : public testing::Test {
protected:
    void SetUp() override { PreferenceStore::setCurrent(&store); }
    // Runs while the store member still exists, so the current pointer is cleared before the store
    // is destroyed.
    void TearDown() override { PreferenceStore::setCurrent(nullptr); }

    // A failed write ends this helper, not the calling test, which then goes on and fails at its
    // own comparison.
    void fill(const IntValues& values) {
        for (const auto& [key, value] : values) ASSERT_TRUE(store.setInt(key, value));
    }

    // Reads every entry as an integer and reports by key an entry of another type. Tests that
    // store the float sound volume therefore look at the entries directly.
    IntValues contents() const {
        IntValues values;
        for (const auto& e : store.allEntries()) {
            EXPECT_EQ(e.type, PreferenceType::Int) << e.key;
            values[e.key] = e.intValue;
        }
        return values;
    }

    PreferenceStore store;  // in memory
};

TEST_F(SaveLoadManagerTest, EmptyStoreAnswersWithTheAbsentValues) {
    EXPECT_EQ(SaveLoadManager::GetMoney(), 0);
    EXPECT_EQ(SaveLoadManager::GetFakeLevel(), 1);
    EXPECT_EQ(SaveLoadManager::GetLastPlayedLevel(), 0);
    EXPECT_TRUE(SaveLoadManager::GetHapticState());
    EXPECT_EQ(SaveLoadManager::getSoundVolume(), 1.0f);
    for (int id = 0; id < 3; ++id) EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(id), 0) << id;
    EXPECT_FALSE(SaveLoadManager::IsRateUsShowed());
    // The high score has no getter in this test, so its absence is checked on the key itself.
    EXPECT_FALSE(store.hasKey("highscore"));
    EXPECT_TRUE(store.allEntries().empty()) << "getters never write";
}

// A stored value that equals another key's absent value must read as stored, not as absent.
TEST_F(SaveLoadManagerTest, StoredValuesWinOverTheAbsentValues) {
    // Each value differs from what its own getter answers on an empty store: 0 instead of 1, 4
    // instead of 0, -7 instead of 0. Negative money comes back as stored, not held at zero.
    fill({{"fakeLevel", 0}, {"lastPlayedLevel", 4}, {"money", -7}});
    ASSERT_TRUE(store.setFloat("soundVolume", 0.0f));
    EXPECT_EQ(SaveLoadManager::GetFakeLevel(), 0);
    EXPECT_EQ(SaveLoadManager::GetLastPlayedLevel(), 4);
    EXPECT_EQ(SaveLoadManager::GetMoney(), -7);
    EXPECT_EQ(SaveLoadManager::getSoundVolume(), 0.0f);
}

struct WriteCase {
    const char* name;
    IntValues before;
    std::function<void()> action;
    IntValues after;  // the whole store afterwards
};

TEST_F(SaveLoadManagerTest, SettersStoreExactlyTheirKey) {
    // A step on an empty store starts from the absent value: fake level 1 + 1 = 2, money 0 - 15 =
    // -15. Spending does not check the balance, so 50 out of 30 leaves -20.
    const WriteCase cases[] = {
        {"IncreaseFakeLevel on empty", {}, [] { SaveLoadManager::IncreaseFakeLevel(); }, {{"fakeLevel", 2}}},
        {"IncreaseFakeLevel from 5", {{"fakeLevel", 5}}, [] { SaveLoadManager::IncreaseFakeLevel(); }, {{"fakeLevel", 6}}},
        {"UseMoney 50 of 30", {{"money", 30}}, [] { SaveLoadManager::UseMoney(50); }, {{"money", -20}}},
        {"UseMoney on empty", {}, [] { SaveLoadManager::UseMoney(15); }, {{"money", -15}}},
        {"AddMoney 100 twice on empty",
         {},
         [] {
             // The second call has to read what the first one stored: 0 + 100 + 100 = 200.
             SaveLoadManager::AddMoney(100);
             SaveLoadManager::AddMoney(100);
         },
         {{"money", 200}}},
        {"AddMoney negative", {{"money", 30}}, [] { SaveLoadManager::AddMoney(-40); }, {{"money", -10}}},
        {"AddMoney wraps at 32 bits", {{"money", kIntMax}}, [] { SaveLoadManager::AddMoney(1); }, {{"money", kIntMin}}},
        {"UseMoney wraps at 32 bits", {{"money", kIntMin}}, [] { SaveLoadManager::UseMoney(1); }, {{"money", kIntMax}}},
        {"SetLastPlayedLevel",
         {{"lastPlayedLevel", 2}},
         [] { SaveLoadManager::SetLastPlayedLevel(3); },
         {{"lastPlayedLevel", 3}}},
        {"SetHapticState off", {}, [] { SaveLoadManager::SetHapticState(0); }, {{"hapticState", 0}}},
        {"SetHapticState stores any value", {}, [] { SaveLoadManager::SetHapticState(2); }, {{"hapticState", 2}}},
        {"IncreaseIncrementalLevel 0 on empty",
         {},
         [] { SaveLoadManager::IncreaseIncrementalLevel(0); },
         {{"incremental1", 1}}},
        {"IncreaseIncrementalLevel 1",
         {{"incremental2", 4}},
         [] { SaveLoadManager::IncreaseIncrementalLevel(1); },
         {{"incremental2", 5}}},
        {"IncreaseIncrementalLevel 2 has no upper bound",
         {{"incremental3", 99}},
         [] { SaveLoadManager::IncreaseIncrementalLevel(2); },
         {{"incremental3", 100}}},
        {"SetRateUsShowed", {}, [] { SaveLoadManager::SetRateUsShowed(); }, {{"rateUs", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store between cases, or the fakeLevel of the first case would turn up in the
        // comparison of a later one. The object stays the same, so it remains current.
        store.openInMemory();
        fill(c.before);
        c.action();
        EXPECT_EQ(contents(), c.after);
    }
}

TEST_F(SaveLoadManagerTest, UpgradeIdsMapToTheirOwnKeys) {
    const std::pair<int, const char*> ids[] = {{0, "incremental1"}, {1, "incremental2"}, {2, "incremental3"}};
    // Ids count from 0 and keys from 1. Three different levels make a swapped or shifted mapping
    // show: id 1 has to read 20, and raising it has to give 21 with 10 and 30 untouched.
    fill({{"incremental1", 10}, {"incremental2", 20}, {"incremental3", 30}});
    for (const auto& [id, key] : ids) {
        EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(id), store.getInt(key)) << id;
    }
    SaveLoadManager::IncreaseIncrementalLevel(1);
    EXPECT_EQ(contents(), (IntValues{{"incremental1", 10}, {"incremental2", 21}, {"incremental3", 30}}));
}

TEST_F(SaveLoadManagerTest, OtherUpgradeIdsReadZeroAndStoreNothing) {
    const IntValues saved = {{"incremental1", 10}, {"incremental2", 20}, {"incremental3", 30}};
    fill(saved);
    // 3 and -1 lie directly beside the valid ids 0 to 2. The two extremes catch arithmetic on the
    // id, since kIntMax has no successor.
    for (int id : {3, -1, 4, 100, kIntMin, kIntMax}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(id), 0);
        SaveLoadManager::IncreaseIncrementalLevel(id);
        EXPECT_EQ(contents(), saved) << "no key is added or changed";
    }
}

TEST_F(SaveLoadManagerTest, FlagsReadOnOnlyForTheirOnValue) {
    struct Case {
        std::optional<int32_t> stored;  // absent when empty
        bool haptics;                   // absent reads on
        bool rateUs;                    // absent reads off
    } const cases[] = {
        {std::nullopt, true, false}, {1, true, true}, {0, false, false}, {2, false, false}, {-1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        store.openInMemory();
        if (c.stored) fill({{"hapticState", *c.stored}, {"rateUs", *c.stored}});
        EXPECT_EQ(SaveLoadManager::GetHapticState(), c.haptics);
        EXPECT_EQ(SaveLoadManager::IsRateUsShowed(), c.rateUs);
    }
}

TEST_F(SaveLoadManagerTest, SoundVolumeIsAFloat) {
    for (float volume : {0.35f, 0.0f, 1.0f, 0.999f}) {
        SaveLoadManager::SetSoundVolume(volume);
        // Exact comparison is right here, because the value is stored as a float and comes back
        // without rounding.
        EXPECT_EQ(SaveLoadManager::getSoundVolume(), volume);
    }
    const auto entries = store.allEntries();
    // Four writes leave one entry, so each write replaced the one before it.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "soundVolume");
    EXPECT_EQ(entries[0].type, PreferenceType::Float);
}

TEST(SaveLoadManagerRestart, ProgressSurvivesARestart) {
    // Declared before both stores, so the folder outlives them. The inner block ends the first
    // store before the second opens, so the values below can come from nowhere but the folder.
    testsupport::TempDir dir;
    {
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.path()).ok);
        PreferenceStore::setCurrent(&store);
        SaveLoadManager::AddMoney(250);
        SaveLoadManager::IncreaseFakeLevel();
        SaveLoadManager::SetLastPlayedLevel(1);
        SaveLoadManager::IncreaseIncrementalLevel(2);
        SaveLoadManager::SetHapticState(0);
        SaveLoadManager::SetSoundVolume(0.25f);
    }  // the store stops being current with its end
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.path()).ok);
    PreferenceStore::setCurrent(&store);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 250);
    EXPECT_EQ(SaveLoadManager::GetFakeLevel(), 2);
    EXPECT_EQ(SaveLoadManager::GetLastPlayedLevel(), 1);
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(2), 1);
    EXPECT_FALSE(SaveLoadManager::GetHapticState());
    EXPECT_EQ(SaveLoadManager::getSoundVolume(), 0.25f);
    PreferenceStore::setCurrent(nullptr);
}

}  // namespace
