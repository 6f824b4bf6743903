#include "engine/platform/PreferenceStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Stored in the `type` column.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;

// Floats are kept as REAL (a float converts to double exactly, so they read back bit for
// bit). SQLite turns a NaN into NULL, so a NULL float reads back as NaN.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value"
    ") WITHOUT ROWID";
// The definition as SQLite keeps it in the file's schema: the statement above without its
// "IF NOT EXISTS". Every file this store made holds exactly this.
constexpr const char* kStoredSchema =
    "CREATE TABLE preferences ( key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// How long a statement waits for another process that holds the database's lock. A second game
// holds it only for single short commits, but SQLite's busy wait is not fair: a game that commits
// back to back (each commit an fsync, slow on a busy disk) can keep re-taking the lock, and giving
// up means the set-up falls back to memory. 10 s outlasts such a burst on a loaded machine.
constexpr int kBusyWaitMs = 10000;

// Files up to this many pages get SQLite's page-by-page check at start-up. The store's own files
// hold a few dozen 8-byte values and stay within a few pages; a bigger file holds something the
// store did not write (a large value), and checking all of it would make start-up grow with it.
constexpr int64_t kPageCheckedPages = 64;

enum class Outcome { Ok, Damaged, IoError };

struct Attempt {
    Outcome outcome = Outcome::Ok;
    std::string reason;
};

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Attempt failure(sqlite3* db, int rc, const std::string& what) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {isDamageCode(rc) ? Outcome::Damaged : Outcome::IoError, what + ": " + message};
}

// While the start-up check reads the file, a statement that SQLite refuses for what the file
// holds ("unsupported file format", a schema naming an unknown collation or function) means the
// file cannot serve as this store: damaged, as far as the game is concerned. Failures of the
// disk or the lock stay what they are.
Attempt checkFailure(sqlite3* db, int rc, const std::string& what) {
    Attempt a = failure(db, rc, what);
    switch (rc & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE: a.outcome = Outcome::Damaged; break;
        default: break;
    }
    return a;
}

// Runs `step` (which returns an SQLite result code) again while another process holds the lock,
// for as long as a statement's own busy wait lasts. Some steps of the set-up (the change to WAL,
// the first read of a file another process is creating) fail at once with "database is locked"
// instead of waiting themselves.
template <typename Step>
int waitingOnLocks(Step step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyWaitMs);
    for (;;) {
        const int rc = step();
        if (!isBusyCode(rc) || std::chrono::steady_clock::now() >= deadline) return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Attempt exec(sqlite3* db, const char* sql) {
    const int rc = waitingOnLocks([&] { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); });
    if (rc != SQLITE_OK) return failure(db, rc, sql);
    return {};
}

// A set-up statement on a file that the folder lets us write. SQLite refusing to write it all
// the same (plain SQLITE_READONLY: its header asks for a newer SQLite to write it) means the
// file cannot serve as this store: damaged. A file that we may not write at all was found
// before (sqlite3_db_readonly) and is not moved.
Attempt setUp(sqlite3* db, const char* sql) {
    const int rc = waitingOnLocks([&] { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); });
    if (rc == SQLITE_OK) return {};
    Attempt a = failure(db, rc, sql);
    if (rc == SQLITE_READONLY) a.outcome = Outcome::Damaged;
    return a;
}

// Runs `sql` of the start-up check and hands each row to onRow(stmt); stops at the first failure.
template <typename OnRow>
Attempt eachRow(sqlite3* db, const char* sql, const std::string& what, OnRow onRow) {
    sqlite3_stmt* stmt = nullptr;
    int rc = waitingOnLocks([&] { return sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); });
    if (rc != SQLITE_OK) return checkFailure(db, rc, what);
    Attempt result;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (Attempt a = onRow(stmt); a.outcome != Outcome::Ok) {
            result = a;
            break;
        }
    }
    if (result.outcome == Outcome::Ok && rc != SQLITE_DONE) result = checkFailure(db, rc, what);
    sqlite3_finalize(stmt);
    return result;
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// The value of a pragma that answers with one row, as text.
Attempt pragmaText(sqlite3* db, const char* sql, std::string& value) {
    return eachRow(db, sql, "schema", [&](sqlite3_stmt* stmt) {
        value = columnText(stmt, 0);
        return Attempt{};
    });
}

