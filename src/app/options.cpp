/*
 * Turns the command line into a LaunchOptions, or into the exit code to leave with. Number
 * validators test each typed value as text while CLI11 parses; plain strings and flags land
 * straight in the result, while values whose absence matters wait in locals. After the parse those
 * locals are copied over only when their option was given, and then the rules between options are
 * applied, the screen size before the safe area that must fit in it. Every refusal goes through
 * one helper that prints a single line and yields 2.
 */
#include "app/options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/core/printable.h"
#include "engine/core/time.h"

#ifndef SPINSHOT_VERSION
#define SPINSHOT_VERSION "0.0.0"
#endif
#ifndef SPINSHOT_DEFAULT_ASSETS
// A relative path, so without a build setting the folder is looked for in the working directory.
#define SPINSHOT_DEFAULT_ASSETS "assets"
#endif

namespace app {

namespace {
// Arguments are quoted in messages up to this many bytes.
constexpr size_t kLongestQuotedArgument = 64;

// "WxH" with both sides from 1 to 16384 pixels.
bool ParseWindow(const std::string& text, int& w, int& h) {
    unsigned a = 0, b = 0;
    char x = 0, extra = 0;
    // The fourth conversion exists only to catch trailing text: "540x960" fills three and passes,
    // "540x960p" fills four and "540x" two, so both are refused. Five digits at most keep the
    // numbers from overflowing.
    if (std::sscanf(text.c_str(), "%5u%c%5u%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    // A typed minus sign wraps to a huge unsigned value, so the upper bound refuses it too. The
    // caller's size is untouched on failure.
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}
// "TOP,BOTTOM,LEFT,RIGHT", each from 0 to 16384 pixels.
bool ParseSafeArea(const std::string& text, SafeArea& out) {
    unsigned v[4] = {};
    char extra = 0;
    // "88,68,0,0" fills exactly four; a fifth conversion means something follows the last number.
    if (std::sscanf(text.c_str(), "%5u,%5u,%5u,%5u%c", &v[0], &v[1], &v[2], &v[3], &extra) != 4) return false;
    for (unsigned x : v)
        if (x > 16384) return false;
    // Filled by position, so SafeArea's member order has to match the order of the text.
    out = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    return true;
}
}  // namespace

// Returns -1 when the run should go on; main leaves with any value from 0 up. On a refusal `o` may
// already be partly filled.
int ParseOptions(int argc, char** argv, LaunchOptions& o) {
    CLI::App cli{"Spinshot: run along a cylinder, turn it with a drag, shoot the cubes in your way."};
    cli.set_version_flag("--version", std::string("spinshot ") + SPINSHOT_VERSION);
    // Set before the parse, which overwrites it only when --assets is given. The folder check runs
    // on typed values, so this default is not checked here.
    o.AssetsDir = SPINSHOT_DEFAULT_ASSETS;

    // Locals rather than fields of `o`, so that a typed 0 differs from no option: --frames 0 runs
    // no frame, while leaving it out picks the default run length.
    int64_t frames = 0;
    double dt = 0;
    uint32_t seed = 0;
    std::string window;
    // Checked as text, so the messages name the value as typed and "nan" never slips through a range.
    const CLI::Validator wholeFrames(
        [](std::string& v) -> std::string {
            long long n = 0;
            char* end = nullptr;
            // strtoll sets errno on failure but never clears it, so an older ERANGE would refuse a
            // good number.
            errno = 0;
            n = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end || errno == ERANGE || n < 0 || n > 1'000'000'000)
                return fmt::format("{} is not a frame count from 0 to 1000000000", engine::Quoted(v));
            // To CLI11 an empty string means the value is accepted; any other text is the error.
            return {};
        },
        "N");
    const CLI::Validator frameTime(
        [](std::string& v) -> std::string {
            char* end = nullptr;
            // strtod reads "nan" and "inf" as numbers, and both range comparisons are false for
            // NaN, so isfinite has to refuse it.
            const double d = std::strtod(v.c_str(), &end);
            // Up to the game time one frame may cover: a longer value would be cut to it unseen.
            if (v.empty() || *end || !std::isfinite(d) || d < 0.0001 || d > engine::Time::MaxFrameTime)
                return fmt::format("{} is not a frame time in seconds from 0.0001 to {}", engine::Quoted(v),
                                   engine::Time::MaxFrameTime);
            return {};
        },
        "S");
    const CLI::Validator seedValue(
        [](std::string& v) -> std::string {
            char* end = nullptr;
            errno = 0;
            // strtoull accepts a minus sign and wraps: "-18446744073709551615" would come out as 1
            // and pass the range, hence the test for signs.
            const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || v[0] == '-' || v[0] == '+' || *end || errno == ERANGE || n > 0xffffffffULL)
                return fmt::format("{} is not a seed from 0 to 4294967295", engine::Quoted(v));
            return {};
        },
        "N");
    // An empty name would be a file nobody can open, or (for the data folder) the default folder.
    auto named = [](const char* what) {
        // Captures only the pointer, so `what` has to outlive the parse; the callers pass
        // literals.
        return CLI::Validator(
            [what](std::string& v) {
                return v.empty() ? fmt::format("needs a {} name, not \"\"", what) : std::string();
            },
            "");
    };
    // The option pointers are kept to ask after the parse whether each was given. They belong to
    // `cli`.
    auto* framesOpt = cli.add_option("--frames", frames, "Run N frames, then stop")->check(wholeFrames);
    auto* dtOpt = cli.add_option("--dt", dt,
                                 fmt::format("Fixed frame time in seconds (0.0001 to {})", engine::Time::MaxFrameTime))
                      ->check(frameTime);
    auto* seedOpt =
        cli.add_option("--seed", seed, "Seed the shared random generator (0 to 4294967295)")->check(seedValue);
    cli.add_flag("--headless", o.Headless, "No window and no sound device");
    cli.add_option("--data-dir", o.DataDir, "Folder of the stored progress and spinshot.log")->check(named("folder"));
    cli.add_option("--assets", o.AssetsDir, "Folder of the designer data")->check(CLI::ExistingDirectory);
    cli.add_flag("--dev", o.Dev, "Development build behaviour (tuning keys, test values)");
    auto* scriptOpt =
        cli.add_option("--script", o.Script, "Play scripted input from FILE (see README)")->check(CLI::ExistingFile);
    auto* dumpOpt = cli.add_option("--dump", o.Dump, "Write the end state as JSON to FILE")->check(named("file"));
    auto* screenshotOpt =
        cli.add_option("--screenshot", o.Screenshot, "Write a PNG of the last frame to FILE (needs a window)")
            ->check(named("file"));
    auto* checkOpt = cli.add_flag("--check-assets", o.CheckAssets,
                                  "Check every asset, list the problems, and exit 0 or 1 (runs nothing)");
    auto* autoplayOpt = cli.add_flag("--autoplay", o.Autoplay, "A built-in player steers and shoots");
    auto* statsOpt = cli.add_flag(
        "--stats", o.Stats, "Measure every frame: time p50/p99/max and the slowest systems, in the dump and at exit");
    int levels = 0;
    auto* levelsOpt = cli.add_option("--levels", levels,
                                     "With --headless: the built-in player plays N levels in a row from the stored "
                                     "progress, one line a level and a summary (implies --autoplay)")
                          ->check(CLI::Range(1, 100000));
    // The check runs no frame: an option that shapes or records a run would be ignored in silence.
    const CLI::Option* runOnly[] = {framesOpt,     dtOpt,       seedOpt,  scriptOpt, dumpOpt,
                                    screenshotOpt, autoplayOpt, statsOpt, levelsOpt};
    auto* windowOpt = cli.add_option("--window", window, "Window (and headless screen) size WxH, default 540x960");
    std::string safeArea;
    auto* safeAreaOpt = cli.add_option("--safe-area", safeArea,
                                       "Screen pixels a notch or gesture bar takes: TOP,BOTTOM,LEFT,RIGHT (try a "
                                       "phone's shape; default: what the platform reports)");
    cli.add_flag("--gles", o.Gles, "Draw with GLES 3.0 instead of desktop GL 3.3");
    bool noVsync = false;
    cli.add_flag("--no-vsync", noVsync, "Do not wait for the display's refresh");
    const CLI::Validator frameRate(
        [](std::string& v) -> std::string {
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || errno == ERANGE || n < 0 || n > 1000)
                return fmt::format("\"{}\" is not a frame rate from 0 (uncapped) to 1000", v);
            return {};
        },
        "N");
    cli.add_option("--fps", o.Fps, "Frames a second at most when vsync does not pace them (default 60; 0: uncapped)")
        ->check(frameRate);
    cli.add_option("--ads", o.Ads, "Ad network: none, local (house ads on the desktop) or failing (every ad fails)")
        ->check(CLI::IsMember({"none", "local", "failing"}));

