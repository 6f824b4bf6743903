#include "engine/platform/PreferenceStore.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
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

enum class Outcome { Ok, Damaged, IoError };

struct Attempt {
    Outcome outcome = Outcome::Ok;
    std::string reason;
};

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt failure(sqlite3* db, int rc, const std::string& what) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {isDamageCode(rc) ? Outcome::Damaged : Outcome::IoError, what + ": " + message};
}

Attempt exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc, sql);
    return {};
}

// Runs the full integrity check; the first line other than "ok" names the damage.
Attempt checkIntegrity(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc, "integrity check");
    Attempt result;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string line = text ? text : "";
        if (line != "ok" && result.outcome == Outcome::Ok) {
            result = {Outcome::Damaged, "integrity check: " + line};
        }
    }
    if (rc != SQLITE_DONE && result.outcome == Outcome::Ok) result = failure(db, rc, "integrity check");
    sqlite3_finalize(stmt);
    return result;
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

const char* preferenceTypeName(PreferenceType type) {
    return type == PreferenceType::Float ? "float" : "int";
}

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

    ~Impl() { close(); }

    void close(bool keepWal = false) {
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
            const int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (rc != SQLITE_OK) return failure(db, rc, "prepare");
        }
        return {};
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
        sqlite3_busy_timeout(db, 2000);  // a second copy of the game may hold the write lock briefly
        if (sqlite3_db_readonly(db, "main") == 1) return {Outcome::IoError, "the file is read-only"};

        // Check before anything writes to the file, so a damaged one is set aside as found.
        if (Attempt a = checkIntegrity(db); a.outcome != Outcome::Ok) return a;

        // Durability: in WAL mode a commit is one append to the -wal file, and with
        // synchronous=FULL that append is fsynced before the commit returns. So a setter that
        // returned survives both a killed process and a power cut. (NORMAL would survive a
        // kill but may lose the last commits on power loss; the rollback journal with FULL is
        // as safe but costs several fsyncs per commit, and the volume slider writes on every
        // change.) If the file system cannot do WAL, SQLite stays in its rollback journal,
        // which FULL makes equally durable.
        if (Attempt a = exec(db, "PRAGMA journal_mode=WAL"); a.outcome != Outcome::Ok) return a;
        if (Attempt a = exec(db, "PRAGMA synchronous=FULL"); a.outcome != Outcome::Ok) return a;
        if (Attempt a = exec(db, kSchema); a.outcome != Outcome::Ok) return a;
        // Take the write lock once: a folder or file we cannot write fails here, not at the
        // first setter.
        if (Attempt a = exec(db, "BEGIN IMMEDIATE; COMMIT"); a.outcome != Outcome::Ok) return a;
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

    bool store(std::string_view key, int type, auto bindValue) {
        sqlite3_stmt* stmt = upsertStmt;
        bindKey(stmt, key);
        sqlite3_bind_int(stmt, 2, type);
        bindValue(stmt);
        // Autocommit: the statement is its own transaction, committed when step returns.
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc == SQLITE_DONE) return true;
        log("preferences: could not store \"" + std::string(key) + "\": " + sqlite3_errmsg(db));
        return false;
    }

    // Calls read(stmt) with the row of `key` positioned on it; returns false when absent.
    template <typename Read>
    bool lookup(std::string_view key, Read read) const {
        sqlite3_stmt* stmt = selectStmt;
        bindKey(stmt, key);
        const int rc = sqlite3_step(stmt);
        const bool found = rc == SQLITE_ROW;
        if (found) read(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            log("preferences: could not read \"" + std::string(key) + "\": " + sqlite3_errmsg(db));
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return found;
    }
};

namespace {

float readFloat(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(stmt, column));
}

}  // namespace

PreferenceStore::PreferenceStore() : impl_(std::make_unique<Impl>()) {
    impl_->startInMemory();
}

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
    if (attempt.outcome == Outcome::Damaged) {
        const std::string damage = attempt.reason;
        if (std::error_code moveError = s.moveAside(file, result.damagedPath)) {
            // Never empty a damaged file in place: without a way to set it aside, run in memory.
            result.damagedPath.clear();
            return fallBack(file.string() + " is damaged (" + damage +
                            ") and cannot be moved aside: " + moveError.message());
        }
        s.log("preferences: " + file.string() + " is damaged (" + damage + "); moved it to " +
              result.damagedPath.string() + " and started with empty preferences");
        attempt = s.tryOpenFile(file);
    }
    if (attempt.outcome != Outcome::Ok) return fallBack(attempt.reason);
    result.databasePath = file;
    return result;
}

PreferenceOpenResult PreferenceStore::openDefault(LogSink log) {
    return open(defaultFolder(), std::move(log));
}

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

bool PreferenceStore::inMemory() const {
    return impl_->path.empty();
}

const fs::path& PreferenceStore::databasePath() const {
    return impl_->path;
}

bool PreferenceStore::hasKey(std::string_view key) const {
    return impl_->lookup(key, [](sqlite3_stmt*) {});
}

int32_t PreferenceStore::getInt(std::string_view key) const {
    int32_t value = 0;
    impl_->lookup(key, [&](sqlite3_stmt* stmt) {
        if (sqlite3_column_int(stmt, 0) == kTypeInt) value = sqlite3_column_int(stmt, 1);
    });
    return value;
}

float PreferenceStore::getFloat(std::string_view key) const {
    float value = 0.0f;
    impl_->lookup(key, [&](sqlite3_stmt* stmt) {
        if (sqlite3_column_int(stmt, 0) == kTypeFloat) value = readFloat(stmt, 1);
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
    sqlite3_stmt* stmt = impl_->listStmt;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        PreferenceEntry entry;
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        entry.key.assign(key, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        if (sqlite3_column_int(stmt, 1) == kTypeFloat) {
            entry.type = PreferenceType::Float;
            entry.floatValue = readFloat(stmt, 2);
        } else {
            entry.intValue = sqlite3_column_int(stmt, 2);
        }
        entries.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE)
        impl_->log(std::string("preferences: could not list values: ") + sqlite3_errmsg(impl_->db));
    sqlite3_reset(stmt);
    return entries;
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
