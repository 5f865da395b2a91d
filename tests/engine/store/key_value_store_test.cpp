// The settings store: values survive reopening and a killed process, any text is a key, and a
// damaged file is set aside rather than crashing the game or being silently overwritten.
#include "engine/store/key_value_store.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "as_ordinary_user.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Holds the lines logged since the last clear; tests that count messages depend on SetUp, or the
// test itself, emptying it first.
std::vector<std::string> g_lines;
void Capture(LogLevel, std::string_view line) { g_lines.emplace_back(line); }

std::string ReadFile(const fs::path& p) {
    // Binary mode keeps the bytes exact, since callers compare whole database files.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// store opens it. Existing content is replaced.
void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to let two listings be compared.
    std::sort(names.begin(), names.end());
    return names;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/spinshot-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        _dir = tmpl;
        _file = _dir / "progress.db";
        g_lines.clear();
        Log::SetExtraSink(Capture);
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        fs::remove_all(_dir);
    }
    // SQLite's side files may be moved along with a damaged database; leaving out "-wal" and
    // "-shm" makes one damaged database count as one.
    std::vector<fs::path> SetAsideFiles() const {
        std::vector<fs::path> found;
        for (auto& e : fs::directory_iterator(_dir))
            if (e.path().filename().string().starts_with("progress.db.corrupt-") &&
                !e.path().string().ends_with("-wal") && !e.path().string().ends_with("-shm"))
                found.push_back(e.path());
        return found;
    }
    fs::path _dir, _file;
};

TEST_F(StoreTest, ValuesRoundTripThroughReopening) {
    struct IntCase {
        std::string Key;
        int Value;
    };
    struct StringCase {
        std::string Key;
        std::string Value;
    };
    const std::vector<IntCase> ints = {
        {"Money", 0}, {"CurrentLevel", 41}, {"Negative", -1}, {"Min", INT_MIN}, {"Max", INT_MAX}, {"", 7},
    };
    // The texts with a NUL inside are given their length, 3 and 7 bytes; without it the string
    // would stop at the NUL and the case would test plain "a" or "key".
    const std::vector<StringCase> strings = {
        {"Players", "0;3;5;"},
        {"Empty", ""},
        {"Unicode", "caf\xC3\xA9 \xF0\x9F\x8E\xB2"},
        {"WithNul", std::string("a\0b", 3)},
        {std::string("key\0nul", 7), "v"},
    };
    {
        // The block ends the first store's life, so the values below are read by a second store
        // from the file and not from the first one's memory.
        KeyValueStore s;
        ASSERT_TRUE(s.Open(_file));
        for (auto& c : ints) s.SetInt(c.Key, c.Value);
        for (auto& c : strings) s.SetString(c.Key, c.Value);
        s.SetInt("Overwritten", 1);
        s.SetInt("Overwritten", 2);
        // A later write replaces the kind as well as the value: the key must read back as the
        // integer 3.
        s.SetString("ChangesKind", "text");
        s.SetInt("ChangesKind", 3);
    }
    KeyValueStore s;
    ASSERT_TRUE(s.Open(_file));
    for (auto& c : ints) {
        SCOPED_TRACE(c.Key);
        EXPECT_TRUE(s.HasKey(c.Key));
        // No case stores 12345, so a lost key cannot pass by returning the default.
        EXPECT_EQ(s.GetInt(c.Key, 12345), c.Value);
        EXPECT_EQ(s.GetString(c.Key, "dflt"), "dflt");  // an integer key is not a string
    }
    for (auto& c : strings) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(s.GetString(c.Key, "dflt"), c.Value);
        EXPECT_EQ(s.GetInt(c.Key, -9), -9);
    }
    EXPECT_EQ(s.GetInt("Overwritten", 0), 2);
    EXPECT_EQ(s.GetInt("ChangesKind", 0), 3);
    EXPECT_FALSE(s.HasKey("Absent"));
    EXPECT_EQ(s.GetInt("Absent", INT_MAX), INT_MAX);
    EXPECT_EQ(s.GetString("Absent", "0"), "0");
    // Keys are exact: no case folding, no trimming.
    EXPECT_FALSE(s.HasKey("money"));
    EXPECT_FALSE(s.HasKey("Money "));

    s.DeleteKey("Money");
    EXPECT_FALSE(s.HasKey("Money"));
    EXPECT_TRUE(s.HasKey("CurrentLevel"));
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("CurrentLevel"));
    // Reopening shows that the deletion reached the file and did not merely empty the store in
    // memory.
    s.Close();
    ASSERT_TRUE(s.Open(_file));
    EXPECT_TRUE(s.ToJson().empty());
}

