#pragma once
// The key-value store of the player's settings and progress: integers and strings by key in one
// SQLite file. Every write is its own committed transaction (WAL journal, synced), so a value set
// just before the process is killed or the phone loses power is there on the next start. Keys and
// values are always bound as statement parameters: any text is a valid key or value.
//
// The game never crashes on its save file: a file that is not a database (garbage, cut short,
// another program's tables) is moved aside as "<name>.corrupt-<timestamp>" with one log line, and a
// fresh store starts in its place. If no file can be used at all (read-only folder), the store keeps
// values in memory for this run and says so once in the log.
//
// A key holds one kind of value; GetInt of a key holding a string (or an integer beyond 32 bits)
// answers the default, and the other way round. Main thread only.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStore {
public:
    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The store the game's progress lives in; the app opens it at <data dir>/progress.db. Until it
    // is opened it works in memory, so code and tests that never open a file still run.
    static KeyValueStore& Default();

    // Opens (creating if needed) the store file; true when the file is in use, false when the store
    // fell back to memory. A corrupt file is set aside first (see above) and still counts as true.
    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return _db != nullptr; }
    // The file in use; empty in memory.
    const std::filesystem::path& Path() const { return _path; }
    // Where the last corrupt file was moved to, empty when none was (tests and the dump read it).
    const std::filesystem::path& SetAsidePath() const { return _setAside; }

    int GetInt(std::string_view key, int defaultValue = 0);
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {});
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Every key and its value, for debug dumps.
    nlohmann::json ToJson();

private:
    // BadFile: the file is not our database and may be set aside; Unavailable: the folder or disk
    // refuses (read-only, full, locked), so the file is left alone.
    enum class OpenResult { Ok, BadFile, Unavailable };
    OpenResult OpenDatabase(const std::string& location, std::string& error);
    void CloseDatabase();
    void EnsureOpen();
    sqlite3_stmt* Lookup(std::string_view key);  // stepped to the row, or nullptr when absent
    void Write(sqlite3_stmt* statement, const char* what, std::string_view key);

    sqlite3* _db = nullptr;
    sqlite3_stmt* _get = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    sqlite3_stmt* _all = nullptr;
    std::filesystem::path _path;
    std::filesystem::path _setAside;
    bool _reportedWriteFailure = false;
};

}  // namespace engine
