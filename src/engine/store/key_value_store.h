#pragma once
// The key-value store of the player's settings and progress: integers and strings by key in one
// SQLite file. Keys and values are always bound as statement parameters: any text is a valid key or
// value.
//
// Reads answer from a copy of the file taken when it is opened, so no read ever waits on the disk.
// Every write changes that copy and is committed at once, as its own transaction (WAL journal,
// synced), so a value set just before the process is killed or the phone loses power is there on
// the next start. No write waits either: when another program holds the file's lock, or the disk
// refuses for a moment (full), the change is kept, tried again at the end of each frame (as a
// RuntimeModule), when the app goes to the background, and at the latest on Close; it is never
// dropped while the store is open.
//
// The game never crashes on its save file: a file that is not a database (garbage, cut short,
// another program's tables) is moved aside as "<name>.corrupt-<timestamp>" with one log line, and a
// fresh store starts in its place. A file the game may read but not write (read-only file or
// folder) is read as it is, without leaving journal files beside it, and changes are kept in memory
// for the run; if no file can be used at all (missing folder), the store starts empty in memory.
// Each of these is said once in the log.
//
// A key holds one kind of value; GetInt of a key holding a string (or an integer beyond 32 bits)
// answers the default, and the other way round. Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStore final : public RuntimeModule {
public:
    KeyValueStore();
    ~KeyValueStore() override;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The store the game's progress lives in; the app opens it at <data dir>/progress.db. Until it
    // is opened it works in memory, so code and tests that never open a file still run.
    static KeyValueStore& Default();

    // Opens (creating if needed) the store file and reads it. True when the file's contents are in
    // use, writable or not (see Writable); false when the store fell back to an empty one in
    // memory. A corrupt file is set aside first (see above) and still counts as true.
    bool Open(const std::filesystem::path& path);
    // Writes what is still waiting (waiting a moment for another program's lock), then closes; the
    // store is empty and in memory afterwards.
    void Close();
    // Whether changes reach the file (false in memory and for a file that cannot be written).
    bool Writable() const { return _db != nullptr; }
    // The file in use; empty in memory.
    const std::filesystem::path& Path() const { return _path; }
    // Where the last corrupt file was moved to, empty when none was (tests and the dump read it).
    const std::filesystem::path& SetAsidePath() const { return _setAside; }

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every change still waiting, without waiting for a lock; true when none is left.
    bool Flush();
    // The same, waiting up to `waitMs` for another program's lock. The default store does this
    // when the app is about to go to the background (engine/core/lifecycle.h), since a phone may
    // kill the process right after.
    bool FlushWaiting(int waitMs);
    // Changed keys not written to the file yet (a key deleted counts, and so does DeleteAll).
    size_t PendingWrites() const { return _dirty.size() + (_clearFirst ? 1 : 0); }

    // Every key and its value, for debug dumps.
    nlohmann::json ToJson() const;

    // RuntimeModule: changes a busy file refused are tried again once a frame.
    void LateFrame() override;

private:
    // BadFile: the file is not our database and may be set aside; Unavailable: the folder or disk
    // refuses (read-only, full, locked), so the file is left alone.
    enum class OpenResult { Ok, BadFile, Unavailable };
    OpenResult OpenDatabase(const std::string& location, std::string& error);
    bool OpenReadOnly(const std::filesystem::path& path, std::string& error);
    bool ReadAll(sqlite3* db, std::string& error);
    void CloseDatabase();
    void Changed(std::string_view key);
    // Writes the waiting changes in one transaction; false (with SQLite's code in `rc`) when it could not.
    bool WritePending(int& rc);

    struct Value {
        enum class Kind { Integer, Text, Other } What = Kind::Other;
        std::int64_t Integer = 0;
        std::string Text;
    };

    sqlite3* _db = nullptr;  // the file, when it can be written
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    std::map<std::string, Value, std::less<>> _values;  // what the store holds, written or not
    std::set<std::string, std::less<>> _dirty;          // keys changed since the last write
    bool _clearFirst = false;                           // DeleteAll waits to be written
    bool _readOnly = false;                             // a file was read but cannot be written
    int _framesUntilRetry = 0;
    bool _reportedWriteFailure = false;
    std::filesystem::path _path;
    std::filesystem::path _setAside;
};

}  // namespace engine