    // Returns the bad-command-line code, so callers can print and leave in one statement.
    auto oneLine = [argc, argv](std::string message) {
        std::replace(message.begin(), message.end(), '\n', ' ');
        while (!message.empty() && message.back() == ' ') message.pop_back();
        // The parser repeats what was typed as it stands; a long argument is cut to its start.
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg.size() <= kLongestQuotedArgument) continue;
            const std::string cut = engine::Quoted(arg, kLongestQuotedArgument);
            // The search resumes behind the inserted cut, so replaced text is not scanned again.
            for (size_t at = message.find(arg); at != std::string::npos; at = message.find(arg, at + cut.size()))
                message.replace(at, arg.size(), cut);
        }
        // Escaping comes last: the cutting above matches the message against argv byte for byte.
        std::fprintf(stderr, "spinshot: %s (see --help)\n", engine::Printable(message).c_str());
        return 2;
    };
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for these as well, with exit code 0; exit() prints the text and returns
        // that 0, which ends the program normally.
        if (e.get_exit_code() == 0) return cli.exit(e);  // --help, --version
        return oneLine(e.what());
    }
    // The first given option in the order of runOnly is the one named. --window, --gles and the
    // like are let through.
    if (*checkOpt)
        for (const CLI::Option* option : runOnly)
            if (*option)
                return oneLine(fmt::format("--check-assets runs no frame, so {} would do nothing; drop one of them",
                                           option->get_name()));
    if (*framesOpt) o.Frames = frames;
    if (*dtOpt) o.Dt = dt;
    if (*seedOpt) o.Seed = seed;
    o.Vsync = !noVsync;
    // A typed 540x960 looks the same as the default size, so this is recorded apart; main.cpp fits
    // the window to the display only when no size was given.
    o.WindowGiven = static_cast<bool>(*windowOpt);
    if (*windowOpt && !ParseWindow(window, o.Width, o.Height))
        return oneLine(
            fmt::format("--window: {} is not WxH with sides from 1 to 16384, e.g. 540x960", engine::Quoted(window)));
    if (*safeAreaOpt) {
        SafeArea area;
        if (!ParseSafeArea(safeArea, area))
            return oneLine(fmt::format("--safe-area: {} is not TOP,BOTTOM,LEFT,RIGHT in pixels, e.g. 88,68,0,0",
                                       engine::Quoted(safeArea)));
        // Uses the size settled just above. On 540x960, 88 + 68 = 156 leaves room, but 500 + 460 =
        // 960 is refused: at least one pixel must remain each way.
        if (area.Top + area.Bottom >= o.Height || area.Left + area.Right >= o.Width)
            return oneLine(fmt::format("--safe-area: {} leaves no room on a {}x{} screen", engine::Quoted(safeArea),
                                       o.Width, o.Height));
        o.SafeAreaPixels = area;
    }
    // A headless run has no render module, so the screenshot would be skipped without a word.
    if (o.Headless && !o.Screenshot.empty()) return oneLine("--screenshot needs a window; drop --headless");
    if (*levelsOpt) {
        if (!o.Headless) return oneLine("--levels plays headless; add --headless");
        if (*framesOpt) return oneLine("--levels ends each level when it is won or lost; drop --frames");
        o.Levels = levels;
        // The series starts only when the built-in player exists, so --levels has to switch it on.
        o.Autoplay = true;
    }
    return -1;
}

}  // namespace app