TEST_F(StoreTest, IntegersTooWideForTheGameReadAsTheDefault) {
    {
        KeyValueStore s;
        ASSERT_TRUE(s.Open(_file));
        s.SetInt("Small", 1);
    }
    // Another writer (an older build, a hand edit) left 64-bit values.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(_file.c_str(), &db), SQLITE_OK);
    // 4294967296 is 2^32 and would become 0 if cut to 32 bits; -2147483649 is one below INT_MIN
    // and would wrap to INT_MAX. 2.5 is no integer at all. Each must give the default, not a
    // changed number. The statement names no columns, so it relies on the table having just key
    // and value, in that order.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO settings VALUES('Wide', 4294967296), ('Low', -2147483649), ('Real', 2.5)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    KeyValueStore s;
    ASSERT_TRUE(s.Open(_file));
    EXPECT_EQ(s.GetInt("Wide", 5), 5);
    EXPECT_EQ(s.GetInt("Low", 5), 5);
    EXPECT_EQ(s.GetInt("Real", 5), 5);
    // The unreadable rows must not cost the good ones: the value written by the store itself still
    // reads.
    EXPECT_EQ(s.GetInt("Small", 5), 1);
}

TEST_F(StoreTest, KeysAndValuesThatLookLikeSqlAreStoredVerbatim) {
    // Quotes and statement endings would break SQL built by joining strings, "?1", ":key", "@v"
    // and "$x" are SQLite's parameter forms, and "%", "_" and "*" are wildcards. Each text serves
    // as both key and value.
    const std::vector<std::string> texts = {
        "'",
        "''",
        "\"",
        "'; DROP TABLE settings; --",
        "Robert'); DELETE FROM settings; --",
        "%",
        "_",
        "*",
        "?1",
        ":key",
        "@v",
        "$x",
        "\\",
        "value' OR '1'='1",
        "NULL",
    };
    KeyValueStore s;
    ASSERT_TRUE(s.Open(_file));
    s.SetInt("Sentinel", 99);
    for (size_t i = 0; i < texts.size(); ++i) {
        s.SetString(texts[i], texts[i]);
        // The suffix gives the integer a key of its own; under the same key it would replace the
        // string just written.
        s.SetInt(texts[i] + "#int", static_cast<int>(i));
    }
    s.Close();
    ASSERT_TRUE(s.Open(_file));
    EXPECT_EQ(s.GetInt("Sentinel", 0), 99);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(s.GetString(texts[i], "missing"), texts[i]);
        EXPECT_EQ(s.GetInt(texts[i] + "#int", -1), static_cast<int>(i));
    }
    // Wildcards match nothing but themselves.
    s.DeleteKey("%");
    EXPECT_FALSE(s.HasKey("%"));
    EXPECT_TRUE(s.HasKey("_"));
    // 15 texts make 30 keys, Sentinel makes 31, and deleting "%" leaves 30, which is twice 15.
    // "%#int" must survive that deletion.
    EXPECT_EQ(s.ToJson().size(), 2 * texts.size());  // every other key is still there, Sentinel included
}

