// The spinshot command line as a player, a tool or CI meets it: exit codes, one-line errors, the
// asset check, and the end-of-run dump.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "as_ordinary_user.h"
#include "engine/render/render_module.h"
#include "sanitizer_build.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int Code = -1;
    std::string Out, Err;
    long PeakMemoryKb = 0;  // the most memory the run held at once
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/spinshot-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        _tmp = tmpl;
    }
    void TearDown() override { fs::remove_all(_tmp); }

    // Runs the game with `args`; its data folder is inside the test's folder unless args name one.
    Result Run(std::vector<std::string> args, bool ownDataDir = true, const char* videoDriver = "offscreen",
               const std::vector<std::pair<const char*, const char*>>& environment = {}, bool ordinaryUser = false) {
        if (ownDataDir) {
            args.push_back("--data-dir");
            args.push_back((_tmp / "data").string());
        }
        const fs::path out = _tmp / "stdout", err = _tmp / "stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
            if (ordinaryUser && !DropToOrdinaryUser()) _exit(126);
            // Windowed runs draw through Mesa without any display server; no sound card is needed.
            setenv("SDL_VIDEODRIVER", videoDriver, 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("XDG_DATA_HOME", (_tmp / "xdg").c_str(), 1);
            for (const auto& [name, value] : environment) value ? setenv(name, value, 1) : unsetenv(name);
            std::vector<char*> argv{const_cast<char*>(SPINSHOT_BINARY)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(SPINSHOT_BINARY, argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        Result r;
        r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.PeakMemoryKb = usage.ru_maxrss;
        r.Out = Slurp(out);
        r.Err = Slurp(err);
        return r;
    }
    // An input script whose second line holds a NUL and a terminal escape sequence.
    std::string HostileScript() {
        const fs::path path = _tmp / "hostile.script";
        std::ofstream(path, std::ios::binary) << std::string("at 1 down 5 5\nat 2 ta\0p\x1b[31m 5 5\n", 33);
        return path.string();
    }
    // A valid asset set of one picture and no Boot scene: the game runs an empty scene on it.
    std::string SmallAssets() {
        fs::create_directories(_tmp / "assets" / "pictures");
        std::ofstream(_tmp / "assets" / "pictures" / "dot.json")
            << R"({ "type": "Picture", "palette": { "#": "#ffffff" }, "rows": ["#"] })";
        return (_tmp / "assets").string();
    }
    fs::path _tmp;
};

size_t Lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// How an argument of 100000 times `c` is quoted: its first 64 bytes and its length.
std::string CutQuote(char c) { return "\"" + std::string(64, c) + "\"... (100000 bytes)"; }

TEST_F(Cli, BadCommandLinesExitTwoWithOneClearLine) {
    const std::string fixtures = SPINSHOT_TEST_FIXTURES;
    struct Case {
        std::vector<std::string> Args;
        std::string Mentions;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames"}, "--frames"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "nan"}, "--dt"},
        {{"--dt", "5"}, "--dt"},
        {{"--dt", "0.3"}, "--dt"},  // beyond the game time one frame may cover
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--window", "540"}, "--window"},
        {{"--window", "0x960"}, "--window"},
        {{"--window", "540x960x2"}, "--window"},
        {{"--window", "99999x5"}, "--window"},
        {{"--fps", "-1"}, "--fps"},
        {{"--fps", "1001"}, "--fps"},
        {{"--fps", "sixty"}, "--fps"},
        {{"--ads", "sometimes"}, "--ads"},
        {{"--ads"}, "--ads"},
        {{"--headless", "--screenshot", "shot.png"}, "--screenshot"},
        {{"--assets", "/nonexistent/assets"}, "/nonexistent/assets"},
        {{"--script", "/nonexistent/input.script"}, "/nonexistent/input.script"},
        {{"--headless", "--script", fixtures + "/script/bad_command.script"}, "bad_command.script:3: unknown command"},
        {{"--headless", "--dump", ""}, "--dump: needs a file name"},
        {{"--headless", "--data-dir", ""}, "--data-dir: needs a folder name"},
        {{"--screenshot", ""}, "--screenshot: needs a file name"},
        {{"--headless", "--safe-area", "88,68"}, "--safe-area: \"88,68\" is not TOP,BOTTOM,LEFT,RIGHT in pixels"},
        {{"--headless", "--safe-area", "1,2,3,-4"}, "is not TOP,BOTTOM,LEFT,RIGHT"},
        {{"--headless", "--window", "540x960", "--safe-area", "500,460,0,0"},
         "--safe-area: \"500,460,0,0\" leaves no room on a 540x960 screen"},
        {{"--check-assets", "--dump", "out.json"}, "--check-assets runs no frame, so --dump would do nothing"},
        {{"--check-assets", "--frames", "10"}, "--check-assets runs no frame, so --frames would do nothing"},
        {{"--check-assets", "--autoplay"}, "--autoplay would do nothing"},
        {{"--check-assets", "--stats"}, "--stats would do nothing"},
        // What was typed comes back escaped and cut, never as it stands.
        {{"--frames", "\x1b]0;owned\x07\x1b[2J"}, R"(--frames: "\x1b]0;owned\x07\x1b[2J" is not a frame count)"},
        {{std::string(100'000, 'x')}, CutQuote('x')},
        {{"--window", std::string(100'000, '9')}, CutQuote('9') + " is not WxH"},
        {{"--headless", "--script", HostileScript()}, R"(hostile.script:2: unknown command "ta\x00p\x1b[31m")"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.Args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Result r = Run(c.Args);
        EXPECT_EQ(r.Code, 2);
        EXPECT_EQ(Lines(r.Err), 1u) << r.Err;
        EXPECT_NE(r.Err.find(c.Mentions), std::string::npos) << r.Err;
        EXPECT_LT(r.Err.size(), 400u);
        EXPECT_EQ(std::count_if(r.Err.begin(), r.Err.end(), [](char ch) { return ch >= 0 && ch < ' '; }), 1)
            << "a visible line and its end";
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        // Refused before anything is written.
        EXPECT_FALSE(fs::exists(_tmp / "data" / "progress.db"));
    }
}

TEST_F(Cli, VersionAndHelpExitZero) {
    const Result version = Run({"--version"});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out.rfind("spinshot ", 0), 0u) << version.Out;
    EXPECT_EQ(Lines(version.Out), 1u);
    const Result help = Run({"--help"});
    EXPECT_EQ(help.Code, 0);
    for (const char* option : {"--headless", "--frames", "--dt", "--seed", "--data-dir", "--assets", "--dev",
                               "--script", "--dump", "--screenshot", "--check-assets", "--autoplay", "--stats",
                               "--window", "--safe-area", "--gles", "--no-vsync", "--fps", "--ads"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
}

TEST_F(Cli, CheckAssetsListsEveryProblemWithFileAndPointer) {
    const Result broken = Run({"--check-assets", "--assets", std::string(SPINSHOT_TEST_FIXTURES) + "/assets_broken"});
    EXPECT_EQ(broken.Code, 1);
    EXPECT_NE(broken.Out.find("cut_short.json: "), std::string::npos) << broken.Out;
    EXPECT_NE(broken.Out.find("scenes/Boot.json: /objects/0/components/0"), std::string::npos) << broken.Out;
    EXPECT_NE(broken.Out.find("NoSuchComponent"), std::string::npos) << broken.Out;

    const Result shipped = Run({"--check-assets", "--assets", SPINSHOT_ASSETS_DIR});
    EXPECT_EQ(shipped.Code, 0) << shipped.Out << shipped.Err;

    // A broken set also refuses an ordinary run, listing the same problems.
    const Result run =
        Run({"--headless", "--frames", "1", "--assets", std::string(SPINSHOT_TEST_FIXTURES) + "/assets_broken"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("cut_short.json: "), std::string::npos) << run.Err;
}

// The index must describe the set exactly: a phone's package is loaded by it alone.
TEST_F(Cli, CheckAssetsReportsAStaleIndex) {
    const fs::path assets = _tmp / "assets";
    fs::copy(SPINSHOT_ASSETS_DIR, assets, fs::copy_options::recursive);
    // Still valid assets, but not the ones the index was written for.
    std::ofstream(assets / "configuration.json", std::ios::app) << "\n";
    fs::copy_file(assets / "pictures/ui/gear.json", assets / "pictures/ui/gear2.json");
    fs::remove(assets / "fonts/README.md");
    const Result r = Run({"--check-assets", "--assets", assets.string()});
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    const std::string again = " (run asset_index to write the index again)\n";
    for (const std::string& line :
         {"configuration.json: /: does not match its size and hash in index.json" + again,
          "fonts/README.md: /: listed in index.json but missing" + again,
          "pictures/ui/gear2.json: /: not in index.json" + again, std::string("assets: 3 problem(s) in ")})
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\nin:\n" << r.Out;
}

// Whatever a file holds, the check names it and goes on to the next one.
TEST_F(Cli, CheckAssetsGoesOnPastEveryBrokenFile) {
    const fs::path root = _tmp / "hostile";
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary) << text;
    };
    write("pictures/a_huge.json",
          R"({ "type": "Picture", "palette": { "#": "#ffffff" }, "rows": ["#"], "repeat": 1e400 })");
    write("pictures/b_deep.json", std::string(40000, '['));
    write("pictures/c_escape.json", "{ \"type\": \"Picture\", \"\\u001b[2J\": 1 }");
    write("pictures/d_fine.json", R"({ "type": "Picture", "palette": { "#": "#ffffff" }, "rows": ["#"] })");
    write("pictures/e_ragged.json", R"({ "type": "Picture", "palette": { "#": "#ffffff" }, "rows": ["##", "#"] })");
    const Result r = Run({"--check-assets", "--assets", root.string()});
    EXPECT_EQ(r.Code, 1) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    std::string deep;
    for (int i = 0; i < 256; ++i) deep += "/0";
    for (const std::string& line : std::vector<std::string>{
             "pictures/a_huge.json: /repeat: number out of range at line 1, column 78: 1e400\n",
             "pictures/b_deep.json: " + deep + ": nesting deeper than 256\n",
             "pictures/c_escape.json: /\\x1b[2J: unknown field\n",
             "pictures/e_ragged.json: /rows/1: ",
             "assets: 5 problem(s) in ",
         })
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\nin:\n" << r.Out;
    EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);
}

TEST_F(Cli, HeadlessRunWritesDumpWithCountersLogAndStore) {
    const fs::path dump = _tmp / "out.json";
    const Result r = Run({"--headless", "--frames", "5", "--dt", "0.02", "--seed", "7", "--dump", dump.string()});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto j = nlohmann::json::parse(Slurp(dump));
    EXPECT_EQ(j["counters"]["frames"], 5);
    EXPECT_NEAR(j["counters"]["gameTime"].get<double>(), 0.1, 1e-6);
    EXPECT_TRUE(j["counters"].contains("scene"));
    EXPECT_TRUE(j["counters"].contains("liveBehaviours"));
    EXPECT_TRUE(j["store"].is_object());
    EXPECT_EQ(j["run"]["seed"], 7);
    EXPECT_EQ(j["run"]["headless"], true);
    EXPECT_TRUE(fs::exists(_tmp / "data" / "progress.db"));
    EXPECT_NE(Slurp(_tmp / "data" / "spinshot.log").find("starting"), std::string::npos);
}

// A designer's look at how heavy a level is: the frame times and the slowest systems of the run, in
// the dump and at exit. This build links no counting allocator, so allocations are not counted.
TEST_F(Cli, StatsShowFrameTimesAndTheSlowestSystems) {
    const fs::path dump = _tmp / "out.json";
    const Result r =
        Run({"--headless", "--autoplay", "--frames", "240", "--seed", "1", "--stats", "--dump", dump.string()});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const nlohmann::json stats = nlohmann::json::parse(Slurp(dump))["stats"];
    ASSERT_TRUE(stats.is_object()) << stats;
    EXPECT_EQ(stats["frames"], 240);
    const nlohmann::json& ms = stats["frame_ms"];
    EXPECT_LE(ms["p50"].get<double>(), ms["p99"].get<double>());
    EXPECT_LE(ms["p99"].get<double>(), ms["max"].get<double>());
    EXPECT_GT(ms["max"].get<double>(), 0);
    const nlohmann::json& slowest = stats["slowest"];
    ASSERT_EQ(slowest.size(), 5u) << slowest;
    double shares = 0;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < slowest.size(); ++i) {
        names.push_back(slowest[i]["name"]);
        shares += slowest[i]["share"].get<double>();
        if (i > 0) {
            EXPECT_LE(slowest[i]["ms"].get<double>(), slowest[i - 1]["ms"].get<double>()) << "slowest first";
        }
    }
    EXPECT_LE(shares, 1.0 + 1e-9) << "each section counts its own time once";
    // Which sections are slowest depends on the machine's load, so only their shape is checked here;
    // the systems' own timers are checked in the ECS tests.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "each section listed once";
    for (const std::string& n : names) EXPECT_FALSE(n.empty());
    EXPECT_EQ(stats["allocations"], "not counted");
    // A spike shows what made it: the slowest frame with its own slowest sections.
    const nlohmann::json& spike = stats["slowest_frame"];
    EXPECT_GE(spike["frame"].get<int>(), 1);
    EXPECT_LE(spike["frame"].get<int>(), 240);
    EXPECT_DOUBLE_EQ(spike["ms"].get<double>(), ms["max"].get<double>());
    double inSpike = 0;
    for (const nlohmann::json& section : spike["sections"]) inSpike += section["ms"].get<double>();
    EXPECT_FALSE(spike["sections"].empty()) << spike;
    EXPECT_LE(inSpike, spike["ms"].get<double>() + 1e-9) << "within that frame";

    // The same at exit, on stdout.
    EXPECT_NE(r.Out.find("frame stats over 240 frames: p50 "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(names[0]), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("slowest frame: number "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("allocations: not counted"), std::string::npos) << r.Out;

    // Without the option the dump has no such section and nothing is printed.
    const Result plain = Run({"--headless", "--frames", "5", "--dump", dump.string()});
    ASSERT_EQ(plain.Code, 0) << plain.Err;
    EXPECT_FALSE(nlohmann::json::parse(Slurp(dump)).contains("stats"));
    EXPECT_EQ(plain.Out.find("frame stats"), std::string::npos) << plain.Out;
}

TEST_F(Cli, AssetsWithoutABootSceneRunAnEmptyScene) {
    const std::string assets = SmallAssets();
    const fs::path dump = _tmp / "out.json";
    const Result r = Run({"--headless", "--frames", "3", "--assets", assets, "--dump", dump.string()});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto j = nlohmann::json::parse(Slurp(dump));
    EXPECT_EQ(j["counters"]["frames"], 3);
    EXPECT_EQ(j["counters"]["liveBehaviours"], 0);
    EXPECT_EQ(j["run"]["seed"], nullptr);  // unseeded unless asked
}

TEST_F(Cli, ScriptedQuitEndsTheRunAtItsFrame) {
    const std::string assets = SmallAssets();
    const fs::path dump = _tmp / "out.json";
    const Result r = Run({"--headless", "--frames", "100", "--assets", assets, "--script",
                          std::string(SPINSHOT_TEST_FIXTURES) + "/script/tap_and_quit.script", "--dump", dump.string(),
                          "--window", "300x400"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto j = nlohmann::json::parse(Slurp(dump));
    EXPECT_EQ(j["counters"]["frames"], 5);
    EXPECT_EQ(j["run"]["screen"], nlohmann::json({300, 400}));
}

TEST_F(Cli, DamagedSaveFileDoesNotStopTheGame) {
    fs::create_directories(_tmp / "data");
    std::ofstream(_tmp / "data" / "progress.db") << "definitely not sqlite";
    const std::string assets = SmallAssets();
    const Result r = Run({"--headless", "--frames", "2", "--assets", assets});
    EXPECT_EQ(r.Code, 0) << r.Err;
    int setAside = 0;
    for (auto& e : fs::directory_iterator(_tmp / "data"))
        setAside += e.path().filename().string().starts_with("progress.db.corrupt-");
    EXPECT_EQ(setAside, 1);
    EXPECT_NE(r.Err.find("progress.db.corrupt-"), std::string::npos);
}

// A data folder the game cannot write (a read-only mount, a folder of another user): the run
// still plays with the stored coins and level, and leaves the folder as it found it.
TEST_F(Cli, AReadOnlyDataFolderStillGivesTheStoredProgress) {
    const fs::path data = _tmp / "data";
    fs::create_directories(data);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "progress.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) "
                           "WITHOUT ROWID; INSERT INTO settings VALUES('Money', 120), ('CurrentLevel', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    chmod(_tmp.c_str(), 0777);  // the dump and the output files are written by the ordinary user
    chmod(data.c_str(), 0555);
    const fs::path dump = _tmp / "out.json";
    const Result r = Run({"--headless", "--frames", "3", "--assets", SmallAssets(), "--dump", dump.string()}, true,
                         "offscreen", {}, true);
    chmod(data.c_str(), 0755);
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto j = nlohmann::json::parse(Slurp(dump));
    EXPECT_EQ(j["store"]["Money"], 120);
    EXPECT_EQ(j["store"]["CurrentLevel"], 1);
    EXPECT_NE(r.Err.find("cannot be written"), std::string::npos) << r.Err;
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(data)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"progress.db"});
}

// The window shows a frame as soon as it can draw, before the game's services start; the menu is
// the first frame of a scene; and the last frame can be written as a PNG. startup_bench times the
// two lines.
TEST_F(Cli, WindowedRunShowsAFrameAtOnceThenTheMenuAndWritesTheLastAsPng) {
    if (!engine::RenderModule::Available()) GTEST_SKIP() << "this build has no renderer";
    for (const char* gl : {"--no-vsync", "--gles"}) {
        SCOPED_TRACE(gl);
        const fs::path shot = _tmp / "shot.png";
        fs::remove(shot);
        const Result r =
            Run({"--frames", "4", "--dt", "0.02", "--window", "90x160", gl, "--screenshot", shot.string()});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(Slurp(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
        const size_t first = r.Err.find("first frame shown"), scene = r.Err.find("first scene shown");
        ASSERT_NE(first, std::string::npos) << r.Err;
        ASSERT_NE(scene, std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("first frame shown", first + 1), std::string::npos) << "said twice";
        EXPECT_EQ(r.Err.find("first scene shown", scene + 1), std::string::npos) << "said twice";
        EXPECT_LT(first, r.Err.find("install attribution")) << "the first frame waited for the services";
        EXPECT_LT(first, scene);
    }
}

// A sanitizer build's allocator holds freed blocks back and keeps shadow memory of its own: its
// memory figures are not the game's (the main and release passes measure those).
TEST_F(Cli, WindowedRunHoldsBoundedMemoryHoweverSlowlyTheDriverDraws) {
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's own memory would be measured";
    // One rasteriser thread draws far slower than the game makes frames. Unless the renderer waits
    // for the frame before last, the driver queues every frame's buffers (over 2 MB each), and this
    // run ends above 600 MB; bounded, it stays near 150 MB whatever its length.
    for (const char* gl : {"--no-vsync", "--gles"}) {
        SCOPED_TRACE(gl);
        const Result r = Run({"--autoplay", "--frames", "200", "--dt", "0.0166667", "--window", "270x480", gl,
                              "--no-vsync", "--fps", "0"},
                             true, "offscreen", {{"LP_NUM_THREADS", "1"}});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_LT(r.PeakMemoryKb, 256 * 1024);
    }
}

TEST_F(Cli, WindowWithoutASizeFitsTheDisplayInPortrait) {
    // The offscreen driver's display is 1024x768: the window must not be taller than that.
    const fs::path dump = _tmp / "out.json";
    const Result r = Run({"--frames", "2", "--dt", "0.02", "--dump", dump.string()});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto screen = nlohmann::json::parse(Slurp(dump))["run"]["screen"];
    const int w = screen[0], h = screen[1];
    EXPECT_LE(h, 768);
    EXPECT_GT(h, 600) << "as large as fits";
    EXPECT_NEAR(static_cast<double>(w) / h, 540.0 / 960.0, 0.005);
}

TEST_F(Cli, WindowThatCannotOpenSaysSoInOneLine) {
    const Result r = Run({"--frames", "1"}, true, "no-such-video-driver");
    EXPECT_EQ(r.Code, 1);
    const size_t at = r.Err.find("spinshot: cannot open the game window");
    ASSERT_NE(at, std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--headless", at), std::string::npos);
}

TEST_F(Cli, DefaultDataFolderFollowsXdgOrThePlatformsFolderAndIsCreated) {
    const std::string assets = SmallAssets();
    const std::string home = (_tmp / "home").string(), xdg = (_tmp / "xdg").string();
    struct Case {
        const char* What;
        const char* Xdg;  // nullptr: unset
        fs::path Folder;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", xdg.c_str(), _tmp / "xdg" / "spinshot"},
        {"unset: the platform's folder for the game", nullptr, _tmp / "home/.local/share/spinshot"},
        {"set but empty counts as unset", "", _tmp / "home/.local/share/spinshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(c.Folder);
        const Result r = Run({"--headless", "--frames", "1", "--assets", assets}, false, "offscreen",
                             {{"XDG_DATA_HOME", c.Xdg}, {"HOME", home.c_str()}});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_TRUE(fs::exists(c.Folder / "progress.db"));
        EXPECT_TRUE(fs::exists(c.Folder / "spinshot.log"));
    }
}

TEST_F(Cli, DataFolderThatIsAFileIsABadValue) {
    std::ofstream(_tmp / "file") << "x";
    const Result r = Run({"--headless", "--frames", "1", "--data-dir", (_tmp / "file").string()}, false);
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(Lines(r.Err), 1u) << r.Err;
}

}  // namespace
