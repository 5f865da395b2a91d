#include "engine/store/key_value_store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {

// Resets a stepped statement when the caller is done with its row, whatever path it leaves by.
struct StatementReset {
    sqlite3_stmt* Statement;
    ~StatementReset() {
        if (Statement) {
            sqlite3_reset(Statement);
            sqlite3_clear_bindings(Statement);
        }
    }
};

bool BindText(sqlite3_stmt* s, int index, std::string_view text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    // SQLITE_STATIC: the text outlives the step; reset drops the binding before the caller's view dies.
    return sqlite3_bind_text(s, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC) ==
           SQLITE_OK;
}

// Errors that say the file itself is unusable as our store, as opposed to the folder or the disk
// (read-only, full, locked by another process), where the file is probably fine and must be kept.
bool MeansBadFile(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
           primary == SQLITE_FORMAT || primary == SQLITE_SCHEMA;
}

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

}  // namespace

KeyValueStore::KeyValueStore() = default;
KeyValueStore::~KeyValueStore() { Close(); }

KeyValueStore& KeyValueStore::Default() {
    static KeyValueStore store;
    return store;
}

KeyValueStore::OpenResult KeyValueStore::OpenDatabase(const std::string& location, std::string& error) {
    int failedCode = SQLITE_OK;
    auto fail = [&](int code, const std::string& what) {
        failedCode = code;
        error = what;
        return false;
    };
    auto run = [&]() -> bool {
        int rc = sqlite3_open_v2(location.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return fail(rc, _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
        sqlite3_extended_result_codes(_db, 1);
        // Another instance of the game holding a write lock for a moment is not a reason to fail.
        sqlite3_busy_timeout(_db, 2000);
        // FULL syncs the log at every commit: a write survives power loss, not only a killed process.
        // Writes are rare (a few per level), so the sync costs nothing a player sees.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
            rc = sqlite3_exec(_db, pragma, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
        }
        // A file cut short can still open and answer for the pages that survived; check them all.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(_db, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
        rc = sqlite3_step(check);
        std::string verdict;
        if (rc == SQLITE_ROW && sqlite3_column_text(check, 0))
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        const int finalRc = sqlite3_finalize(check);
        if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(_db));
        if (finalRc != SQLITE_OK) return fail(finalRc, sqlite3_errmsg(_db));
        if (verdict != "ok") {
            // The check's report runs over several lines; the log keeps one.
            std::replace(verdict.begin(), verdict.end(), '\n', ' ');
            if (verdict.size() > 120) verdict = verdict.substr(0, 117) + "...";
            return fail(SQLITE_CORRUPT, "integrity check: " + verdict);
        }

        rc =
            sqlite3_exec(_db, "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                         nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
        const std::pair<sqlite3_stmt**, const char*> statements[] = {
            {&_get, "SELECT value FROM settings WHERE key = ?1"},
            {&_set,
             "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
            {&_delete, "DELETE FROM settings WHERE key = ?1"},
            {&_deleteAll, "DELETE FROM settings"},
            {&_all, "SELECT key, value FROM settings ORDER BY key"},
        };
        for (auto [slot, sql] : statements) {
            rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
        }
        return true;
    };
    if (run()) return OpenResult::Ok;
    CloseDatabase();
    return MeansBadFile(failedCode) ? OpenResult::BadFile : OpenResult::Unavailable;
}

bool KeyValueStore::Open(const std::filesystem::path& path) {
    Close();
    _setAside.clear();
    std::string error;
    const OpenResult result = OpenDatabase(path.string(), error);
    if (result == OpenResult::Ok) {
        _path = path;
        return true;
    }
    if (result == OpenResult::BadFile) {
        // Keep the damaged file (and its log) for whoever wants to look, and start again.
        const std::string stamp = Timestamp();
        std::filesystem::path aside = path.string() + ".corrupt-" + stamp;
        for (int n = 2; std::filesystem::exists(aside); ++n)
            aside = fmt::format("{}.corrupt-{}-{}", path.string(), stamp, n);
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        if (!ec) {
            for (const char* suffix : {"-wal", "-shm"}) {
                std::error_code ignored;
                if (std::filesystem::exists(path.string() + suffix, ignored))
                    std::filesystem::rename(path.string() + suffix, aside.string() + suffix, ignored);
            }
            std::string freshError;
            if (OpenDatabase(path.string(), freshError) == OpenResult::Ok) {
                _path = path;
                _setAside = aside;
                Log::Warning("store: {} was not a usable database ({}); moved it to {} and started fresh",
                             path.string(), error, aside.filename().string());
                return true;
            }
            error = freshError;
        } else {
            error = fmt::format("{}; could not move it aside: {}", error, ec.message());
        }
    }
    // Nothing on disk can be used: keep the run going with values in memory.
    std::string memoryError;
    OpenDatabase(":memory:", memoryError);
    Log::Error("store: cannot use {} ({}); settings are kept in memory for this run", path.string(), error);
    return false;
}

void KeyValueStore::CloseDatabase() {
    for (sqlite3_stmt** s : {&_get, &_set, &_delete, &_deleteAll, &_all}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

void KeyValueStore::Close() {
    CloseDatabase();
    _path.clear();
}

void KeyValueStore::EnsureOpen() {
    if (_db) return;
    std::string error;
    if (OpenDatabase(":memory:", error) != OpenResult::Ok)
        Log::Error("store: cannot open a store in memory ({})", error);
}

sqlite3_stmt* KeyValueStore::Lookup(std::string_view key) {
    EnsureOpen();
    if (!_get || !BindText(_get, 1, key)) return nullptr;
    if (sqlite3_step(_get) == SQLITE_ROW) return _get;
    sqlite3_reset(_get);
    sqlite3_clear_bindings(_get);
    return nullptr;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) {
    sqlite3_stmt* row = Lookup(key);
    StatementReset reset{row};
    if (!row || sqlite3_column_type(row, 0) != SQLITE_INTEGER) return defaultValue;
    const sqlite3_int64 v = sqlite3_column_int64(row, 0);
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) {
    sqlite3_stmt* row = Lookup(key);
    StatementReset reset{row};
    if (!row || sqlite3_column_type(row, 0) != SQLITE_TEXT) return std::string(defaultValue);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    const int bytes = sqlite3_column_bytes(row, 0);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

bool KeyValueStore::HasKey(std::string_view key) {
    sqlite3_stmt* row = Lookup(key);
    StatementReset reset{row};
    return row != nullptr;
}

void KeyValueStore::Write(sqlite3_stmt* statement, const char* what, std::string_view key) {
    StatementReset reset{statement};
    const int rc = statement ? sqlite3_step(statement) : SQLITE_MISUSE;
    if (rc == SQLITE_DONE) return;
    // Said once: a full disk would otherwise repeat it on every write.
    if (!_reportedWriteFailure)
        Log::Error("store: {} \"{}\" failed: {}", what, key, _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
    _reportedWriteFailure = true;
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    EnsureOpen();
    if (!_set || !BindText(_set, 1, key)) return;
    sqlite3_bind_int64(_set, 2, value);
    Write(_set, "writing", key);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    EnsureOpen();
    if (!_set || !BindText(_set, 1, key) || !BindText(_set, 2, value)) {
        if (_set) sqlite3_clear_bindings(_set);
        return;
    }
    Write(_set, "writing", key);
}

void KeyValueStore::DeleteKey(std::string_view key) {
    EnsureOpen();
    if (!_delete || !BindText(_delete, 1, key)) return;
    Write(_delete, "deleting", key);
}

void KeyValueStore::DeleteAll() {
    EnsureOpen();
    Write(_deleteAll, "deleting", "every key");
}

nlohmann::json KeyValueStore::ToJson() {
    EnsureOpen();
    nlohmann::json out = nlohmann::json::object();
    if (!_all) return out;
    StatementReset reset{_all};
    while (sqlite3_step(_all) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(_all, 0));
        std::string key = k ? std::string(k, static_cast<size_t>(sqlite3_column_bytes(_all, 0))) : std::string();
        switch (sqlite3_column_type(_all, 1)) {
            case SQLITE_INTEGER:
                out[key] = sqlite3_column_int64(_all, 1);
                break;
            case SQLITE_TEXT: {
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(_all, 1));
                out[key] = v ? std::string(v, static_cast<size_t>(sqlite3_column_bytes(_all, 1))) : std::string();
                break;
            }
            default:
                out[key] = nullptr;
                break;
        }
    }
    return out;
}

namespace {
// Closed, the default store works in memory again, empty, until the app opens its file.
[[maybe_unused]] const bool kReset = ProcessState::Register("store", [] { KeyValueStore::Default().Close(); });
}  // namespace

}  // namespace engine