// The start-up check, before anything writes to the file. Its cost is bounded, whatever the file
// holds (a full integrity check reads every page of every value):
//  - reading the schema makes SQLite check the file header and parse the schema;
//  - a file of at most kPageCheckedPages pages (every file this store makes) gets SQLite's quick
//    check of every page; a bigger one is left to the steps below and to the statements that
//    meet its damage later (they set the file aside then);
//  - the table of values must be this store's, and nothing may hang on it (no trigger, no index),
//    since a foreign definition would refuse or alter the store's writes at every start;
//  - every key and type is read, which walks the table's own pages (a value's content is read
//    only when it is asked for), and each row must be what the schema promises, in key order.
// A missing table (a fresh file) passes; the caller creates it.
Attempt quickCheck(sqlite3* db, bool& hasTable) {
    hasTable = false;
    Attempt layout = eachRow(
        db, "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'preferences' COLLATE NOCASE", "schema",
        [&](sqlite3_stmt* stmt) -> Attempt {
            const std::string type = columnText(stmt, 0);
            const std::string name = columnText(stmt, 1);
            if (type == "table" && columnText(stmt, 2) == kStoredSchema) {
                hasTable = true;
                return {};
            }
            return {Outcome::Damaged, "the table of values is not laid out as this game makes it (found " + type +
                                          " \"" + name + "\": " + columnText(stmt, 2) + ")"};
        });
    if (layout.outcome != Outcome::Ok) return layout;
    std::string pages;
    if (Attempt a = pragmaText(db, "PRAGMA page_count", pages); a.outcome != Outcome::Ok) return a;
    if (std::strtoll(pages.c_str(), nullptr, 10) <= kPageCheckedPages) {
        // The first line other than "ok" names the damage.
        if (Attempt a = eachRow(db, "PRAGMA quick_check", "quick check",
                                [](sqlite3_stmt* stmt) -> Attempt {
                                    const std::string line = columnText(stmt, 0);
                                    if (line == "ok") return {};
                                    return {Outcome::Damaged, "quick check: " + line};
                                });
            a.outcome != Outcome::Ok)
            return a;
    }
    if (!hasTable) return {};
    // The store writes UTF-8 text; its keys' order below is that of UTF-8 bytes.
    std::string encoding;
    if (Attempt a = pragmaText(db, "PRAGMA encoding", encoding); a.outcome != Outcome::Ok) return a;
    if (encoding != "UTF-8")
        return {Outcome::Damaged,
                "the table of values is not laid out as this game makes it (text in " + encoding + ")"};
    // Each row must be what the schema promises, and the keys in the order of the primary key
    // (SQLite's binary order, which std::string's comparison shares): a row that breaks either
    // would be listed but never found, or found twice.
    std::string previous;
    bool first = true;
    return eachRow(
        db, "SELECT key, type FROM preferences", "quick check of the keys", [&](sqlite3_stmt* stmt) -> Attempt {
            if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || sqlite3_column_type(stmt, 1) != SQLITE_INTEGER)
                return {Outcome::Damaged, "quick check of the keys: a row without a text key and an integer type"};
            std::string key = columnText(stmt, 0);
            if (!first && key <= previous)
                return {Outcome::Damaged, "quick check of the keys: \"" + key + "\" is out of order"};
            first = false;
            previous = std::move(key);
            return Attempt{};
        });
}

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than "".
void bindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text(stmt, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// "<file>.damaged-<timestamp>", with "-2", "-3", ... when an earlier one has that name.
fs::path freeDamagedName(const fs::path& file) {
    const std::string base = file.string() + ".damaged-" + utcTimestamp();
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec) || fs::exists(candidate.string() + "-wal", ec); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

}  // namespace

const char* preferenceTypeName(PreferenceType type) { return type == PreferenceType::Float ? "float" : "int"; }

void to_json(nlohmann::json& out, const PreferenceEntry& entry) {
    out = nlohmann::json{{"key", entry.key}, {"type", preferenceTypeName(entry.type)}};
    if (entry.type == PreferenceType::Float) {
        out["value"] = entry.floatValue;  // NaN and infinities become null
    } else {
        out["value"] = entry.intValue;
    }
}

