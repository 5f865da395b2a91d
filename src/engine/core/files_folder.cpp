// The desktop back end of the file source: a folder on disk. The only place the engine walks a
// folder; links are followed only to files that really lie inside the set.
#include <SDL.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/files.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

class FolderSource final : public FileSource {
public:
    explicit FolderSource(std::string root) : _name(std::move(root)), _root(_name) {
        std::error_code ec;
        _realRoot = fs::canonical(_root, ec);
        if (ec) _realRoot.clear();
    }

    const std::string& Name() const override { return _name; }

    bool Exists(std::string& error) const override {
        std::error_code ec;
        if (!fs::is_directory(_root, ec)) {
            error = "no such asset folder";
            return false;
        }
        if (_realRoot.empty()) {
            (void)fs::canonical(_root, ec);
            error = "cannot resolve the folder: " + ec.message();
            return false;
        }
        return true;
    }

    SDL_RWops* Open(std::string_view path) const override {
        if (!IsSetPath(path)) {
            SDL_SetError("not a file of the asset set");
            return nullptr;
        }
        const fs::path full = _root / fs::path(path);
        // Checked at every open: the folder may have changed since it was listed.
        if (!Inside(full)) {
            std::error_code ec;
            SDL_SetError(fs::exists(full, ec) ? "a link to outside the asset folder" : "no such file");
            return nullptr;
        }
        return SDL_RWFromFile(full.c_str(), "rb");
    }

    Listing List(std::vector<std::string>& files, std::vector<FileProblem>& problems) const override {
        Listing result = Listing::Complete;
        std::vector<fs::path> folders{_root};
        while (!folders.empty()) {
            const fs::path folder = std::move(folders.back());
            folders.pop_back();
            std::error_code ec;
            std::vector<fs::directory_entry> entries;
            for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                entries.push_back(*it);
            if (ec) {
                problems.push_back(
                    {folder == _root ? _name : Relative(folder) + "/", "cannot list the folder: " + ec.message()});
                result = Listing::Incomplete;
                continue;
            }
            for (const fs::directory_entry& entry : entries) {
                const fs::path& path = entry.path();
                // Hidden files (a folder's .gitignore) are the repository's, not the game's.
                if (path.filename().string().front() == '.') continue;
                std::error_code statusError;
                const fs::file_status status = entry.symlink_status(statusError);
                if (fs::is_symlink(status)) {
                    // A link may point anywhere; what it brings in must be part of this set. Linked
                    // folders are not followed (their files are listed where they really are).
                    if (!Inside(path)) {
                        if (fs::exists(path, statusError))
                            problems.push_back({Relative(path), "a link to outside the asset folder"});
                    } else if (fs::is_regular_file(path, statusError)) {
                        files.push_back(Relative(path));
                    }
                } else if (fs::is_directory(status)) {
                    folders.push_back(path);
                } else if (fs::is_regular_file(status)) {
                    files.push_back(Relative(path));
                }
            }
        }
        // Sorted, so problems and files come in the same order on every machine.
        std::sort(files.begin(), files.end());
        std::sort(problems.begin(), problems.end(),
                  [](const FileProblem& a, const FileProblem& b) { return a.File < b.File; });
        return result;
    }

private:
    std::string Relative(const fs::path& path) const { return path.lexically_relative(_root).generic_string(); }

    // Whether `path`, links resolved, lies inside the set's real folder.
    bool Inside(const fs::path& path) const {
        if (_realRoot.empty()) return false;
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (ec) return false;
        const fs::path rel = real.lexically_relative(_realRoot);
        return !rel.empty() && *rel.begin() != "..";
    }

    std::string _name;
    fs::path _root;
    fs::path _realRoot;  // _root with every link resolved; empty when it cannot be
};

}  // namespace

std::unique_ptr<FileSource> OpenFileSource(const std::string& root) { return std::make_unique<FolderSource>(root); }

}  // namespace engine
