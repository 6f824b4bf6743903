/*
 * Tests the preference store against real files in temporary folders, and in memory where no file
 * matters. OpenedStore opens a store on a folder and keeps both the open result and the log lines,
 * so a test can check what was reported as well as what was stored. Persistence is checked by
 * letting one store go out of scope and opening the same folder again. The damage tests write
 * bytes under the store's file name before opening, then look for the moved file. The last tests
 * change process-wide state, the environment and the current store, and put the environment back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"
#include "tests/engine/platform/StoreFiles.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PreferenceEntry;
using engine::PreferenceStore;
using engine::PreferenceType;
using testing::HasSubstr;
using storetest::OpenedStore;
using storetest::readBytes;
using storetest::writeBytes;
using testsupport::TempDir;
namespace fs = std::filesystem;

// A damaged database may have been moved together with its "-wal" companion. Skipping the
// companion makes each damaged database count once. Directory order is unspecified, so callers
// should rely on the count and not on positions.
std::vector<fs::path> damagedFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.starts_with(std::string(PreferenceStore::kFileName) + ".damaged-") && !name.ends_with("-wal")) {
            found.push_back(item.path());
        }
    }
    return found;
}

TEST(PreferenceStore, AbsentKeysReadZeroAndAreNotListed) {
    TempDir dir;
    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok) << s.result.error;
    EXPECT_FALSE(s.store.hasKey("money"));
    EXPECT_EQ(s.store.getInt("money"), 0);
    EXPECT_EQ(s.store.getFloat("money"), 0.0f);
    EXPECT_TRUE(s.store.allEntries().empty());
    EXPECT_TRUE(s.log.empty());
    EXPECT_EQ(s.result.databasePath, dir.path() / PreferenceStore::kFileName);
    EXPECT_FALSE(s.store.inMemory());
}

TEST(PreferenceStore, CreatesMissingFolders) {
    TempDir dir;
    // Two levels are absent, so creating just the last folder would not be enough.
    const fs::path nested = dir.path() / "a" / "b";
    OpenedStore s(nested);
    ASSERT_TRUE(s.result.ok) << s.result.error;
    EXPECT_TRUE(s.store.setInt("k", 1));
    EXPECT_TRUE(fs::exists(nested / PreferenceStore::kFileName));
}

struct IntCase {
    const char* key;
    int32_t value;
};

struct FloatCase {
    const char* key;
    float value;
};

TEST(PreferenceStore, ValuesRoundTripBitExactAcrossReopen) {
    const IntCase ints[] = {
        {"zero", 0},
        {"minusOne", -1},
        {"min", std::numeric_limits<int32_t>::min()},
        {"max", std::numeric_limits<int32_t>::max()},
        {"", 7},                     // empty key
        {"it's \"quoted\"; --", 8},  // quotes stay data
        {"clé ünïcode", 9},
    };
    // These values break easily on the way through text or a rounding conversion: negative zero,
    // the smallest denormal, an infinity, and a value a few steps above 1.
    const FloatCase floats[] = {
        {"f.tenth", 0.1f},
        {"f.nearOne", 1.0000026f},
        {"f.negZero", -0.0f},
        {"f.max", std::numeric_limits<float>::max()},
        {"f.denorm", std::numeric_limits<float>::denorm_min()},
        {"f.inf", -std::numeric_limits<float>::infinity()},
    };
    TempDir dir;
    {
        // The inner scope destroys this store before the second one opens, so the reads below can
        // only be answered from the file.
        OpenedStore s(dir.path());
        ASSERT_TRUE(s.result.ok) << s.result.error;
        for (const auto& c : ints) ASSERT_TRUE(s.store.setInt(c.key, c.value)) << c.key;
        for (const auto& c : floats) ASSERT_TRUE(s.store.setFloat(c.key, c.value)) << c.key;
        // NaN stays out of the table because its check differs: it must still read as a NaN, but
        // its exact bits are not compared.
        ASSERT_TRUE(s.store.setFloat("f.nan", std::numeric_limits<float>::quiet_NaN()));
    }
    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok) << s.result.error;
    for (const auto& c : ints) {
        EXPECT_TRUE(s.store.hasKey(c.key)) << c.key;
        EXPECT_EQ(s.store.getInt(c.key), c.value) << c.key;
    }
    for (const auto& c : floats) {
        EXPECT_TRUE(s.store.hasKey(c.key)) << c.key;
        // Comparing bits is stricter than comparing floats: -0.0f == 0.0f holds, so a lost sign
        // would pass a plain EXPECT_EQ.
        EXPECT_EQ(std::bit_cast<uint32_t>(s.store.getFloat(c.key)), std::bit_cast<uint32_t>(c.value)) << c.key;
    }
    EXPECT_TRUE(s.store.hasKey("f.nan"));
    EXPECT_TRUE(std::isnan(s.store.getFloat("f.nan")));
    // 7 ints, 6 floats and the NaN make 14 entries. A key that was dropped, or merged with another
    // such as the empty one, would change the count.
    EXPECT_EQ(s.store.allEntries().size(), std::size(ints) + std::size(floats) + 1);
    EXPECT_TRUE(s.log.empty());
}

TEST(PreferenceStore, LatestWriteWinsWhateverItsType) {
    PreferenceStore store;  // in memory
    ASSERT_TRUE(store.setInt("k", 5));
    ASSERT_TRUE(store.setFloat("k", 2.5f));
    EXPECT_EQ(store.getFloat("k"), 2.5f);
    EXPECT_EQ(store.getInt("k"), 0) << "an int read of a float key answers like an absent key";

    ASSERT_TRUE(store.setInt("k", 9));
    EXPECT_EQ(store.getInt("k"), 9);
    // The reverse direction: once the key holds an int again, the old 2.5 must not show through
    // the float getter.
    EXPECT_EQ(store.getFloat("k"), 0.0f);
    ASSERT_TRUE(store.setInt("k", -3));
    EXPECT_EQ(store.getInt("k"), -3);

    const auto entries = store.allEntries();
    // Four writes with two types leave one entry, so a write replaces the key's value and type
    // together and does not keep one value per type.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, PreferenceType::Int);
    EXPECT_EQ(entries[0].intValue, -3);
}

TEST(PreferenceStore, EntriesAreSortedAndConvertToJson) {
    PreferenceStore store;
    // Stored in the opposite of key order, so a list in insertion order would fail the comparison
    // below. The value 0.5 is exact in binary, so it equals the parsed JSON number without a
    // tolerance.
    ASSERT_TRUE(store.setFloat("soundVolume", 0.5f));
    ASSERT_TRUE(store.setInt("money", 120));
    const nlohmann::json report = store.allEntries();
    EXPECT_EQ(report, nlohmann::json::parse(R"([
        {"key": "money", "type": "int", "value": 120},
        {"key": "soundVolume", "type": "float", "value": 0.5}
    ])"));
}

TEST(PreferenceStore, NotADatabaseIsMovedAsideReportedAndAFreshStoreStarts) {
    TempDir dir;
    const fs::path file = dir.path() / PreferenceStore::kFileName;
    const std::string garbage = "this is not an SQLite database, just some text that got here";
    writeBytes(file, garbage);
    // A journal left under the original name would sit next to the fresh database, which would
    // then have a journal that is not its own.
    writeBytes(file.string() + "-wal", "stale journal");

    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok) << s.result.error;
    ASSERT_FALSE(s.result.damagedPath.empty());
    EXPECT_EQ(readBytes(s.result.damagedPath), garbage) << "the damaged file is kept as found";
    EXPECT_EQ(readBytes(s.result.damagedPath.string() + "-wal"), "stale journal") << "its journal goes with it";
    ASSERT_EQ(s.log.size(), 1u);
    EXPECT_THAT(s.log[0], HasSubstr("damaged"));
    EXPECT_THAT(s.log[0], HasSubstr(s.result.damagedPath.string()));

    EXPECT_TRUE(s.store.allEntries().empty());
    ASSERT_TRUE(s.store.setInt("money", 10));
    EXPECT_EQ(s.store.getInt("money"), 10);
    // The fresh store takes over the original path; only the damaged file changes its name.
    EXPECT_EQ(s.store.databasePath(), file);
}

// Overwrites one b-tree page in the middle of a healthy database: the file still opens,
// only the integrity check finds the damage.
TEST(PreferenceStore, AFileFailingTheQuickCheckIsMovedAside) {
    TempDir dir;
    const fs::path file = dir.path() / PreferenceStore::kFileName;
    {
        OpenedStore s(dir.path());
        ASSERT_TRUE(s.result.ok) << s.result.error;
        // 600 rows make the table spill over several pages, so there is a page to damage beyond
        // the first two.
        for (int i = 0; i < 600; ++i) ASSERT_TRUE(s.store.setInt("key" + std::to_string(i), i));
    }  // closing the last connection folds the -wal file into the database
    // All content must be in the main file before it is edited. With a journal still present, the
    // bytes read below might not be the whole database.
    ASSERT_FALSE(fs::exists(file.string() + "-wal"));
    std::string bytes = readBytes(file);
    const size_t pageSize = storetest::pageSizeOf(bytes);
    ASSERT_GE(bytes.size(), 4 * pageSize) << "the table must span several pages";
    // Fills the third page only. With 4096-byte pages that is bytes 8192 to 12287. The first page,
    // which holds the file header, stays intact, so the file is still recognised as a database.
    for (size_t i = 2 * pageSize; i < 3 * pageSize; ++i) bytes[i] = static_cast<char>(0xA5);
    writeBytes(file, bytes);

    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok) << s.result.error;
    ASSERT_FALSE(s.result.damagedPath.empty());
    EXPECT_EQ(readBytes(s.result.damagedPath), bytes);
    ASSERT_EQ(s.log.size(), 1u);
    // The wording shows which step found the damage: the check after opening, not a failure to
    // open.
    EXPECT_THAT(s.log[0], HasSubstr("damaged (quick check: "));
    EXPECT_FALSE(s.store.hasKey("key0"));
    EXPECT_TRUE(s.store.setInt("key0", 1));
}

TEST(PreferenceStore, EveryDamagedFileIsKept) {
    TempDir dir;
    const fs::path file = dir.path() / PreferenceStore::kFileName;
    std::vector<fs::path> moved;
    for (int round = 0; round < 3; ++round) {  // well within one second: same timestamp
        // Truncates and replaces the fresh database that the previous round left under this name,
        // so each round starts from a damaged file again.
        writeBytes(file, "garbage " + std::to_string(round));
        OpenedStore s(dir.path());
        ASSERT_TRUE(s.result.ok) << s.result.error;
        moved.push_back(s.result.damagedPath);
    }
    // A name clash between rounds would overwrite an earlier file and leave fewer than three.
    ASSERT_EQ(damagedFiles(dir.path()).size(), 3u);
    // Matching each path to its own round's text also catches two results that point to the same
    // file.
    for (int round = 0; round < 3; ++round) EXPECT_EQ(readBytes(moved[round]), "garbage " + std::to_string(round));
}

TEST(PreferenceStore, UnusableFolderFallsBackToMemoryAndSaysSo) {
    TempDir dir;
    const fs::path blocker = dir.path() / "file";
    writeBytes(blocker, "a file where the folder should be");

    // Three ways to have no usable folder: a path below a regular file, the regular file itself,
    // and an empty path.
    for (const fs::path& folder : {blocker / "hookrun", blocker, fs::path()}) {
        OpenedStore s(folder);
        EXPECT_FALSE(s.result.ok) << folder;
        EXPECT_FALSE(s.result.error.empty());
        EXPECT_TRUE(s.result.databasePath.empty());
        EXPECT_TRUE(s.store.inMemory());
        ASSERT_EQ(s.log.size(), 1u);
        EXPECT_THAT(s.log[0], HasSubstr("in memory"));
        // A failed open still leaves a working store, so callers can go on without checking the
        // result; the values just do not outlive the store.
        ASSERT_TRUE(s.store.setInt("money", 5));
        EXPECT_EQ(s.store.getInt("money"), 5);
    }
    EXPECT_EQ(readBytes(blocker), "a file where the folder should be");
}

TEST(PreferenceStore, ReopeningElsewhereStartsFromThatFolder) {
    TempDir a;
    TempDir b;
    PreferenceStore store;
    ASSERT_TRUE(store.open(a.path(), [](const std::string&) {}).ok);
    ASSERT_TRUE(store.setInt("only.in.a", 1));
    // Opening again on the same object switches folders without an explicit close. Nothing from
    // the first folder may be carried over.
    ASSERT_TRUE(store.open(b.path(), [](const std::string&) {}).ok);
    EXPECT_FALSE(store.hasKey("only.in.a"));
    store.openInMemory();
    EXPECT_TRUE(store.inMemory());
    EXPECT_FALSE(store.hasKey("only.in.a"));
    ASSERT_TRUE(store.open(a.path(), [](const std::string&) {}).ok);
    // The value comes back from the first folder's file, so switching away neither lost nor
    // cleared it.
    EXPECT_EQ(store.getInt("only.in.a"), 1);
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value clears the variable, while an empty string sets it to empty; the default-folder
    // cases need both.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once the variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back the state found at construction, including the case that the variable was not set
    // at all.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty when the variable was not set before, which differs from being set to an empty string.
    std::optional<std::string> old_;
};

TEST(PreferenceStore, DefaultFolderFollowsTheDataHomeConvention) {
    // An absolute XDG_DATA_HOME wins. An unset, relative or empty one falls back to .local/share
    // under HOME, and with neither variable set the result is an empty path.
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } const cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg/hookrun"},
        {nullptr, "/home/u", "/home/u/.local/share/hookrun"},
        {"relative/xdg", "/home/u", "/home/u/.local/share/hookrun"},
        {"", "/home/u", "/home/u/.local/share/hookrun"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // Both variables are set for one case and restored at the end of the iteration, so no case
        // sees the values of another.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(PreferenceStore::defaultFolder(), fs::path(c.expected))
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

TEST(PreferenceStore, OpenDefaultUsesTheDataHome) {
    TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    PreferenceStore store;
    const auto result = store.openDefault([](const std::string&) {});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.databasePath, dir.path() / "hookrun" / PreferenceStore::kFileName);
}

TEST(PreferenceStore, CurrentIsAnInMemoryStoreUntilOneIsSet) {
    // Clears any store set earlier, so that current() has to give its fallback.
    PreferenceStore::setCurrent(nullptr);
    PreferenceStore& fallback = PreferenceStore::current();
    EXPECT_TRUE(fallback.inMemory());
    uintptr_t mine = 0;
    {
        PreferenceStore store;
        // The address is kept as a number because a pointer to a destroyed object may no longer be
        // used, not even for comparison.
        mine = reinterpret_cast<uintptr_t>(&store);
        PreferenceStore::setCurrent(&store);
        EXPECT_EQ(&PreferenceStore::current(), &store);
    }
    EXPECT_NE(reinterpret_cast<uintptr_t>(&PreferenceStore::current()), mine)
        << "a destroyed store must not stay current";
    // The same fallback object comes back, so references to it taken earlier remain good.
    EXPECT_EQ(&PreferenceStore::current(), &fallback);
}

}  // namespace
