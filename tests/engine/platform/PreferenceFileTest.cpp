// Files the store did not write itself, values beyond what it writes, and writes that land together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"
#include "tests/engine/platform/StoreFiles.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PreferenceStore;
using engine::PreferenceType;
using testing::HasSubstr;
using storetest::OpenedStore;
using storetest::readBytes;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// Runs SQL on the store's file the way another program would.
void writeFile(const fs::path& folder, const std::string& sql) {
    // An ASSERT in a helper leaves only the helper, so the calling test goes on after a failure
    // here.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / PreferenceStore::kFileName).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before SQLite's buffer is freed. The pointer stays null on success,
    // and a std::string must not be built from null.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    // Closed before the assertion, which returns on failure, so this connection is never left open
    // on a file that a store opens next.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << " in " << sql;
}

// ---- foreign layouts

struct LayoutCase {
    const char* name;
    const char* sql;  // run on a file the store made, or on a fresh file when it starts with "!"
    // Text expected in the log right after "is damaged (". The default is the answer of the layout
    // check. A text that starts with "quick check" also makes the test rewrite the schema.
    const char* damage = "the table of values is not laid out as this game makes it";
    // With -1 the header stays as it is.
    int headerOffset = -1;  // bytes of the file's header to change afterwards, from this offset on
    // The length is taken with strlen, so these bytes cannot include a zero.
    const char* headerBytes = "";
};

// Makes the schema say what the store's own says, whatever the rows were written under.
constexpr const char* kClaimTheStoresSchema =
    "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE preferences ( key TEXT PRIMARY "
    "KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID' WHERE name = 'preferences'";
// GoogleTest finds this function by its name and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ForeignLayout : public testing::TestWithParam<LayoutCase> {};

// A table of values that the store cannot use would otherwise keep the game in memory at every start.
TEST_P(ForeignLayout, IsSetAsideAndAFreshFileStarts) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    std::string sql = c.sql;
    if (sql.starts_with("!")) {
        sql.erase(0, 1);
    } else {
        // Lives only inside this branch, so the store has closed its file before the SQL of the
        // case runs on it.
        OpenedStore made(dir.path());
        ASSERT_TRUE(made.result.ok);
        ASSERT_TRUE(made.store.setInt("money", 500));
    }
    // The rows stay as the looser table wrote them, but the schema now reads like the store's own.
    // Without this the layout check would refuse the file first and the check of the rows would
    // never be reached.
    if (std::string(c.damage).starts_with("quick check")) sql += kClaimTheStoresSchema;
    // The checkpoint moves everything from the write-ahead log into the main file and empties the
    // log, so the bytes read and changed below are the whole database.
    writeFile(dir.path(), sql + "; PRAGMA wal_checkpoint(TRUNCATE)");
    if (c.headerOffset >= 0) {
        std::string bytes = readBytes(dir.path() / PreferenceStore::kFileName);
        // Replaces as many bytes as it writes, so the file keeps its size. Offset 18 with two
        // bytes, for example, changes bytes 18 and 19 and nothing else.
        bytes.replace(static_cast<size_t>(c.headerOffset), std::strlen(c.headerBytes), c.headerBytes);
        storetest::writeBytes(dir.path() / PreferenceStore::kFileName, bytes);
    }
    // Taken before the store opens the file, to show later that it was moved without being
    // changed.
    const std::string before = readBytes(dir.path() / PreferenceStore::kFileName);

    {
        OpenedStore s(dir.path());
        ASSERT_TRUE(s.result.ok) << s.result.error;
        EXPECT_FALSE(s.store.inMemory());
        ASSERT_FALSE(s.result.damagedPath.empty());
        EXPECT_EQ(readBytes(s.result.damagedPath), before) << "set aside as found";
        ASSERT_EQ(s.log.size(), 1u);
        EXPECT_THAT(s.log[0], HasSubstr(std::string("is damaged (") + c.damage));
        // Nothing is carried over: where the store had written 500 before, the fresh file starts
        // without the key.
        EXPECT_FALSE(s.store.hasKey("money"));
        EXPECT_TRUE(s.store.setInt("money", 7));
    }
    // The first store has closed by now, so this open puts the fresh file through the same
    // start-up checks and must find nothing wrong.
    OpenedStore again(dir.path());
    ASSERT_TRUE(again.result.ok);
    EXPECT_TRUE(again.result.damagedPath.empty()) << "the fresh file is the store's own";
    EXPECT_EQ(again.store.getInt("money"), 7);
}