TEST_F(StoreTest, DamagedFileIsSetAsideAndAFreshStoreStarts) {
    // A real store with enough rows to span many pages, so cutting it loses tables' pages.
    std::string good;
    {
        KeyValueStore s;
        ASSERT_TRUE(s.Open(_file));
        // 400 values of 200 characters are 80,000 bytes before any overhead, well above the 40,000
        // checked below.
        for (int i = 0; i < 400; ++i) s.SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
    }
    good = ReadFile(_file);
    // The cases below cut the file at 4096 bytes and subtract that from its size, which is
    // unsigned and would wrap for a shorter file.
    ASSERT_GT(good.size(), 40000u);

    struct Case {
        const char* Name;
        std::string Bytes;
    };
    // The cases fail at different depths: the first two are no database, 60 bytes is less than
    // SQLite's 100-byte header, and the last two begin with a valid header, so the damage lies
    // further in.
    const std::vector<Case> cases = {
        {"garbage", "this is not a database at all, just text the player's file manager wrote\n"},
        {"random bytes", std::string(5000, '\xA7')},
        {"cut inside the header", good.substr(0, 60)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"header intact, pages zeroed", good.substr(0, 4096) + std::string(good.size() - 4096, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The previous case's file has to go, or the count of one below would include it.
        for (auto& p : SetAsideFiles()) fs::remove(p);
        WriteFile(_file, c.Bytes);
        g_lines.clear();

        KeyValueStore s;
        // Open still reports success, because a fresh file on disk took the damaged one's place;
        // falling back to memory is what returns false.
        EXPECT_TRUE(s.Open(_file));
        const auto aside = SetAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(s.SetAsidePath(), aside[0]);
        EXPECT_EQ(ReadFile(aside[0]), c.Bytes);  // the damaged file is kept as it was
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_NE(g_lines[0].find("progress.db.corrupt-"), std::string::npos) << g_lines[0];

        // The fresh store is empty, writable and lasting.
        EXPECT_FALSE(s.HasKey("key1"));
        s.SetInt("Money", 10);
        s.Close();
        ASSERT_TRUE(s.Open(_file));
        EXPECT_EQ(s.GetInt("Money", 0), 10);
        // The path describes the latest Open only: reopening the healthy file on the same object
        // clears it.
        EXPECT_TRUE(s.SetAsidePath().empty());
    }
}

TEST_F(StoreTest, AnotherProgramsDatabaseIsSetAsideToo) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(_file.c_str(), &db), SQLITE_OK);
    // The file is a sound SQLite database with a table of the expected name, so only the differing
    // columns show that it is not the game's.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(name TEXT, other INTEGER)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    KeyValueStore s;
    EXPECT_TRUE(s.Open(_file));
    EXPECT_EQ(SetAsideFiles().size(), 1u);
    s.SetInt("Money", 3);
    EXPECT_EQ(s.GetInt("Money", 0), 3);
}

TEST_F(StoreTest, UnusableFolderFallsBackToMemoryAndKeepsRunning) {
    KeyValueStore s;
    // The parent folder does not exist. The store must not create it, and the empty path shows
    // that no file is behind the values.
    EXPECT_FALSE(s.Open(_dir / "missing-folder" / "progress.db"));
    EXPECT_EQ(g_lines.size(), 1u);
    EXPECT_TRUE(s.Path().empty());
    s.SetInt("Money", 4);
    EXPECT_EQ(s.GetInt("Money", 0), 4);
    EXPECT_FALSE(fs::exists(_dir / "missing-folder"));
}

