#include "engine/store/key_value_store.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/printable.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Start-up may wait a moment for another program's lock; frames never do (writes use no timeout).
constexpr int kOpenWaitMs = 2000;
// Closing at exit may wait longer: no frame is waiting any more, and it is the changes' last chance.
constexpr int kCloseWaitMs = 5000;
// Going to the background may wait less: the phone gives the app a few seconds before it counts as
// not answering.
constexpr int kBackgroundWaitMs = 2000;
// A full or failing disk is given about two seconds of frames before the next try; a lock held by
// another program is tried again every frame, which costs one system call.
constexpr int kFramesBetweenRetries = 120;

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

// Steps a write statement and makes it ready for the next use.
int StepOnce(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc;
}

// The whole file is read through this check first: a file cut short can still open and answer for
// the pages that survived. SQLITE_OK, or the code to report with `error`.
int QuickCheck(sqlite3* db, std::string& error) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return rc;
    }
    rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW && sqlite3_column_text(check, 0))
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    const int finalRc = sqlite3_finalize(check);
    if (rc != SQLITE_ROW || finalRc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return rc != SQLITE_ROW ? rc : finalRc;
    }
    if (verdict != "ok") {
        // The check's report runs over several lines; the log keeps one.
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict.size() > 120) verdict = verdict.substr(0, 117) + "...";
        error = "integrity check: " + verdict;
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

// A file name as an SQLite URI, for the open modes only a URI can ask for.
std::string FileUri(const fs::path& path, const char* query) {
    std::string uri = "file:";
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    for (const unsigned char c : (ec ? path : absolute).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c))
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri + "?" + query;
}

// A file that exists and that this process may read but not change, or whose folder it may not
// write (SQLite's journal files live beside it). Opening such a file for writing would fail after
// leaving empty journal files behind, so it is opened for reading from the start.
bool ReadOnlyFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return access(path.c_str(), W_OK) != 0 || access(folder.c_str(), W_OK) != 0;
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

bool KeyValueStore::ReadAll(sqlite3* db, std::string& error) {
    _values.clear();
    // A file read as it is may have no settings yet (a file of none, from a run that never wrote).
    sqlite3_stmt* table = nullptr;
    const bool hasTable =
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'", -1, &table,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(table) == SQLITE_ROW;
    sqlite3_finalize(table);
    if (!hasTable) return true;
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &all, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        std::string key = k ? std::string(k, static_cast<size_t>(sqlite3_column_bytes(all, 0))) : std::string();
        Value& v = _values[std::move(key)];
        switch (sqlite3_column_type(all, 1)) {
            case SQLITE_INTEGER:
                v.What = Value::Kind::Integer;
                v.Integer = sqlite3_column_int64(all, 1);
                break;
            case SQLITE_TEXT: {
                v.What = Value::Kind::Text;
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
                v.Text = t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(all, 1))) : std::string();
                break;
            }
            default:
                v.What = Value::Kind::Other;
                break;
        }
    }
    const int finalRc = sqlite3_finalize(all);
    if (rc != SQLITE_DONE || finalRc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        _values.clear();
        return false;
    }
    return true;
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
        // SQLite opens a file it may not write for reading without a word; that is not this path.
        if (sqlite3_db_readonly(_db, "main") == 1) return fail(SQLITE_READONLY, "the file cannot be written");
        // Another instance of the game holding a write lock for a moment is not a reason to fail.
        sqlite3_busy_timeout(_db, kOpenWaitMs);
        // FULL syncs the log at every commit: a write survives power loss, not only a killed process.
        // Writes are rare (a few per level), so the sync costs nothing a player sees.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
            rc = sqlite3_exec(_db, pragma, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
        }
        std::string checkError;
        if ((rc = QuickCheck(_db, checkError)) != SQLITE_OK) return fail(rc, checkError);

        rc =
            sqlite3_exec(_db, "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                         nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
        const std::pair<sqlite3_stmt**, const char*> statements[] = {
            {&_set,
             "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
            {&_delete, "DELETE FROM settings WHERE key = ?1"},
            {&_deleteAll, "DELETE FROM settings"},
        };
        for (auto [slot, sql] : statements) {
            rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
        }
        std::string readError;
        if (!ReadAll(_db, readError)) return fail(SQLITE_ERROR, readError);
        // From here on no call waits: a busy file keeps the change for a later frame instead.
        sqlite3_busy_timeout(_db, 0);
        return true;
    };
    if (run()) return OpenResult::Ok;
    CloseDatabase();
    return MeansBadFile(failedCode) ? OpenResult::BadFile : OpenResult::Unavailable;
}

