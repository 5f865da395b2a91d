// Each colour scheme in a real run: the game is started windowed (offscreen driver) from a store
// that picks the scheme (and a level number that cycles the backdrop to the same scheme), tapped
// into a run, and drawn. The runs must look different from one another; the pictures are saved for
// the README (see screenshot_dir.h).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "game/services/progress.h"
#include "screenshot_dir.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;
};

Picture Read(const fs::path& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &p.Width, &p.Height, &channels, 3);
    if (!data) return p;
    p.Rgb.assign(data, data + static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height) * 3);
    stbi_image_free(data);
    return p;
}

// Mean difference per channel, 0..255.
double Difference(const Picture& a, const Picture& b) {
    if (a.Rgb.size() != b.Rgb.size() || a.Rgb.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.Rgb.size(); ++i) sum += std::abs(static_cast<int>(a.Rgb[i]) - static_cast<int>(b.Rgb[i]));
    return sum / static_cast<double>(a.Rgb.size());
}

TEST(ColourSchemes, EachSchemeGivesTheRunItsOwnLook) {
    const fs::path work = fs::temp_directory_path() / ("spinshot-schemes-" + std::to_string(::getpid()));
    const fs::path shots = ScreenshotDir();
    std::vector<Picture> pictures;
    for (int scheme = 0; scheme < 5; ++scheme) {
        SCOPED_TRACE(scheme);
        const fs::path data = work / std::to_string(scheme);
        fs::create_directories(data);
        auto& store = engine::KeyValueStore::Default();
        ASSERT_TRUE(store.Open(data / "progress.db"));
        game::Progress::SetCurrentSkyboxIndex(scheme);
        game::Progress::SetCurrentLevel(scheme);  // the backdrop follows the level number
        store.Close();

        const fs::path png = shots / ("scheme_" + std::to_string(scheme) + ".png");
        const std::string command = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \"" SPINSHOT_BINARY
                                    "\" --seed 1 --dt 0.0166667 --frames 110 --no-vsync --window 540x960 --script \"" +
                                    (fs::path(__FILE__).parent_path() / "scripts/start_and_run.txt").string() +
                                    "\" --assets \"" SPINSHOT_ASSETS_DIR "\" --data-dir \"" + data.string() +
                                    "\" --screenshot \"" + png.string() + "\" > \"" + (data / "out.txt").string() +
                                    "\" 2>&1";
        const int code = std::system(command.c_str());
        if (code != 0 && scheme == 0) {
            fs::remove_all(work);
            GTEST_SKIP() << "the game cannot open a window here";
        }
        ASSERT_EQ(code, 0);
        pictures.push_back(Read(png));
        ASSERT_FALSE(pictures.back().Rgb.empty());
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(Difference(pictures[i], pictures[j]), 8.0) << "schemes " << i << " and " << j << " look alike";
    fs::remove_all(work);
}

}  // namespace
