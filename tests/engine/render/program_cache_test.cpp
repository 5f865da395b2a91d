/*
 * Checks a program cache kept on disk by saving it, reopening the file through fresh cache objects
 * and comparing what comes back. The tests share a fixture that gives each one its own folder and
 * can fill the cache file with two known programs. Nothing carries over between cache objects
 * except that file, so a count after Open shows what was read from disk. The damage cases start
 * from the saved bytes, spoil them in one way, and expect an empty cache that can still be filled
 * and saved.
 */
#include "engine/render/program_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using engine::ProgramCache;

namespace {

namespace fs = std::filesystem;

class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder a test and process: ctest runs them side by side, and test runs of other build
        // folders may be going at the same time.
        _dir = fs::temp_directory_path() /
               (std::string("spinshot-program-cache-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(::getpid()));
        // Process ids are reused, so a run that was killed may have left a folder of this name. A
        // stale file in it would be loaded by Open and would upset the count of folder entries.
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }
    fs::path File() const { return _dir / "shader_cache.bin"; }

    // A file with two programs for the driver "Driver A".
    std::vector<char> SaveTwo() {
        ProgramCache c;
        c.Open(File(), "Driver A");
        c.Put(ProgramCache::KeyOf("vs lit", "fs lit"), 7, {1, 2, 3, 4, 5});
        c.Put(ProgramCache::KeyOf("vs sky", "fs sky"), 7, std::vector<uint8_t>(300, 9));
        EXPECT_TRUE(c.Save());
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Truncation matters: each damage case follows a save by the one before, and leftover bytes
    // would change the case.
    void Write(const std::vector<char>& bytes) {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path _dir;
};

}  // namespace

TEST_F(ProgramCacheTest, KeepsProgramsForTheSameDriverAndSourcesOnly) {
    SaveTwo();
    ProgramCache c;
    c.Open(File(), "Driver A");
    ASSERT_EQ(c.Size(), 2u);
    const auto* lit = c.Find(ProgramCache::KeyOf("vs lit", "fs lit"));
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->Format, 7u);
    EXPECT_EQ(lit->Bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(c.Find(ProgramCache::KeyOf("vs lit", "fs lit changed"))) << "changed sources miss";
    // Both pairs join to "abc", so a key made from the plain concatenation would be equal for
    // them.
    EXPECT_NE(ProgramCache::KeyOf("ab", "c"), ProgramCache::KeyOf("a", "bc")) << "the stages are told apart";

    ProgramCache other;
    other.Open(File(), "Driver A, updated");
    EXPECT_EQ(other.Size(), 0u) << "another driver's binaries are never handed to this one";
}

TEST_F(ProgramCacheTest, WritesOnlyWhenSomethingChangedAndNeverWithoutAFile) {
    SaveTwo();
    const auto written = fs::last_write_time(File());
    // Set back an hour so that a rewrite shows even if it comes within the file clock's
    // resolution.
    fs::last_write_time(File(), written - std::chrono::hours(1));
    ProgramCache c;
    c.Open(File(), "Driver A");
    EXPECT_TRUE(c.Save());
    EXPECT_EQ(fs::last_write_time(File()), written - std::chrono::hours(1)) << "nothing changed: not written";
    // Dropping one of the two programs is the change that makes the next Save write, leaving 2 - 1
    // = 1 entry.
    c.Forget(ProgramCache::KeyOf("vs lit", "fs lit"));
    EXPECT_TRUE(c.Save());
    ProgramCache again;
    again.Open(File(), "Driver A");
    EXPECT_EQ(again.Size(), 1u);
    EXPECT_FALSE(fs::exists(File().string() + ".new"));

    ProgramCache none;
    none.Open({}, "Driver A");
    none.Put(1, 7, {1});
    EXPECT_TRUE(none.Save());
    // The one entry is the file from SaveTwo; a second would mean the cache without a path had
    // written here.
    EXPECT_EQ(std::distance(fs::directory_iterator(_dir), fs::directory_iterator()), 1) << "no file written";
}

// Whatever is in the file, the cache is empty or right, and is written anew on Save.
TEST_F(ProgramCacheTest, ADamagedFileIsPassedOverAndWrittenAgain) {
    const std::vector<char> good = SaveTwo();
    std::vector<std::pair<std::string, std::vector<char>>> cases;
    for (size_t cut : {size_t{0}, size_t{5}, size_t{8}, size_t{12}, size_t{20}, good.size() / 2, good.size() - 1})
        cases.push_back({"cut at " + std::to_string(cut), std::vector<char>(good.begin(), good.begin() + cut)});
    auto flipped = good;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x40);
    cases.push_back({"a binary's byte changed", flipped});
    auto longer = good;
    longer.push_back('x');
    cases.push_back({"bytes after the end", longer});
    auto magic = good;
    magic[0] = 'X';
    cases.push_back({"another kind of file", magic});
    auto huge = good;
    // Four 0xff bytes read as an unsigned 32-bit number give 4294967295 in either byte order, far
    // more than the file holds.
    huge[12] = huge[13] = huge[14] = huge[15] = '\xff';  // the driver name's length
    cases.push_back({"a length beyond the file", huge});
    for (const auto& [name, bytes] : cases) {
        Write(bytes);
        ProgramCache c;
        c.Open(File(), "Driver A");
        EXPECT_EQ(c.Size(), 0u) << name;
        // A single new entry tells the outcomes apart: 1 on reopening means the save replaced the
        // damaged content, 0 that it was still rejected.
        c.Put(5, 7, {42});
        EXPECT_TRUE(c.Save()) << name;
        ProgramCache again;
        again.Open(File(), "Driver A");
        EXPECT_EQ(again.Size(), 1u) << name << ": written anew";
    }

    // Not a file at all: nothing read, and the save says it could not write.
    fs::remove(File());
    // A folder now stands at the file's path, so it can be neither read nor replaced as a file.
    // The regular file has to be removed first, or creating the folder would fail.
    fs::create_directories(File());
    ProgramCache c;
    c.Open(File(), "Driver A");
    EXPECT_EQ(c.Size(), 0u);
    c.Put(5, 7, {42});
    EXPECT_FALSE(c.Save());
}
