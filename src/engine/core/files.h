#pragma once
// The one way the game's files are read: every asset, picture, font and sound comes through a
// FileSource as an SDL_RWops stream. On desktop the source is a folder; on a phone it is the
// application package, which SDL reads for us but which cannot be listed (the asset index, see
// engine/assets/asset_index.h, says what is in it). Each back end is a file of its own, chosen by
// the build: files_folder.cpp (desktop) and files_package.cpp (Android).
//
// Paths are relative to the set and '/'-separated ("sounds/tap.wav"). A path that is empty,
// absolute, or climbs out with ".." is refused by every source, so nothing read through a source
// lies outside its set.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_RWops;

namespace engine {

enum class Listing {
    Complete,     // every file of the set
    Incomplete,   // a folder could not be listed; `problems` names it
    Unsupported,  // this kind of source cannot be listed at all (a package)
};

// One problem met while listing: the file or folder (folders end in '/', the set itself is named as
// given) and what is wrong.
struct FileProblem {
    std::string File;
    std::string Message;
};

class FileSource {
public:
    virtual ~FileSource() = default;
    // A stream of the file, or nullptr with SDL_GetError() saying why. The caller closes it.
    virtual SDL_RWops* Open(std::string_view path) const = 0;
    // Every file of the set, sorted, into `files`; what could not be listed into `problems`.
    virtual Listing List(std::vector<std::string>& files, std::vector<FileProblem>& problems) const = 0;
    // What messages call the set: the folder as given.
    virtual const std::string& Name() const = 0;
    // Whether the set exists at all (false: "no such asset folder").
    virtual bool Exists(std::string& error) const = 0;
};

// The build's source for the set at `root`: the folder on desktop; on a phone the folder inside the
// application package ("" or "." for its top).
std::unique_ptr<FileSource> OpenFileSource(const std::string& root);

// Whether `path` names a file inside a set: not empty, relative, no "." or ".." parts, no backslash.
bool IsSetPath(std::string_view path);

namespace Files {

// The source assets are read from from now on (the asset database sets it when it loads a set).
void Use(std::shared_ptr<const FileSource> source);
const FileSource* Current();

// The file at `path` of the current source. A path the source does not have (or no source at all)
// gives nullptr and `error` says why.
SDL_RWops* Open(std::string_view path, std::string& error);
// The whole file into `out`; false with `error` on any failure.
bool Read(std::string_view path, std::string& out, std::string& error);
// The rest of a stream into `out`, closing it; false when a read fails.
bool ReadAll(SDL_RWops* stream, std::string& out);

}  // namespace Files

}  // namespace engine