// A save file the game may read but not write still holds the player's progress: the run plays with
// it, keeps its changes in memory, says so once, and leaves nothing beside the file.
TEST_F(StoreTest, ASaveFileThatCannotBeWrittenIsPlayedWithAsItIs) {
    struct Case {
        const char* What;
        mode_t File, Folder;
        bool KilledMidRun;  // the last run was killed, so its last writes are still in the journal
    };
    const Case cases[] = {
        {"read-only file", 0444, 0755, false},
        {"read-only folder", 0644, 0555, false},
        {"read-only file and folder", 0444, 0555, false},
        {"read-only folder holding the journal of a killed run", 0644, 0555, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        chmod(_dir.c_str(), 0755);
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        if (c.KilledMidRun) {
            // The child writes and is killed without closing the store, which leaves its last
            // writes in the "-wal" file. Closing normally would fold them into the database and
            // remove that file.
            const pid_t child = fork();
            if (child == 0) {
                KeyValueStore s;
                if (!s.Open(_file)) _exit(3);
                s.SetInt("Money", 120);
                s.SetString("Players", "0;2;");
                raise(SIGKILL);
            }
            int status = 0;
            waitpid(child, &status, 0);
            // Without the journal this case would be no different from the plain read-only folder.
            ASSERT_TRUE(fs::exists(_file.string() + "-wal"));
        } else {
            KeyValueStore s;
            ASSERT_TRUE(s.Open(_file));
            s.SetInt("Money", 120);
            s.SetString("Players", "0;2;");
        }
        // Names and bytes are taken before the permissions change, so that the run can be shown to
        // have altered neither.
        const std::vector<std::string> files = FileNames(_dir);
        const std::string bytes = ReadFile(_file);
        chmod(_file.c_str(), c.File);
        chmod(_dir.c_str(), c.Folder);

        // Permission bits do not hold back the superuser, so under root these modes alone would
        // refuse nothing. The findings are gathered into one string and compared outside.
        const std::string seen = AsOrdinaryUser([&] {
            g_lines.clear();
            KeyValueStore s;
            const bool opened = s.Open(_file);
            std::string out = fmt::format("opened {} writable {} money {} players {}", opened, s.Writable(),
                                          s.GetInt("Money", -1), s.GetString("Players", "?"));
            s.SetInt("Money", 130);
            s.SetInt("CurrentLevel", 3);
            // The frame's end gives the store a chance to write; both changes must still be
            // pending after it.
            s.LateFrame();
            out += fmt::format(" | then money {} level {} pending {}", s.GetInt("Money", -1),
                               s.GetInt("CurrentLevel", -1), s.PendingWrites());
            s.Close();
            out += fmt::format(" | log lines {}", g_lines.size());
            for (const std::string& line : g_lines)
                if (line.find("cannot be written") != std::string::npos) out += " (said so)";
            return out;
        });
        chmod(_dir.c_str(), 0755);
        chmod(_file.c_str(), 0644);
        // 120 comes from the saved file, or from its journal in the last case; 130 and 3 are the
        // run's own changes, which read back though they cannot be saved. Two changes, a frame and
        // a close together give a single log line.
        EXPECT_EQ(seen,
                  "opened true writable false money 120 players 0;2; | then money 130 level 3 pending 2 | log lines 1 "
                  "(said so)");
        EXPECT_EQ(FileNames(_dir), files) << "nothing is left beside the file";
        EXPECT_EQ(ReadFile(_file), bytes);
    }
}

// Another program holding the file's lock (a backup tool, a second copy of the game) must neither
// stall a frame nor cost a change: the write waits in memory and goes as soon as the lock does.
TEST_F(StoreTest, AWriteTheLockRefusesIsKeptAndWrittenLater) {
    KeyValueStore s;
    ASSERT_TRUE(s.Open(_file));
    s.SetInt("Money", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(_file.c_str(), &other), SQLITE_OK);
    // Reads through the second connection, so it shows what is in the file and not what the store
    // remembers; -1 means there is no such row.
    auto stored = [&](const char* key) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(other, "SELECT value FROM settings WHERE key = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
        const int value = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
        sqlite3_finalize(q);
        return value;
    };
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    // The rollback then frees it without changing the file.
    auto lock = [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); };
    auto unlock = [&] { ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK); };

    lock();
    s.SetInt("Money", 2);
    s.SetString("Players", "0;1;");
    s.DeleteKey("Absent");
    // Deleting a key that does not exist is still queued as a change, hence three.
    EXPECT_EQ(s.PendingWrites(), 3u);
    EXPECT_EQ(s.GetInt("Money", 0), 2) << "the game goes on with what it wrote";
    for (int frame = 0; frame < 3; ++frame) s.LateFrame();
    EXPECT_EQ(s.PendingWrites(), 3u);
    EXPECT_EQ(stored("Money"), 1);
    unlock();
    // One call is enough to write all that waited once the lock is free.
    s.LateFrame();
    EXPECT_EQ(s.PendingWrites(), 0u);
    EXPECT_EQ(stored("Money"), 2);

    // A change still waiting when the game ends is written on the way out.
    lock();
    // The order of waiting changes matters: written the other way round, DeleteAll would wipe the
    // new Money. The missing Players row below shows that the deletion itself reached the file.
    s.DeleteAll();
    s.SetInt("Money", 3);
    unlock();
    s.Close();
    EXPECT_EQ(stored("Money"), 3);
    EXPECT_EQ(stored("Players"), -1);
    sqlite3_close(other);
    // The first hold refuses three changes and three frames of retries yet logs one line, and the
    // second hold logs one more.
    ASSERT_EQ(std::count_if(g_lines.begin(), g_lines.end(),
                            [](const std::string& l) { return l.find("cannot write") != std::string::npos; }),
              2)
        << "once for each time the lock held writes back";
}

