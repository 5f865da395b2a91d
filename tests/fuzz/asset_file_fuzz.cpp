// Fuzz target: one designer file through the whole asset loader, as --check-assets reads it: the
// JSON reader, every asset type's fields and rules, template trees and scene building.
//
// Input: the first byte says what the file is ('s' a scene, 't' a template, anything else an asset
// with a "type"); the rest is the file's text. Whatever it holds, the load must end with a verdict
// and every problem as one visible line.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/asset_database.h"
#include "game/level/game_types.h"

namespace {
namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / ("spinshot-fuzz-assets-" + std::to_string(getpid()));
        fs::create_directories(made);
        std::atexit([] { fs::remove_all(Folder()); });
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (game::RegisterAllTypes(), true);
    (void)registered;
    if (size == 0) return 0;
    const char kind = static_cast<char>(data[0]);
    const fs::path file = kind == 's' ? "scenes/Fuzz.json" : kind == 't' ? "templates/Fuzz.json" : "Fuzz.json";
    fs::remove_all(Folder());
    fs::create_directories((Folder() / file).parent_path());
    std::ofstream(Folder() / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    auto& assets = engine::AssetDatabase::Get();
    const bool valid = assets.LoadAll(Folder());
    if (valid != assets.Errors().empty()) std::abort();
    for (const std::string& line : assets.Errors())
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    assets.Clear();
    return 0;
}
