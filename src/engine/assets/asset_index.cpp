/*
 * Turns index.json into entries sorted by path, writes entries back as text, and compares them
 * with the files a source holds. BuildAssetIndex and CheckAssetIndex both read files through
 * ReadFile and hash them with ContentHash, so an entry made by one can be compared by the other as
 * plain text. Problems are appended to the caller's list through Located, and the loops go on
 * after a bad entry or file, so one pass names them all.
 */
#include "engine/assets/asset_index.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/json_reader.h"
#include "engine/core/hash.h"

namespace engine {

namespace {

constexpr const char* kRewrite = " (run asset_index to write the index again)";

bool ReadFile(const FileSource& source, const std::string& path, std::string& bytes) {
    SDL_RWops* stream = source.Open(path);
    return stream && Files::ReadAll(stream, bytes);
}

}  // namespace

// Zero-padded to 16 digits, so a hash of 0x1a becomes 000000000000001a and equal hashes are equal
// strings.
std::string ContentHash(std::string_view bytes) { return fmt::format("{:016x}", HashText(bytes)); }

bool ParseAssetIndex(std::string_view text, std::vector<AssetIndexEntry>& out, std::vector<std::string>& errors) {
    out.clear();
    nlohmann::json json;
    // The caller's list may already hold messages, so success means that it did not grow. This
    // also fails an index with a repeated key, for which ParseJson adds a message but still
    // answers true.
    const size_t before = errors.size();
    if (!ParseJson(text, kAssetIndexFile, json, errors)) return false;
    auto bad = [&](const std::string& pointer, const std::string& message) {
        errors.push_back(Located(kAssetIndexFile, pointer, message));
    };
    if (!json.is_object() || !json.contains("files") || !json["files"].is_array()) {
        bad("", "expected { \"files\": [ ... ] }");
        return false;
    }
    std::set<std::string> seen;
    const nlohmann::json& files = json["files"];
    for (size_t i = 0; i < files.size(); ++i) {
        const nlohmann::json& f = files[i];
        const std::string at = fmt::format("/files/{}", i);
        // is_number_unsigned refuses a size such as -1 or 2.5, so the read as uint64 below cannot
        // wrap or cut it.
        if (!f.is_object() || !f.contains("path") || !f["path"].is_string() || !f.contains("size") ||
            !f["size"].is_number_unsigned() || !f.contains("hash") || !f["hash"].is_string()) {
            bad(at, "expected { \"path\": text, \"size\": bytes, \"hash\": text }");
            continue;
        }
        AssetIndexEntry e{f["path"].get<std::string>(), f["size"].get<std::uint64_t>(), f["hash"].get<std::string>()};
        // The index comes with the set, but a path in it still must not lead out of the set.
        if (!IsSetPath(e.Path)) {
            bad(at + "/path", "\"" + e.Path + "\" is not a file of the asset set");
            continue;
        }
        // insert answers false in .second for a path already seen; the first entry stays and the
        // repeat is dropped.
        if (!seen.insert(e.Path).second) {
            bad(at + "/path", "\"" + e.Path + "\" is listed twice");
            continue;
        }
        out.push_back(std::move(e));
    }
    // Sorted only after the loop, so that the pointers in messages, such as /files/3, count in the
    // file's own order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Path < b.Path; });
    return errors.size() == before;
}

bool BuildAssetIndex(const FileSource& source, std::vector<AssetIndexEntry>& out, std::vector<std::string>& errors) {
    out.clear();
    std::vector<std::string> files;
    std::vector<FileProblem> problems;
    const Listing listing = source.List(files, problems);
    for (const FileProblem& p : problems) errors.push_back(Located(p.File, "", p.Message));
    if (listing == Listing::Unsupported) {
        errors.push_back(Located(source.Name(), "", "this asset set cannot be listed"));
        return false;
    }
    // A partial listing would give an index that silently lacks files, so nothing is hashed and
    // the entries stay empty.
    if (listing == Listing::Incomplete || !problems.empty()) return false;
    bool ok = true;
    std::string bytes;
    for (const std::string& path : files) {
        if (path == kAssetIndexFile) continue;
        if (!ReadFile(source, path, bytes)) {
            errors.push_back(Located(path, "", "cannot read the file"));
            ok = false;
            continue;
        }
        out.push_back({path, bytes.size(), ContentHash(bytes)});
    }
    return ok;
}

std::string AssetIndexText(const std::vector<AssetIndexEntry>& entries) {
    std::string text = "{\n  \"files\": [\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const AssetIndexEntry& e = entries[i];
        // dump() adds the quotes and escapes the path; the doubled braces are fmt's way to write
        // one. The last entry gets no comma, since JSON allows none there: of two entries, i = 0
        // gets one (1 < 2) and i = 1 does not.
        text += fmt::format("    {{ \"path\": {}, \"size\": {}, \"hash\": \"{}\" }}{}\n", nlohmann::json(e.Path).dump(),
                            e.Size, e.Hash, i + 1 < entries.size() ? "," : "");
    }
    text += "  ]\n}\n";
    return text;
}

void CheckAssetIndex(const FileSource& source, const std::vector<AssetIndexEntry>& index,
                     std::vector<std::string>& errors) {
    std::string bytes;
    for (const AssetIndexEntry& e : index) {
        if (!ReadFile(source, e.Path, bytes)) {
            errors.push_back(Located(e.Path, "", std::string("listed in index.json but missing") + kRewrite));
        } else if (bytes.size() != e.Size || ContentHash(bytes) != e.Hash) {
            errors.push_back(
                Located(e.Path, "", std::string("does not match its size and hash in index.json") + kRewrite));
        }
    }
    std::vector<std::string> files;
    std::vector<FileProblem> problems;
    // Without a listing, files the index lacks cannot be found, but the checks above have already
    // run.
    if (source.List(files, problems) == Listing::Unsupported) return;
    // Problems of the listing itself are the loader's to report.
    std::set<std::string> listed;
    for (const AssetIndexEntry& e : index) listed.insert(e.Path);
    for (const std::string& f : files)
        if (f != kAssetIndexFile && !listed.count(f))
            errors.push_back(Located(f, "", std::string("not in index.json") + kRewrite));
}

}  // namespace engine
