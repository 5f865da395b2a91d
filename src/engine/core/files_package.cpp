// The phone's back end of the file source: the application package. SDL reads a relative path
// from the package's assets (through the platform's asset manager); a package has no folders to
// list, so the asset index says what is in it.
#include <SDL.h>

#include "engine/core/files.h"

namespace engine {

namespace {

class PackageSource final : public FileSource {
public:
    explicit PackageSource(std::string root) : _name(std::move(root)) {
        if (!_name.empty() && _name != "." && _name.back() != '/') _prefix = _name + "/";
    }

    const std::string& Name() const override { return _name; }

    // Only a file can be asked for: the index is what tells that the set is there.
    bool Exists(std::string&) const override { return true; }

    SDL_RWops* Open(std::string_view path) const override {
        if (!IsSetPath(path)) {
            SDL_SetError("not a file of the asset set");
            return nullptr;
        }
        const std::string full = _prefix + std::string(path);
        return SDL_RWFromFile(full.c_str(), "rb");
    }

    Listing List(std::vector<std::string>&, std::vector<FileProblem>&) const override { return Listing::Unsupported; }

private:
    std::string _name;
    std::string _prefix;
};

}  // namespace

std::unique_ptr<FileSource> OpenFileSource(const std::string& root) { return std::make_unique<PackageSource>(root); }

}  // namespace engine