// The lambda at the end turns each case's name into part of the test's name, so the names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, ForeignLayout,
    testing::Values(
        LayoutCase{"TwoColumns", "!CREATE TABLE preferences (key TEXT PRIMARY KEY, value)"},
        LayoutCase{"RowidTable",
                   "!CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"},
        LayoutCase{"OtherCase", "!CREATE TABLE PREFERENCES (k, v)"},
        LayoutCase{"AView", "!CREATE VIEW preferences AS SELECT 'money' AS key, 0 AS type, 5 AS value"},
        LayoutCase{"ACheckOnValues",
                   "!CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                   "value CHECK (value < 0)) WITHOUT ROWID"},
        LayoutCase{"ATriggerThatRefusesWrites",
                   "CREATE TRIGGER no_writes BEFORE INSERT ON preferences BEGIN SELECT RAISE(ABORT, 'no'); END"},
        LayoutCase{"AnIndex", "CREATE INDEX by_value ON preferences (value)"},
        // The schema format number (SQLite knows 1 to 4) and the write version (1 or 2) of the header.
        LayoutCase{"ANewerSchemaFormat", "SELECT 1", "schema: unsupported file format", 47, "\x05"},
        LayoutCase{"ANewerWriteVersion", "SELECT 1", "PRAGMA journal_mode=WAL: attempt to write a readonly database",
                   18, "\x03\x01"},
        // Rows that the store's schema forbids, written under a looser one.
        LayoutCase{"AKeyThatIsNoText",  // rows keyed on the type: their first field is a number
                   "!CREATE TABLE preferences (key TEXT, type INTEGER PRIMARY KEY, value) WITHOUT ROWID; "
                   "INSERT INTO preferences VALUES ('money', 0, 1)",
                   "quick check: NUMERIC value in preferences.key"},
        LayoutCase{"ATextType",
                   "!CREATE TABLE preferences (key TEXT PRIMARY KEY, type, value) WITHOUT ROWID; "
                   "INSERT INTO preferences VALUES ('money', 'int', 1)",
                   "quick check of the keys: a row without a text key and an integer type"},
        LayoutCase{"KeysInAnotherOrder",
                   "!CREATE TABLE preferences (key TEXT PRIMARY KEY COLLATE NOCASE, type INTEGER, value) WITHOUT ROWID; "
                   "INSERT INTO preferences VALUES ('a', 0, 1), ('B', 0, 2)",
                   "quick check of the keys: \"B\" is out of order"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferenceFile, OtherTablesBesideTheStoresAreLeftAlone) {
    TempDir dir;
    {
        OpenedStore made(dir.path());
        ASSERT_TRUE(made.store.setInt("money", 500));
    }
    // Unlike the index and the trigger above, this table is not attached to the preferences table,
    // so the file stays in use.
    writeFile(dir.path(), "CREATE TABLE notes (text)");
    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok);
    EXPECT_TRUE(s.result.damagedPath.empty());
    EXPECT_EQ(s.store.getInt("money"), 500);
}

// ---- values wider than the store writes

struct WideCase {
    const char* name;
    // Type and value are text because they are pasted into the SQL, which lets a case go beyond
    // what a C++ field of the expected type could hold.
    const char* type;   // the `type` column: 0 int, 1 float
    const char* value;  // SQL literal
    // Decides which getter must return the value. The getter of the other type must return 0.
    PreferenceType readAs;
    // Used only when the case reads as an int, and floatValue only when it reads as a float.
    int32_t intValue;
    float floatValue;
};
void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideValue : public testing::TestWithParam<WideCase> {};

