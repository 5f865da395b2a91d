#pragma once
// The asset index: index.json at the top of an asset set lists every file of the set with its size
// in bytes and a hash of its content. A phone's application package cannot be listed, so the
// index is how the loader knows what the set holds; on desktop it also shows a set that changed
// without its index being written again (tools/asset_index writes it, --check-assets checks it).
//
//   { "files": [ { "path": "configuration.json", "size": 2412, "hash": "5f0c...e1" }, ... ] }
//
// Paths are relative and '/'-separated, sorted; the hash is the 64-bit FNV-1a of the bytes as 16
// lower-case hex digits (it finds changed files, it is no seal against tampering).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/files.h"

namespace engine {

inline constexpr const char* kAssetIndexFile = "index.json";

struct AssetIndexEntry {
    std::string Path;
    std::uint64_t Size = 0;
    std::string Hash;
};

// The hash the index keeps for these bytes.
std::string ContentHash(std::string_view bytes);

// Reads index.json's text; problems as "index.json: /pointer: message" into `errors`. False on any.
bool ParseAssetIndex(std::string_view text, std::vector<AssetIndexEntry>& out, std::vector<std::string>& errors);

// The index of every file of a source that can be listed (index.json itself left out). False, with
// the problems in `errors`, when the set cannot be listed or a file cannot be read.
bool BuildAssetIndex(const FileSource& source, std::vector<AssetIndexEntry>& out, std::vector<std::string>& errors);

// index.json's text for these entries: one file a line, so a change shows as a one-line diff.
std::string AssetIndexText(const std::vector<AssetIndexEntry>& entries);

// Every difference between the index and the files of the source, as "file: /: message": a file
// the index lists that is missing, one whose size or hash differs, and (where the source can be
// listed) a file the index does not list.
void CheckAssetIndex(const FileSource& source, const std::vector<AssetIndexEntry>& index,
                     std::vector<std::string>& errors);

}  // namespace engine