struct PreferenceStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* selectStmt = nullptr;
    sqlite3_stmt* upsertStmt = nullptr;
    sqlite3_stmt* listStmt = nullptr;
    fs::path path;  // empty while in memory
    LogSink log = stderrLogSink();
    int batchDepth = 0;       // live batches
    bool batchOpen = false;   // the outermost batch's transaction is open
    uint64_t connection = 0;  // counts the connections; a batch belongs to the one it began on

    ~Impl() { close(); }

    void close(bool keepWal = false) {
        // An open batch's transaction ends with the connection, uncommitted; its batches then end
        // as if it could not be begun.
        batchDepth = 0;
        batchOpen = false;
        ++connection;
        sqlite3_finalize(selectStmt);
        sqlite3_finalize(upsertStmt);
        sqlite3_finalize(listStmt);
        selectStmt = upsertStmt = listStmt = nullptr;
        if (db && keepWal) {
            // Leave a damaged file exactly as found: no checkpoint into it on close.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        sqlite3_close_v2(db);
        db = nullptr;
        path.clear();
    }

    Attempt prepareStatements() {
        struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } const statements[] = {
            {&selectStmt, "SELECT type, value FROM preferences WHERE key = ?1"},
            {&upsertStmt, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)"},
            {&listStmt, "SELECT key, type, value FROM preferences ORDER BY key"},
        };
        for (const auto& s : statements) {
            const int rc = waitingOnLocks(
                [&] { return sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr); });
            if (rc != SQLITE_OK) return failure(db, rc, "prepare");
        }
        return {};
    }

    // Returns the connection the batch belongs to.
    uint64_t beginBatch() {
        if (batchDepth > 0) {
            ++batchDepth;
            return connection;
        }
        // IMMEDIATE takes the write lock now (waiting for another process as any statement does),
        // so what the batch reads stays true until it commits.
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (isDamageCode(rc)) {
            damagedAtRunTime(std::string("beginning a write: ") + sqlite3_errmsg(db));
            rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        }
        batchDepth = 1;
        batchOpen = rc == SQLITE_OK;
        if (!batchOpen) {
            log(std::string("preferences: could not begin writing several values together: ") + sqlite3_errmsg(db) +
                "; each is committed on its own");
        }
        return connection;
    }

    // Ends a batch; the outermost one commits, or drops what it wrote when `keep` is false.
    bool endBatch(uint64_t batchConnection, bool keep) {
        if (batchConnection != connection) return false;  // the connection was replaced while the batch lived
        if (--batchDepth > 0) return true;
        if (!batchOpen) return false;
        batchOpen = false;
        if (!keep) {
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        if (sqlite3_get_autocommit(db)) {
            // SQLite rolled the transaction back after a failed write (disk full, I/O error).
            log("preferences: values written together were rolled back after a failed write");
            return false;
        }
        const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        const std::string error = sqlite3_errmsg(db);
        log("preferences: could not commit values written together: " + error);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (isDamageCode(rc)) damagedAtRunTime("committing: " + error);
        return false;
    }

    void startInMemory() {
        close();
        // An in-memory database always opens; the same code then serves both cases.
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        exec(db, kSchema);
        prepareStatements();
    }

    Attempt tryOpenFile(const fs::path& file) {
        close();
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return failure(db, rc, "open");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyWaitMs);  // a second copy of the game may hold the write lock briefly
        // The file is outside input: its schema may call no function with side effects, and
        // statements may not rewrite the schema itself.
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        if (sqlite3_db_readonly(db, "main") == 1) return {Outcome::IoError, "the file is read-only"};

        // Check before anything writes to the file, so a damaged one is set aside as found.
        bool hasTable = false;
        if (Attempt a = quickCheck(db, hasTable); a.outcome != Outcome::Ok) return a;

        // Durability: in WAL mode a commit is one append to the -wal file, and with
        // synchronous=FULL that append is fsynced before the commit returns. So a setter that
        // returned survives both a killed process and a power cut. (NORMAL would survive a
        // kill but may lose the last commits on power loss; the rollback journal with FULL is
        // as safe but costs several fsyncs per commit, and the volume slider writes on every
        // change.) If the file system cannot do WAL, SQLite stays in its rollback journal,
        // which FULL makes equally durable.
        if (Attempt a = setUp(db, "PRAGMA journal_mode=WAL"); a.outcome != Outcome::Ok) return a;
        if (Attempt a = setUp(db, "PRAGMA synchronous=FULL"); a.outcome != Outcome::Ok) return a;
        if (Attempt a = setUp(db, kSchema); a.outcome != Outcome::Ok) return a;
        if (!hasTable) {
            // Another process may have made the table first, with another layout.
            if (Attempt a = quickCheck(db, hasTable); a.outcome != Outcome::Ok) return a;
        }
        // Take the write lock once: a folder or file we cannot write fails here, not at the
        // first setter.
        if (Attempt a = setUp(db, "BEGIN IMMEDIATE"); a.outcome != Outcome::Ok) return a;
        if (Attempt a = exec(db, "COMMIT"); a.outcome != Outcome::Ok) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return a;
        }
        if (Attempt a = prepareStatements(); a.outcome != Outcome::Ok) return a;
        path = file;
        return {};
    }

    // Moves the damaged file and its journal aside under one free "damaged" name.
    std::error_code moveAside(const fs::path& file, fs::path& movedTo) {
        close(/*keepWal=*/true);
        movedTo = freeDamagedName(file);
        std::error_code ec;
        fs::rename(file, movedTo, ec);
        if (ec) return ec;
        for (const char* suffix : {"-wal", "-journal"}) {
            const fs::path sibling = file.string() + suffix;
            std::error_code missing;
            if (fs::exists(sibling, missing)) fs::rename(sibling, movedTo.string() + suffix, ec);
            if (ec) return ec;
        }
        fs::remove(file.string() + "-shm", ec);  // only an index of the -wal file; rebuilt on open
        return {};
    }

    // Sets the damaged `file` aside and opens a fresh one in its place.
    Attempt replaceDamaged(const fs::path& file, const std::string& damage, fs::path& movedTo) {
        if (std::error_code moveError = moveAside(file, movedTo)) {
            // Never empty a damaged file in place: without a way to set it aside, run in memory.
            movedTo.clear();
            return {Outcome::IoError,
                    file.string() + " is damaged (" + damage + ") and cannot be moved aside: " + moveError.message()};
        }
        log("preferences: " + file.string() + " is damaged (" + damage + "); moved it to " + movedTo.string() +
            " and started with empty preferences");
        return tryOpenFile(file);
    }

    // A statement met damage that the start-up check does not look for (inside a value that the
    // check does not read): the file is set aside as at start-up, and a fresh one serves from now on.
    void damagedAtRunTime(const std::string& damage) {
        const fs::path file = path;
        if (file.empty()) return;
        fs::path movedTo;
        if (Attempt a = replaceDamaged(file, damage, movedTo); a.outcome != Outcome::Ok) {
            startInMemory();
            log("preferences: cannot use " + file.parent_path().string() + " (" + a.reason +
                "); settings are kept in memory and lost when the game ends");
        }
    }

    bool store(std::string_view key, int type, auto bindValue) {
        for (bool retried = false;; retried = true) {
            sqlite3_stmt* stmt = upsertStmt;
            bindKey(stmt, key);
            sqlite3_bind_int(stmt, 2, type);
            bindValue(stmt);
            // Autocommit: the statement is its own transaction, committed when step returns.
            const int rc = sqlite3_step(stmt);
            const std::string error = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (rc == SQLITE_DONE) return true;
            if (isDamageCode(rc) && !retried) {
                damagedAtRunTime("storing \"" + std::string(key) + "\": " + error);
                continue;  // into the fresh file
            }
            log("preferences: could not store \"" + std::string(key) + "\": " + error);
            return false;
        }
    }

    // Calls read(stmt) with the row of `key` positioned on it; returns false when absent.
    template <typename Read>
    bool lookup(std::string_view key, Read read) {
        sqlite3_stmt* stmt = selectStmt;
        bindKey(stmt, key);
        const int rc = sqlite3_step(stmt);
        const bool found = rc == SQLITE_ROW;
        if (found) read(stmt);
        const std::string error = rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (!error.empty()) {
            log("preferences: could not read \"" + std::string(key) + "\": " + error);
            if (isDamageCode(rc)) damagedAtRunTime("reading \"" + std::string(key) + "\": " + error);
        }
        return found;
    }

    template <typename OnRow>
    void list(OnRow onRow) {
        sqlite3_stmt* stmt = listStmt;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
        const std::string error = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
        sqlite3_reset(stmt);
        if (error.empty()) return;
        log("preferences: could not list values: " + error);
        if (isDamageCode(rc)) damagedAtRunTime("listing the values: " + error);
    }
};