TEST_P(WideValue, ReadsAsTheNearestValueOfItsType) {
    const WideCase& c = GetParam();
    TempDir dir;
    { OpenedStore made(dir.path()); }
    // The store made the table, so its layout passes the start-up check, and only the row is
    // foreign.
    writeFile(dir.path(), std::string("INSERT INTO preferences VALUES ('v', ") + c.type + ", " + c.value + ")");
    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok);
    // An odd value is no damage: the file must stay in place and the value be read as well as
    // possible.
    ASSERT_TRUE(s.result.damagedPath.empty());
    const auto entries = s.store.allEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The type has to be judged at full width. 4294967297 is 2^32 + 1, and cut to 32 bits it would
    // be 1 and read as a float.
    EXPECT_EQ(entries[0].type, c.readAs);
    if (c.readAs == PreferenceType::Int) {
        // Values beyond 32 bits go to the nearer limit. -4294967301 is -(2^32 + 5): cutting it
        // would give -5, but -2147483648 is expected. A real loses its fraction, so 3.9 reads as
        // 3.
        EXPECT_EQ(s.store.getInt("v"), c.intValue);
        EXPECT_EQ(entries[0].intValue, c.intValue) << "the listing reads as the getter does";
        // A getter of the wrong type does not convert. It gives its default, as for a missing key.
        EXPECT_EQ(s.store.getFloat("v"), 0.0f);
    } else {
        // An exact comparison also works for the infinities that 1e300 and -1e300 turn into, where
        // a comparison by difference would give NaN.
        EXPECT_EQ(s.store.getFloat("v"), c.floatValue);
        EXPECT_EQ(entries[0].floatValue, c.floatValue);
        EXPECT_EQ(s.store.getInt("v"), 0);
    }
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, WideValue,
    testing::Values(
        // 2^32 + 125 once read back as 125.
        WideCase{"Above32Bits", "0", "4294967421", PreferenceType::Int, static_cast<int32_t>(kInt32Max), 0.0f},
        WideCase{"Below32Bits", "0", "-4294967301", PreferenceType::Int, static_cast<int32_t>(kInt32Min), 0.0f},
        WideCase{"Largest64Bit", "0", "9223372036854775807", PreferenceType::Int, static_cast<int32_t>(kInt32Max), 0.0f},
        WideCase{"Largest32Bit", "0", "2147483647", PreferenceType::Int, static_cast<int32_t>(kInt32Max), 0.0f},
        WideCase{"Smallest32Bit", "0", "-2147483648", PreferenceType::Int, static_cast<int32_t>(kInt32Min), 0.0f},
        WideCase{"RealUnderInt", "0", "3.9", PreferenceType::Int, 3, 0.0f},
        WideCase{"HugeRealUnderInt", "0", "1e300", PreferenceType::Int, static_cast<int32_t>(kInt32Max), 0.0f},
        WideCase{"TextUnderInt", "0", "'77'", PreferenceType::Int, 77, 0.0f},
        WideCase{"UnknownTypeIsAnInt", "5", "12", PreferenceType::Int, 12, 0.0f},
        WideCase{"TypeBeyond32BitsIsAnInt", "4294967297", "12", PreferenceType::Int, 12, 0.0f},
        WideCase{"DoubleAboveTheFloatRange", "1", "1e300", PreferenceType::Float, 0, kInf},
        WideCase{"DoubleBelowTheFloatRange", "1", "-1e300", PreferenceType::Float, 0, -kInf},
        WideCase{"IntegerUnderFloat", "1", "3", PreferenceType::Float, 0, 3.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the start-up check

// Damage that reading the keys would not notice (a cell placed over the page's own header): a
// file of the store's size gets SQLite's check of every page before the game writes into it.
TEST(PreferenceFile, DamageInsideASmallFilesPagesIsFoundAtStartUp) {
    TempDir dir;
    {
        OpenedStore made(dir.path());
        for (const char* key : {"fakeLevel", "money", "soundVolume"}) ASSERT_TRUE(made.store.setInt(key, 5));
    }
    const fs::path file = dir.path() / PreferenceStore::kFileName;
    std::string bytes = readBytes(file);
    // Page 1 starts at offset 0 and holds the schema, so page 2 starts exactly one page size into
    // the file.
    const size_t leaf = storetest::pageSizeOf(bytes);  // page 2: the table's only page
    // The store has closed, and the offsets below hold only if the main file contains both pages
    // and nothing more.
    ASSERT_EQ(bytes.size(), 2 * leaf);
    // 0x0a marks a leaf of an index tree, the form SQLite uses for a table made WITHOUT ROWID.
    ASSERT_EQ(bytes[leaf], 0x0a) << "a leaf page of the table";
    // The list of cell positions follows the 8-byte header of a leaf, two bytes for each cell with
    // the high byte first, so 0 and 16 give 0 * 256 + 16 = 16.
    bytes[leaf + 8] = 0;  // the first cell now starts at offset 16 of its page
    bytes[leaf + 9] = 16;
    storetest::writeBytes(file, bytes);

    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok);
    ASSERT_FALSE(s.result.damagedPath.empty());
    ASSERT_EQ(s.log.size(), 1u);
    // The colon right after "quick check" sets this apart from the "quick check of the keys"
    // message in the cases above, so SQLite's own check found the damage.
    EXPECT_THAT(s.log[0], HasSubstr("is damaged (quick check: "));
    EXPECT_TRUE(s.store.setInt("money", 6));
}

TEST(PreferenceFile, DamageInsideABigValueIsSetAsideWhenAStatementMeetsIt) {
    TempDir dir;
    {
        OpenedStore made(dir.path());
        ASSERT_TRUE(made.store.setInt("money", 40));
    }
    // 4 MB of value on overflow pages, then one of those pages damaged. The start-up check reads
    // no value, so the file opens; the first statement that meets the damage sets the file aside
    // as the start-up would have.
    writeFile(dir.path(),
              "INSERT INTO preferences VALUES ('big', 0, zeroblob(4000000)); PRAGMA wal_checkpoint(TRUNCATE)");
    const fs::path file = dir.path() / PreferenceStore::kFileName;
    std::string bytes = readBytes(file);
    const size_t pageSize = storetest::pageSizeOf(bytes);
    // With pages of 4096 bytes the value needs about 977 of them. The assertion makes sure that
    // the page damaged below lies well inside the value.
    ASSERT_GT(bytes.size(), 900 * pageSize);
    // Overwrites one whole page, including the number of the next overflow page that SQLite keeps
    // at its start, so the chain of the value breaks there.
    for (size_t i = 500 * pageSize; i < 501 * pageSize; ++i) bytes[i] = static_cast<char>(0xA5);
    storetest::writeBytes(file, bytes);
    {
        OpenedStore s(dir.path());
        ASSERT_TRUE(s.result.ok);
        EXPECT_TRUE(s.result.damagedPath.empty());
        // The stored 40 is not recovered. The call sets the file aside and returns the default.
        EXPECT_EQ(s.store.getInt("money"), 0) << "met the damage";
        ASSERT_FALSE(s.log.empty());
        // The reason names the statement that met the damage, where the start-up would name its
        // check.
        EXPECT_THAT(s.log.back(), HasSubstr("is damaged (reading \"money\""));
        EXPECT_THAT(s.log.back(), HasSubstr("moved it to"));
        // The store goes on with a fresh file at once, so the two writes below are still there
        // after a reopen.
        EXPECT_FALSE(s.store.inMemory());
        EXPECT_TRUE(s.store.setInt("money", 41)) << "into the fresh file";
        EXPECT_TRUE(s.store.setInt("fakeLevel", 2));
    }
    OpenedStore s(dir.path());
    EXPECT_TRUE(s.result.damagedPath.empty());
    EXPECT_EQ(s.store.getInt("money"), 41);
    int setAside = 0;
    // Each comparison adds 0 or 1. A write-ahead log moved along with its database is left out, so
    // the sum counts databases only, and 1 means that the file was set aside just once.
    for (const auto& item : fs::directory_iterator(dir.path()))
        setAside += item.path().filename().string().find(".damaged-") != std::string::npos &&
                    !item.path().filename().string().ends_with("-wal");
    EXPECT_EQ(setAside, 1);
}

// ---- batches

TEST(PreferenceFile, ABatchReachesTheFileAtItsCommitAndNotBefore) {
    TempDir dir;
    OpenedStore s(dir.path());
    ASSERT_TRUE(s.result.ok);
    ASSERT_TRUE(s.store.setInt("money", 300));
    // Has a connection of its own, so it sees only what has been committed to the file.
    PreferenceStore other;  // a second copy of the game, reading the same file
    ASSERT_TRUE(other.open(dir.path(), [](const std::string&) {}).ok);
    {
        PreferenceStore::Batch purchase(s.store);
        ASSERT_TRUE(s.store.setInt("money", 200));
        {
            PreferenceStore::Batch inner(s.store);
            ASSERT_TRUE(s.store.setInt("incremental1", 1));
            // Returns true although nothing has reached the file yet, as the reads through the
            // other store below show.
            EXPECT_TRUE(inner.commit()) << "an inner batch leaves the commit to the outer one";
        }
        EXPECT_EQ(s.store.getInt("money"), 200) << "the writer reads its own batch";
        // Read after the inner commit and before the outer one: the other store gets the old 300
        // and is not held up by the open batch.
        EXPECT_EQ(other.getInt("money"), 300);
        EXPECT_FALSE(other.hasKey("incremental1"));
        EXPECT_TRUE(purchase.commit());
        EXPECT_TRUE(purchase.commit()) << "a second commit changes nothing";
    }
    // Both writes show up together, so a reader never finds the money spent without the purchase
    // it paid for.
    EXPECT_EQ(other.getInt("money"), 200);
    EXPECT_EQ(other.getInt("incremental1"), 1);
    EXPECT_TRUE(s.log.empty());
}

TEST(PreferenceFile, ABatchEndedWithoutCommitDropsItsWrites) {
    TempDir dir;
    {
        OpenedStore s(dir.path());
        ASSERT_TRUE(s.store.setInt("fakeLevel", 4));
        {
            // No commit follows, so the end of this block has to undo the write. The level goes
            // from 5 back to 4.
            PreferenceStore::Batch nextLevel(s.store);
            ASSERT_TRUE(s.store.setInt("fakeLevel", 5));
            EXPECT_EQ(s.store.getInt("fakeLevel"), 5);
        }
        EXPECT_EQ(s.store.getInt("fakeLevel"), 4);
        EXPECT_TRUE(s.store.setInt("money", 1)) << "the store writes on after a dropped batch";
    }
    // Opens the file anew, so the values come from the disk: the dropped write left no trace and
    // the later one was kept.
    OpenedStore s(dir.path());
    EXPECT_EQ(s.store.getInt("fakeLevel"), 4);
    EXPECT_EQ(s.store.getInt("money"), 1);
}

TEST(PreferenceFile, ABatchOutlivingItsConnectionOrStoreEndsHarmlessly) {
    TempDir dir;
    // Held by pointer so that the store can be destroyed further down while a batch on it still
    // exists.
    auto store = std::make_unique<PreferenceStore>();
    ASSERT_TRUE(store->open(dir.path(), [](const std::string&) {}).ok);
    {
        PreferenceStore::Batch old(*store);
        ASSERT_TRUE(store->setInt("money", 9));
        store->openInMemory([](const std::string&) {});  // the file's open batch ends uncommitted
        // Begins on the new connection while the old batch still exists, so two batches of one
        // store are alive but belong to different connections.
        PreferenceStore::Batch fresh(*store);
        ASSERT_TRUE(store->setInt("money", 3));
        // Called while the newer batch is open. If the old batch acted on whatever connection the
        // store has now, it would commit the newer one's write.
        EXPECT_FALSE(old.commit()) << "its connection is gone";
        EXPECT_TRUE(fresh.commit()) << "the old batch did not end the new one";
    }
    // Both batches have been destroyed, the newer one first, and the old one's end must not have
    // undone the committed 3.
    EXPECT_EQ(store->getInt("money"), 3);
    auto orphan = std::make_unique<PreferenceStore::Batch>(*store);
    // The batch now outlives the store itself, so its commit has to fail without touching it.
    store.reset();
    EXPECT_FALSE(orphan->commit());
    // The destructor runs without a store too, and must not try to roll anything back.
    orphan.reset();
    // Looks at the file rather than at memory: the 9 was written there in a batch that never
    // committed, and the 3 went only to the store in memory.
    OpenedStore s(dir.path());
    EXPECT_FALSE(s.store.hasKey("money")) << "the uncommitted write never reached the file";
}

}  // namespace