TEST_F(StoreTest, UnopenedStoreWorksInMemory) {
    KeyValueStore s;
    EXPECT_EQ(s.GetInt("Money", 8), 8);
    s.SetString("Players", "0;");
    EXPECT_EQ(s.GetString("Players", ""), "0;");
}

TEST_F(StoreTest, WriteSurvivesTheProcessBeingKilledRightAfter) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyValueStore s;
        // _exit leaves the child at once, without running the parent's test code or exit handlers
        // in it; the code tells the parent which step failed.
        if (!s.Open(_file)) _exit(3);
        s.SetInt("Money", 1234);
        s.SetString("Players", "0;2;");
        raise(SIGKILL);  // no destructor, no close, no checkpoint
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells death by signal from an early _exit, so a child that failed to open the store is not
    // taken for a killed one.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    KeyValueStore s;
    ASSERT_TRUE(s.Open(_file));
    EXPECT_EQ(s.GetInt("Money", 0), 1234);
    EXPECT_EQ(s.GetString("Players", ""), "0;2;");
    // A journal left by a killed process is normal and must be replayed, not mistaken for damage.
    EXPECT_TRUE(SetAsideFiles().empty());
}

// A phone may kill the app right after telling it that it goes to the background: a change still
// waiting for a lock must be on disk by the time that event has been handled.
TEST_F(StoreTest, GoingToTheBackgroundWritesWhatWaitsBeforeTheProcessIsKilled) {
    // The second pass is the control: without the event the change is lost and 1 remains, which
    // proves that the event did the writing in the first.
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told it goes to the background" : "killed without a word");
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Notify is not handed a store, so the test uses the shared default one to see the
            // event reach it.
            KeyValueStore& s = KeyValueStore::Default();
            if (!s.Open(_file)) _exit(3);
            s.SetInt("Money", 1);
            sqlite3* other = nullptr;
            if (sqlite3_open(_file.c_str(), &other) != SQLITE_OK) _exit(4);
            sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            s.SetInt("Money", 77);  // waits in memory: the other connection holds the lock
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            // The lock is already free here, but no frame has run since, so the change must still
            // be waiting; otherwise the pass would prove nothing.
            if (s.PendingWrites() != 1) _exit(5);
            if (told) engine::Lifecycle::Notify(engine::AppEvent::WillEnterBackground);
            raise(SIGKILL);
            _exit(6);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        KeyValueStore s;
        ASSERT_TRUE(s.Open(_file));
        EXPECT_EQ(s.GetInt("Money", 0), told ? 77 : 1);
    }
}

}  // namespace
