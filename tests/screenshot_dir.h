#pragma once
// Where screenshot tests write their pictures: SPINSHOT_SCREENSHOT_DIR when set (to refresh
// docs/screenshots, run the tests with SPINSHOT_SCREENSHOT_DIR=$PWD/docs/screenshots), otherwise a
// folder in the system's temporary directory, so a test run never rewrites files under version control.
#include <cstdlib>
#include <filesystem>

inline std::filesystem::path ScreenshotDir() {
    std::filesystem::path dir;
    if (const char* env = std::getenv("SPINSHOT_SCREENSHOT_DIR"); env && *env)
        dir = env;
    else
        dir = std::filesystem::temp_directory_path() / "spinshot-screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}
