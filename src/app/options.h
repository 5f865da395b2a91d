#pragma once
// The command line of spinshot.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct SafeArea {
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

struct LaunchOptions {
    bool Headless = false;
    std::optional<int64_t> Frames;  // none: until quit (windowed) or 600 frames (headless)
    std::optional<double> Dt;       // fixed frame time; none: real time windowed, 1/60 s headless
    std::optional<uint32_t> Seed;   // none: the shared generator stays seeded from the device
    std::string DataDir;            // empty: $XDG_DATA_HOME/spinshot or ~/.local/share/spinshot
    std::string AssetsDir;
    bool Dev = false;
    std::string Script;
    std::string Dump;
    std::string Screenshot;
    bool CheckAssets = false;
    bool Autoplay = false;
    bool Stats = false;         // frame statistics in the dump ("stats") and on stdout at exit
    std::optional<int> Levels;  // play this many levels in a row with the built-in player, then stop
    int Width = 540, Height = 960;
    bool WindowGiven = false;  // --window: that size; otherwise the window fits the display
    bool Gles = false;
    bool Vsync = true;
    int Fps = 60;     // frames a second at most without vsync; 0: uncapped
    std::string Ads;  // "none", "local" or "failing"; empty: the settings decide
    // --safe-area: screen pixels a notch or gesture bar would take at the top, bottom, left and
    // right; none: what the platform reports.
    std::optional<SafeArea> SafeAreaPixels;
};

// Headless runs without --frames stop after this many frames, so a forgotten --frames never hangs CI.
inline constexpr int64_t kDefaultHeadlessFrames = 600;

// Parses argv. Returns -1 to go on running, or the exit code to leave with: 0 after --help or
// --version (printed to stdout), 2 after a bad option or value (one line on stderr).
int ParseOptions(int argc, char** argv, LaunchOptions& options);

}  // namespace app
