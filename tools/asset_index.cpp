// asset_index: writes the asset set's index.json (every file with its size and content hash), which
// the game's loader reads instead of listing the folder; a phone's package cannot be listed. Run it
// after adding, changing or removing any asset; --check only says whether the index is current
// (exit 1 and one line a difference when it is not).
#include "engine/assets/asset_index.h"

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/files.h"

int main(int argc, char** argv) {
    CLI::App cli{"Writes or checks the asset index (index.json) of an asset folder"};
    std::string folder = SPINSHOT_DEFAULT_ASSETS;
    bool check = false;
    cli.add_option("folder", folder, "the asset folder (default: the repository's assets/)");
    cli.add_flag("--check", check, "only check that index.json is current");
    CLI11_PARSE(cli, argc, argv);

    const auto source = engine::OpenFileSource(folder);
    std::string problem;
    if (!source->Exists(problem)) {
        std::fprintf(stderr, "asset_index: %s: %s\n", folder.c_str(), problem.c_str());
        return 1;
    }
    std::vector<engine::AssetIndexEntry> entries;
    std::vector<std::string> errors;
    if (!engine::BuildAssetIndex(*source, entries, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    const std::string text = engine::AssetIndexText(entries);
    const std::string path = folder + "/" + engine::kAssetIndexFile;

    std::string current;
    SDL_RWops* existing = source->Open(engine::kAssetIndexFile);
    const bool same = existing && engine::Files::ReadAll(existing, current) && current == text;
    if (check) {
        if (same) return 0;
        std::vector<engine::AssetIndexEntry> listed;
        std::vector<std::string> differences;
        if (!existing)
            differences.push_back(path + ": missing");
        else if (engine::ParseAssetIndex(current, listed, differences))
            engine::CheckAssetIndex(*source, listed, differences);
        if (differences.empty()) differences.push_back(path + ": not written by this tool (its text differs)");
        for (const std::string& d : differences) std::printf("%s\n", d.c_str());
        std::printf("asset_index: %s is out of date; run build/tools/asset_index to write it again\n", path.c_str());
        return 1;
    }
    if (same) {
        std::printf("asset_index: %s is current (%zu files)\n", path.c_str(), entries.size());
        return 0;
    }
    SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
    if (!out || SDL_RWwrite(out, text.data(), 1, text.size()) != text.size()) {
        std::fprintf(stderr, "asset_index: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        if (out) SDL_RWclose(out);
        return 1;
    }
    if (SDL_RWclose(out) != 0) {
        std::fprintf(stderr, "asset_index: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        return 1;
    }
    std::printf("asset_index: wrote %s (%zu files)\n", path.c_str(), entries.size());
    return 0;
}