namespace {

// A float beyond the float range (never written by this store) reads as the infinity of its
// sign, as rounding it to a float would give; converting it in C++ is undefined.
float readFloat(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    const double value = sqlite3_column_double(stmt, column);
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// SQLite keeps 64-bit integers (and converts a stored float or text to one); a value beyond 32
// bits reads as the nearest 32-bit one instead of its low 32 bits.
int32_t readInt(sqlite3_stmt* stmt, int column) {
    const int64_t value = sqlite3_column_int64(stmt, column);
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The `type` column: a value this store did not write (neither 0 nor 1, or beyond 32 bits) is an int.
bool isFloatRow(sqlite3_stmt* stmt, int column) { return sqlite3_column_int64(stmt, column) == kTypeFloat; }

}  // namespace

PreferenceStore::PreferenceStore() : impl_(std::make_shared<Impl>()) { impl_->startInMemory(); }

PreferenceStore::~PreferenceStore() = default;

PreferenceOpenResult PreferenceStore::open(const fs::path& folder, LogSink log) {
    Impl& s = *impl_;
    s.log = orStderr(std::move(log));
    PreferenceOpenResult result;

    auto fallBack = [&](const std::string& why) {
        s.startInMemory();
        result.ok = false;
        result.error = why;
        result.databasePath.clear();
        s.log("preferences: cannot use " + folder.string() + " (" + why +
              "); settings are kept in memory and lost when the game ends");
        return result;
    };

    if (folder.empty()) return fallBack("no folder given");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fallBack("cannot create the folder: " + ec.message());

    const fs::path file = folder / kFileName;
    Attempt attempt = s.tryOpenFile(file);
    if (attempt.outcome == Outcome::Damaged) attempt = s.replaceDamaged(file, attempt.reason, result.damagedPath);
    if (attempt.outcome != Outcome::Ok) return fallBack(attempt.reason);
    result.databasePath = file;
    return result;
}

PreferenceOpenResult PreferenceStore::openDefault(LogSink log) { return open(defaultFolder(), std::move(log)); }

void PreferenceStore::openInMemory(LogSink log) {
    impl_->log = orStderr(std::move(log));
    impl_->startInMemory();
}

fs::path PreferenceStore::defaultFolder() {
    // Relative values are invalid in the base-directory convention and are ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute()) {
        return fs::path(data) / "hookrun";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share" / "hookrun";
    }
    return {};
}

bool PreferenceStore::inMemory() const { return impl_->path.empty(); }

const fs::path& PreferenceStore::databasePath() const { return impl_->path; }

bool PreferenceStore::hasKey(std::string_view key) const {
    return impl_->lookup(key, [](sqlite3_stmt*) {});
}

int32_t PreferenceStore::getInt(std::string_view key) const {
    int32_t value = 0;
    impl_->lookup(key, [&](sqlite3_stmt* stmt) {
        if (!isFloatRow(stmt, 0)) value = readInt(stmt, 1);
    });
    return value;
}

float PreferenceStore::getFloat(std::string_view key) const {
    float value = 0.0f;
    impl_->lookup(key, [&](sqlite3_stmt* stmt) {
        if (isFloatRow(stmt, 0)) value = readFloat(stmt, 1);
    });
    return value;
}

bool PreferenceStore::setInt(std::string_view key, int32_t value) {
    return impl_->store(key, kTypeInt, [value](sqlite3_stmt* stmt) { sqlite3_bind_int(stmt, 3, value); });
}

bool PreferenceStore::setFloat(std::string_view key, float value) {
    return impl_->store(key, kTypeFloat, [value](sqlite3_stmt* stmt) {
        if (std::isnan(value)) {
            sqlite3_bind_null(stmt, 3);
        } else {
            sqlite3_bind_double(stmt, 3, static_cast<double>(value));
        }
    });
}

std::vector<PreferenceEntry> PreferenceStore::allEntries() const {
    std::vector<PreferenceEntry> entries;
    const uint64_t connection = impl_->connection;
    impl_->list([&](sqlite3_stmt* stmt) {
        PreferenceEntry entry;
        entry.key = columnText(stmt, 0);
        if (isFloatRow(stmt, 1)) {
            entry.type = PreferenceType::Float;
            entry.floatValue = readFloat(stmt, 2);
        } else {
            entry.intValue = readInt(stmt, 2);
        }
        entries.push_back(std::move(entry));
    });
    // A damaged file was replaced while listing: what it held is no longer this store's.
    if (impl_->connection != connection) entries.clear();
    return entries;
}

PreferenceStore::Batch::Batch(PreferenceStore& store) : store_(store.impl_), connection_(store.impl_->beginBatch()) {}

PreferenceStore::Batch::~Batch() {
    if (done_) return;
    if (const std::shared_ptr<Impl> impl = store_.lock()) impl->endBatch(connection_, /*keep=*/false);
}

bool PreferenceStore::Batch::commit() {
    if (!done_) {
        done_ = true;
        const std::shared_ptr<Impl> impl = store_.lock();
        committed_ = impl && impl->endBatch(connection_, /*keep=*/true);
    }
    return committed_;
}

PreferenceStore& PreferenceStore::processDefault() {
    static PreferenceStore fallback;
    static const bool announced = [] {
        fallback.impl_->log("preferences: no store was opened; using an in-memory store, nothing is saved");
        return true;
    }();
    (void)announced;
    return fallback;
}

}  // namespace engine
