// The analytics record on disk: what waits is written once a frame (at the dispatcher's turn), in
// order; the file stays under its cap with one rotated file behind it; a file that cannot be written
// costs one warning and nothing else.
#include "sdk/event_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"
#include "engine/rx/dispatch.h"

namespace {

namespace fs = std::filesystem;
namespace journal = sdk::EventJournal;

class EventJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        Dir = fs::temp_directory_path() / ("spinshot-journal-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Path = (Dir / "analytics.jsonl").string();
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        fs::remove_all(Dir);
    }

    static void Append(int n) { journal::Append(journal::NewLine("analytics").Field("n", n)); }
    // The "n" of every line of a file, in order.
    static std::vector<int> Numbers(const std::string& path) {
        std::vector<int> numbers;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) numbers.push_back(nlohmann::json::parse(line)["n"]);
        return numbers;
    }

    fs::path Dir;
    std::string Path;
};

TEST_F(EventJournalTest, WaitingLinesAreWrittenInOrderAtTheNextTurn) {
    journal::Open(Path);
    for (int n = 1; n <= 3; ++n) Append(n);
    EXPECT_TRUE(Numbers(Path).empty()) << "nothing is written inside the frame";
    EXPECT_EQ(engine::MainThreadDispatcher::PendingCount(), 1u) << "one write for the whole frame";
    engine::MainThreadDispatcher::RunTurn();
    EXPECT_EQ(Numbers(Path), (std::vector<int>{1, 2, 3}));

    Append(4);
    engine::MainThreadDispatcher::RunTurn();
    EXPECT_EQ(Numbers(Path), (std::vector<int>{1, 2, 3, 4}));

    // A process reset writes what still waits, and a new start appends to the same file.
    Append(5);
    engine::ProcessState::ResetAll();
    journal::Open(Path);
    Append(6);
    journal::Close();
    EXPECT_EQ(Numbers(Path), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    const nlohmann::ordered_json last = journal::Recent().back();
    EXPECT_EQ(last.begin().key(), "frame") << "every line starts with its frame, time and service";
    EXPECT_EQ(last["service"], "analytics");
}

TEST_F(EventJournalTest, AFullFileBecomesTheOneRotatedFile) {
    const std::string one(journal::NewLine("analytics").Text());
    // Room for about three lines a file.
    journal::Open(Path, 3 * (one.size() + 12));
    for (int n = 1; n <= 8; ++n) {
        Append(n);
        engine::MainThreadDispatcher::RunTurn();
    }
    const std::vector<int> current = Numbers(Path);
    const std::vector<int> rotated = Numbers(journal::RotatedPath(Path));
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(rotated.empty());
    EXPECT_EQ(current.back(), 8);
    EXPECT_EQ(rotated.back() + 1, current.front()) << "the rotated file holds the lines just before";
    EXPECT_LE(fs::file_size(Path), 3 * (one.size() + 12));
    EXPECT_EQ(journal::RotatedPath(Path), (Dir / "analytics.1.jsonl").string());
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Dir)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u) << "one rotated file, never more";
}

TEST_F(EventJournalTest, AnUnwritableFileIsOneWarningAndTheGameCarriesOn) {
    static int warnings = 0;
    warnings = 0;
    engine::Log::SetExtraSink([](engine::LogLevel level, std::string_view) {
        if (level == engine::LogLevel::Warning) ++warnings;
    });
    journal::Open((Dir / "no-such-folder" / "analytics.jsonl").string());
    for (int n = 1; n <= 3; ++n) {
        Append(n);
        engine::MainThreadDispatcher::RunTurn();
    }
    engine::Log::SetExtraSink(nullptr);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(journal::AppendedCount(), 3);
    EXPECT_EQ(journal::Recent().size(), 3u) << "the lines are still there to read in memory";
}

TEST_F(EventJournalTest, MemoryKeepsOnlyTheLastLines) {
    for (int n = 0; n < static_cast<int>(journal::kRecentLines) + 10; ++n) Append(n);
    ASSERT_EQ(journal::Recent().size(), journal::kRecentLines);
    EXPECT_EQ(journal::Recent().front()["n"], 10);
    EXPECT_EQ(engine::MainThreadDispatcher::PendingCount(), 0u) << "without a file nothing is written";
}

// Every line is what the JSON library would write for the same fields: designers' tools and the
// end-to-end records read these files, so the bytes must not drift however the line is built.
TEST_F(EventJournalTest, ALineIsWrittenAsTheJsonLibraryWritesIt) {
    struct Case {
        float RealSeconds;  // advanced before the line: the time field's whole, tiny and long forms
        std::string Text;   // a value with whatever needs escaping, or mending
        long Number;
    };
    const Case cases[] = {
        {0.0f, "", 0},
        {2.0f, "plain", -7},
        {0.0004f, "quote \" back\\slash /", 2147483647L * 4},
        {0.1236f, "tab\tnew\nline\r\b\f\x01\x1f\x7f", 1},
        {1234.5f, "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xaf", 42},
        {3.0f, "broken \xc3 and \xff\xfe end", -1},
    };
    for (const Case& c : cases) {
        engine::Time::Advance(c.RealSeconds);
        nlohmann::ordered_json expected;
        expected["frame"] = engine::Time::FrameCount();
        expected["time"] = std::round(engine::Time::RealSinceStartup() * 1000.0) / 1000.0;
        expected["service"] = "social";
        expected["event"] = c.Text;
        expected["parameters"] = nlohmann::ordered_json::object();
        expected["parameters"][c.Text] = c.Number;
        expected["parameters"]["Empty"] = nlohmann::ordered_json::object();
        expected["after"] = "x";

        journal::Line& line = journal::NewLine("social").Field("event", c.Text).BeginObject("parameters");
        line.Field(c.Text, c.Number).BeginObject("Empty").EndObject().EndObject().Field("after", "x");
        journal::Append(line);
        EXPECT_EQ(line.Text(), expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            << "at " << c.RealSeconds << " s with " << testing::PrintToString(c.Text);
    }
}

}  // namespace
