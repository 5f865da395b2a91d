// The shipped assets read as a phone reads them: from a source that opens files but cannot list a
// folder, so the loader has only the set's index.json to go by.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/files.h"
#include "engine/core/process_state.h"
#include "engine/ui/font.h"
#include "game/level/game_types.h"

namespace {

namespace fs = std::filesystem;

// A package stand-in: every file of a folder can be opened, none listed. Remembers what was opened.
class UnlistableSource final : public engine::FileSource {
public:
    explicit UnlistableSource(const std::string& root) : _folder(engine::OpenFileSource(root)) {}
    SDL_RWops* Open(std::string_view path) const override {
        Opened.insert(std::string(path));
        return _folder->Open(path);
    }
    engine::Listing List(std::vector<std::string>&, std::vector<engine::FileProblem>&) const override {
        return engine::Listing::Unsupported;
    }
    const std::string& Name() const override { return _folder->Name(); }
    bool Exists(std::string&) const override { return true; }

    mutable std::set<std::string> Opened;

private:
    std::unique_ptr<engine::FileSource> _folder;
};

class AssetPackage : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        game::RegisterAllTypes();
        _copy = fs::temp_directory_path() / ("spinshot_package_" + std::to_string(::getpid()));
        fs::remove_all(_copy);
        fs::copy(SPINSHOT_ASSETS_DIR, _copy, fs::copy_options::recursive);
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        fs::remove_all(_copy);
    }
    std::shared_ptr<UnlistableSource> Source() const { return std::make_shared<UnlistableSource>(_copy.string()); }

    fs::path _copy;
};

TEST_F(AssetPackage, TheIndexBringsInEveryAssetSoundAndFontWithoutAListing) {
    auto source = Source();
    auto& db = engine::AssetDatabase::Get();
    ASSERT_TRUE(db.LoadAll(source)) << ::testing::PrintToString(db.Errors());
    EXPECT_TRUE(db.UsedIndex());
    EXPECT_TRUE(db.HasScene("Boot"));
    EXPECT_TRUE(db.HasScene("Level1"));
    EXPECT_NE(db.FindTemplate("templates/ui/UI"), nullptr);
    // Sounds recorded as files and the labels' font came through the same source.
    const auto* music = db.Find<engine::AudioClip>("sounds/music_run");
    ASSERT_NE(music, nullptr);
    EXPECT_GT(music->Seconds(), 1.0f);
    EXPECT_TRUE(source->Opened.count("sounds/music_run.wav"));
    EXPECT_TRUE(source->Opened.count("fonts/DejaVuSans-Bold.ttf"));
    EXPECT_NE(engine::Font::Bytes("DejaVuSans-Bold.ttf"), nullptr);
    // A level loads from it too.
    engine::Scene level("Level1");
    EXPECT_TRUE(db.LoadScene("Level1", level));
    EXPECT_TRUE(db.CheckIndex().empty()) << ::testing::PrintToString(db.CheckIndex());
}

TEST_F(AssetPackage, WithoutAnIndexOrWithAFileItListsMissingTheSetIsRefused) {
    auto& db = engine::AssetDatabase::Get();
    fs::remove(_copy / "pictures/ui/gear.json");
    EXPECT_FALSE(db.LoadAll(Source()));
    EXPECT_NE(std::find(db.Errors().begin(), db.Errors().end(), "pictures/ui/gear.json: /: cannot read the file"),
              db.Errors().end())
        << ::testing::PrintToString(db.Errors());

    fs::remove(_copy / "index.json");
    EXPECT_FALSE(db.LoadAll(Source()));
    EXPECT_EQ(db.Errors(),
              std::vector<std::string>{_copy.string() + ": /: no index.json, and this asset set cannot be listed"});
    // The same folder, listed, is a set a designer can still play with in development.
    fs::copy_file(SPINSHOT_ASSETS_DIR "/pictures/ui/gear.json", _copy / "pictures/ui/gear.json");
    EXPECT_TRUE(db.LoadAll(_copy.string())) << ::testing::PrintToString(db.Errors());
    EXPECT_FALSE(db.UsedIndex());
}

}  // namespace