bool KeyValueStore::OpenReadOnly(const fs::path& path, std::string& error) {
    // Immutable reads the main file alone and creates nothing beside it. Changes committed to the
    // journal but not yet copied into the file need the journal read too, which asks for mode=ro
    // (and the journal's index file, which must exist or be creatable); immutable is the fallback.
    std::error_code ec;
    const fs::path wal = path.string() + "-wal";
    const bool journalHasChanges = fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0 && !ec;
    std::vector<const char*> modes;
    if (journalHasChanges) modes.push_back("mode=ro");
    modes.push_back("immutable=1");
    for (const char* mode : modes) {
        sqlite3* db = nullptr;
        const int rc =
            sqlite3_open_v2(FileUri(path, mode).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        bool read = false;
        if (rc != SQLITE_OK)
            error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        else
            read = QuickCheck(db, error) == SQLITE_OK && ReadAll(db, error);
        sqlite3_close_v2(db);
        if (read) return true;
    }
    return false;
}

bool KeyValueStore::Open(const fs::path& path) {
    Close();
    _setAside.clear();
    std::string error;
    bool tryReading = ReadOnlyFile(path);
    if (!tryReading) {
        // Journal files that this attempt creates and a failure leaves behind are its own to remove.
        std::error_code ec;
        const bool hadWal = fs::exists(path.string() + "-wal", ec), hadShm = fs::exists(path.string() + "-shm", ec);
        const OpenResult result = OpenDatabase(path.string(), error);
        if (result == OpenResult::Ok) {
            _path = path;
            return true;
        }
        if (result == OpenResult::BadFile) {
            // Keep the damaged file (and its log) for whoever wants to look, and start again.
            const std::string stamp = Timestamp();
            fs::path aside = path.string() + ".corrupt-" + stamp;
            for (int n = 2; fs::exists(aside); ++n) aside = fmt::format("{}.corrupt-{}-{}", path.string(), stamp, n);
            fs::rename(path, aside, ec);
            if (!ec) {
                for (const char* suffix : {"-wal", "-shm"}) {
                    std::error_code ignored;
                    if (fs::exists(path.string() + suffix, ignored))
                        fs::rename(path.string() + suffix, aside.string() + suffix, ignored);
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
        } else {
            std::error_code ignored;
            if (!hadWal) fs::remove(path.string() + "-wal", ignored);
            if (!hadShm) fs::remove(path.string() + "-shm", ignored);
            // The disk or the folder refuses writing; what the file holds can still be played with.
            tryReading = fs::is_regular_file(path, ignored);
        }
    }
    if (tryReading) {
        std::string readError;
        if (OpenReadOnly(path, readError)) {
            _path = path;
            _readOnly = true;
            Log::Warning(
                "store: {} cannot be written{}; playing with the progress it holds, changes are kept "
                "in memory for this run",
                path.string(), error.empty() ? "" : " (" + error + ")");
            return true;
        }
        error = error.empty() ? readError : error + "; reading it: " + readError;
    }
    // Nothing on disk can be used: keep the run going with values in memory.
    _values.clear();
    Log::Error("store: cannot use {} ({}); settings are kept in memory for this run", path.string(), error);
    return false;
}

void KeyValueStore::CloseDatabase() {
    for (sqlite3_stmt** s : {&_set, &_delete, &_deleteAll}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

void KeyValueStore::Close() {
    if (_db && PendingWrites() > 0) {
        sqlite3_busy_timeout(_db, kCloseWaitMs);
        int rc = SQLITE_OK;
        if (!WritePending(rc)) {
            std::string keys = _clearFirst ? "(every key deleted)" : "";
            for (const std::string& key : _dirty) keys += (keys.empty() ? "" : ", ") + Printable(key);
            Log::Error("store: {} change(s) could not be written to {} ({}): {}", PendingWrites(), _path.string(),
                       sqlite3_errstr(rc), keys);
        }
    }
    CloseDatabase();
    _values.clear();
    _dirty.clear();
    _clearFirst = false;
    _readOnly = false;
    _framesUntilRetry = 0;
    _reportedWriteFailure = false;
    _path.clear();
}

bool KeyValueStore::WritePending(int& rc) {
    rc = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return false;
    bool ok = true;
    if (_clearFirst) ok = (rc = StepOnce(_deleteAll)) == SQLITE_DONE;
    for (auto key = _dirty.begin(); ok && key != _dirty.end(); ++key) {
        auto v = _values.find(*key);
        sqlite3_stmt* statement = v == _values.end() ? _delete : _set;
        bool bound = BindText(statement, 1, *key);
        if (bound && statement == _set) {
            if (v->second.What == Value::Kind::Integer)
                bound = sqlite3_bind_int64(_set, 2, v->second.Integer) == SQLITE_OK;
            else if (v->second.What == Value::Kind::Text)
                bound = BindText(_set, 2, v->second.Text);
            else
                bound = sqlite3_bind_null(_set, 2) == SQLITE_OK;
        }
        if (!bound) sqlite3_clear_bindings(statement);
        rc = bound ? StepOnce(statement) : SQLITE_TOOBIG;
        ok = rc == SQLITE_DONE;
    }
    if (ok) ok = (rc = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr)) == SQLITE_OK;
    if (!ok) {
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    _dirty.clear();
    _clearFirst = false;
    return true;
}

bool KeyValueStore::Flush() {
    if (PendingWrites() == 0) return true;
    // In memory, or a file that cannot be written: the changes live as long as the run.
    if (!_db) return false;
    int rc = SQLITE_OK;
    if (WritePending(rc)) {
        if (_reportedWriteFailure) Log::Info("store: the changes kept back are now written to {}", _path.string());
        _reportedWriteFailure = false;
        return true;
    }
    const int primary = rc & 0xff;
    _framesUntilRetry = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? 0 : kFramesBetweenRetries;
    // Said once: a full disk or a long-held lock would otherwise repeat it on every write.
    if (!_reportedWriteFailure)
        Log::Warning("store: cannot write {} now ({}); the changes are kept and written as soon as it can be",
                     _path.string(), sqlite3_errstr(rc));
    _reportedWriteFailure = true;
    return false;
}

bool KeyValueStore::FlushWaiting(int waitMs) {
    if (!_db || PendingWrites() == 0) return Flush();
    sqlite3_busy_timeout(_db, waitMs);
    const bool written = Flush();
    sqlite3_busy_timeout(_db, 0);
    return written;
}

void KeyValueStore::LateFrame() {
    if (!_db || PendingWrites() == 0) return;
    if (_framesUntilRetry > 0) {
        --_framesUntilRetry;
        return;
    }
    Flush();
}

void KeyValueStore::Changed(std::string_view key) {
    _dirty.emplace(key);
    Flush();
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end() || it->second.What != Value::Kind::Integer) return defaultValue;
    const std::int64_t v = it->second.Integer;
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end() || it->second.What != Value::Kind::Text) return std::string(defaultValue);
    return it->second.Text;
}

bool KeyValueStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void KeyValueStore::SetInt(std::string_view key, int value) {
    auto it = _values.find(key);
    if (it == _values.end()) it = _values.emplace(std::string(key), Value{}).first;
    it->second.What = Value::Kind::Integer;
    it->second.Integer = value;
    it->second.Text.clear();
    Changed(key);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    auto it = _values.find(key);
    if (it == _values.end()) it = _values.emplace(std::string(key), Value{}).first;
    it->second.What = Value::Kind::Text;
    it->second.Integer = 0;
    it->second.Text.assign(value);
    Changed(key);
}

void KeyValueStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it != _values.end()) _values.erase(it);
    Changed(key);
}

void KeyValueStore::DeleteAll() {
    _values.clear();
    _dirty.clear();
    _clearFirst = true;
    Flush();
}

nlohmann::json KeyValueStore::ToJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, v] : _values) {
        switch (v.What) {
            case Value::Kind::Integer:
                out[key] = v.Integer;
                break;
            case Value::Kind::Text:
                out[key] = v.Text;
                break;
            case Value::Kind::Other:
                out[key] = nullptr;
                break;
        }
    }
    return out;
}

namespace {
// Closed, the default store works in memory again, empty, until the app opens its file.
[[maybe_unused]] const bool kReset = ProcessState::Register("store", [] { KeyValueStore::Default().Close(); });
// Before the background event returns: the process may not live to see another frame.
[[maybe_unused]] const int kBackground = Lifecycle::Add([](AppEvent e) {
    if (e == AppEvent::WillEnterBackground) KeyValueStore::Default().FlushWaiting(kBackgroundWaitMs);
});
}  // namespace

}  // namespace engine
