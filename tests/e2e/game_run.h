#pragma once
// The real executable, run headless at 60 frames a second (unless a test asks for another frame
// time) from a data folder of the test's own, as
// every end-to-end test plays it: a fresh folder per test, stored progress written beforehand as an
// earlier session would have left it, and the end state read back from the dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/key_value_store.h"

namespace e2e {

namespace fs = std::filesystem;

inline const fs::path kAssets = SPINSHOT_ASSETS_DIR;
inline const fs::path kScripts = fs::path(__FILE__).parent_path() / "scripts";

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline nlohmann::json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    nlohmann::json j;
    if (in.good()) in >> j;
    return j;
}

// One run of the game.
struct Launch {
    explicit Launch(int frames, std::vector<std::string> options = {}) : Frames(frames), Options(std::move(options)) {}

    int Frames;
    std::vector<std::string> Options;  // besides --headless, --frames, --dt, --assets, --data-dir, --dump
    std::string Dt = "0.0166667";      // the fixed frame time, seconds
    fs::path Assets = kAssets;
    std::string Environment;  // "NAME=value" assignments for the run
};

class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = fs::temp_directory_path() / ("spinshot-e2e-" + std::string(test->test_suite_name()) + "-" + test->name() +
                                           "-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Runs the game on the data folder `data` (the test's folder when empty), which also receives
    // the dump and what the run printed (out.txt). Returns the dump; a run that fails or writes none
    // is a test failure.
    nlohmann::json Play(const Launch& launch, fs::path data = {}) {
        if (data.empty()) data = Dir;
        fs::create_directories(data);
        const fs::path dump = data / "dump.json";
        fs::remove(dump);
        std::string command = launch.Environment +
                              " SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \"" SPINSHOT_BINARY
                              "\" --headless --dt " +
                              launch.Dt + " --frames " + std::to_string(launch.Frames);
        for (const std::string& option : launch.Options) command += " \"" + option + "\"";
        command += " --assets \"" + launch.Assets.string() + "\" --data-dir \"" + data.string() + "\" --dump \"" +
                   dump.string() + "\" > \"" + (data / "out.txt").string() + "\" 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Output(data);
        nlohmann::json j = ReadJson(dump);
        EXPECT_TRUE(j.is_object()) << "no dump written\n" << Output(data);
        return j;
    }

    // A stored value in the data folder `data` (the test's folder when empty).
    void Store(const std::string& key, int value, fs::path data = {}) {
        if (data.empty()) data = Dir;
        fs::create_directories(data);
        engine::KeyValueStore store;
        ASSERT_TRUE(store.Open(data / "progress.db"));
        store.SetInt(key, value);
        store.Close();
    }

    // What the last run on `data` printed.
    std::string Output(fs::path data = {}) const { return ReadText((data.empty() ? Dir : data) / "out.txt"); }

    fs::path Dir;
};

}  // namespace e2e
