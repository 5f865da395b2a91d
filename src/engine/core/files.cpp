/*
 * Routes file reads through one process-wide source, which Use replaces and Open asks for a
 * stream. Read joins the steps: Open checks that there is a source and that the path stays inside
 * the set, then ReadAll drains and closes the stream.
 */
#include "engine/core/files.h"

#include <SDL.h>

#include "engine/core/process_state.h"

namespace engine {

namespace {

std::shared_ptr<const FileSource>& CurrentSource() {
    static std::shared_ptr<const FileSource> source;
    return source;
}

}  // namespace

bool IsSetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    // The <= lets a trailing slash be seen: in "sounds/" start becomes 7, equal to the size, and
    // the empty last part is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

namespace Files {

void Use(std::shared_ptr<const FileSource> source) { CurrentSource() = std::move(source); }

// A borrowed pointer: Use may destroy the source behind it.
const FileSource* Current() { return CurrentSource().get(); }

SDL_RWops* Open(std::string_view path, std::string& error) {
    const FileSource* source = Current();
    if (!source) {
        error = "no asset set is loaded";
        return nullptr;
    }
    if (!IsSetPath(path)) {
        error = "not a file of the asset set";
        return nullptr;
    }
    SDL_RWops* stream = source->Open(path);
    if (!stream) error = SDL_GetError();
    return stream;
}

// Takes over the stream and closes it on failure too; out may then hold part of the data.
bool ReadAll(SDL_RWops* stream, std::string& out) {
    out.clear();
    if (!stream) return false;
    const Sint64 size = SDL_RWsize(stream);
    // The size is only a hint for reserving; a negative one means unknown, and then the stream's
    // end is accepted wherever it comes.
    if (size > 0) out.reserve(static_cast<size_t>(size));
    char buffer[16384];
    for (;;) {
        const size_t n = SDL_RWread(stream, buffer, 1, sizeof buffer);
        if (n == 0) break;
        out.append(buffer, n);
    }
    // A short read at the end is the end of the file; a size known up front that was not reached is
    // a read that failed.
    const bool ok = size < 0 || out.size() == static_cast<size_t>(size);
    SDL_RWclose(stream);
    return ok;
}

bool Read(std::string_view path, std::string& out, std::string& error) {
    SDL_RWops* stream = Open(path, error);
    if (!stream) return false;
    if (!ReadAll(stream, out)) {
        error = "a read failed";
        return false;
    }
    return true;
}

}  // namespace Files

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("asset files", [] { Files::Use(nullptr); });
}  // namespace

}  // namespace engine
