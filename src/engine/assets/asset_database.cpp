#include "engine/assets/asset_database.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/assets/json_reader.h"
#include "engine/core/log.h"
#include "engine/core/printable.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Scene names come from game data and the command line: keep them inside the scenes folder.
bool SafeSceneName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(name)) {
        if (part == ".." || part == ".") return false;
    }
    return true;
}

}  // namespace

AssetDatabase& AssetDatabase::Get() {
    static AssetDatabase database;
    return database;
}

void AssetDatabase::Clear() {
    _building.clear();
    _assets.clear();
    _scenes.clear();
    _errors.clear();
    _root.clear();
    _realRoot.clear();
}

void AssetDatabase::InstallAsSceneLoader() {
    Runtime::Get().SetSceneLoader([this](const std::string& name, Scene& scene) { return LoadScene(name, scene); });
}

bool AssetDatabase::ReadJson(const fs::path& path, const std::string& file, nlohmann::json& out,
                             std::vector<std::string>& errors) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(Located(file, "", "cannot read the file"));
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return ParseJson(buffer.str(), file, out, errors);
}

bool AssetDatabase::Inside(const fs::path& path) const {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    const fs::path rel = real.lexically_relative(_realRoot);
    return !rel.empty() && *rel.begin() != "..";
}

bool AssetDatabase::ListFiles(std::vector<fs::path>& files) {
    bool complete = true;
    std::vector<fs::path> folders{_root};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            entries.push_back(*it);
        if (ec) {
            const std::string name =
                folder == _root ? _root.string() : folder.lexically_relative(_root).generic_string() + "/";
            _errors.push_back(Located(name, "", "cannot list the folder: " + ec.message()));
            complete = false;
            continue;
        }
        // Sorted, so problems are listed in the same order on every machine.
        std::sort(entries.begin(), entries.end());
        for (const fs::directory_entry& entry : entries) {
            const fs::path& path = entry.path();
            std::error_code statusError;
            const fs::file_status status = entry.symlink_status(statusError);
            const bool json = path.extension() == ".json";
            if (fs::is_symlink(status)) {
                // A link may point anywhere; what it brings in must be part of this set. Linked
                // folders are not followed (their files are listed where they really are).
                if (!Inside(path)) {
                    if (json || fs::is_directory(path, statusError))
                        _errors.push_back(Located(path.lexically_relative(_root).generic_string(), "",
                                                  "a link to outside the asset folder"));
                } else if (json && fs::is_regular_file(path, statusError)) {
                    files.push_back(path);
                }
            } else if (fs::is_directory(status)) {
                folders.push_back(path);
            } else if (json && fs::is_regular_file(status)) {
                files.push_back(path);
            }
        }
    }
    return complete;
}

bool AssetDatabase::LoadAll(const fs::path& root, Scenes scenes) {
    Clear();
    // The module's own types must be known before any file names them.
    RegisterAssetTypes();
    LoadSet(root, scenes == Scenes::Build);
    // Messages quote file names and the designers' text (keys, names, values); each must stay one
    // visible line on a terminal.
    for (std::string& e : _errors) e = Printable(e);
    return _errors.empty();
}

void AssetDatabase::LoadSet(const fs::path& root, bool buildScenes) {
    _root = root;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        _errors.push_back(Located(root.string(), "", "no such asset folder"));
        return;
    }
    _realRoot = fs::canonical(root, ec);
    if (ec) {
        _errors.push_back(Located(root.string(), "", "cannot resolve the folder: " + ec.message()));
        return;
    }
    std::vector<fs::path> files;
    // A set with a folder missing would report every reference into it as broken; name the folder
    // and nothing else.
    if (!ListFiles(files)) return;
    if (files.empty() && _errors.empty()) {
        _errors.push_back(Located(root.string(), "", "no asset files (*.json) in the folder"));
        return;
    }
    // Sorted, so the error list reads the same on every machine.
    std::sort(files.begin(), files.end());

    // 1. Every asset object exists before anything refers to it.
    for (const fs::path& path : files) AddFile(path, path.lexically_relative(root).generic_string());

    // 2. Template trees; a template instanced by another is built first, on demand.
    for (auto& [name, entry] : _assets)
        if (entry.What == Kind::Template && !entry.Broken) BuildTemplate(entry);

    // 3. Fields of every other asset, then its own rules.
    for (auto& [name, entry] : _assets) {
        if (entry.What != Kind::Data || entry.Broken) continue;
        ReflectContext ctx;
        ctx.Assets = this;
        ctx.Errors = &_errors;
        ctx.File = entry.File;
        ctx.Root = root.string();
        Reflector r(Reflector::Mode::Load, entry.Json, ctx, "");
        entry.Object->Reflect(r);
        r.CheckUnknownKeys({"type"});
        entry.Object->AfterLoad(r);
    }

    // 4. Scenes once each, so a check of the asset set catches their errors before anyone plays.
    for (const auto& [name, file] : _scenes) {
        if (!buildScenes) break;
        nlohmann::json json;
        if (!ReadJson(root / file, file, json, _errors)) continue;
        Scene scratch(name);
        scratch.SuspendActivation();
        BuildScene(json, file, scratch, _errors);
    }
    // The parsed data files are only needed while loading.
    for (auto& [name, entry] : _assets) entry.Json = nullptr;
}

void AssetDatabase::AddFile(const fs::path& path, const std::string& file) {
    const std::string name = file.substr(0, file.size() - 5);  // without ".json"
    const std::string top = file.substr(0, file.find('/'));
    if (top == "scenes" && file.find('/') != std::string::npos) {
        _scenes[name.substr(7)] = file;
        return;
    }
    Entry entry;
    entry.File = file;
    entry.Broken = !ReadJson(path, file, entry.Json, _errors);
    if (top == "templates" && file.find('/') != std::string::npos) {
        entry.What = Kind::Template;
        auto t = std::make_unique<Template>();
        t->Storage->Name = name;
        entry.Object = std::move(t);
    } else if (!entry.Broken) {
        const nlohmann::json& j = entry.Json;
        if (!j.is_object()) {
            _errors.push_back(Located(file, "", "expected an object with a \"type\""));
            entry.Broken = true;
        } else if (auto type = j.find("type"); type == j.end()) {
            _errors.push_back(Located(file, "", "missing \"type\""));
            entry.Broken = true;
        } else if (!type->is_string()) {
            _errors.push_back(Located(file, "/type", std::string("expected a string, found ") + type->type_name()));
            entry.Broken = true;
        } else if (!(entry.Object = TypeRegistry::CreateAsset(type->get<std::string>()))) {
            _errors.push_back(Located(file, "/type", "unknown asset type \"" + type->get<std::string>() + "\""));
            entry.Broken = true;
        }
    }
    if (entry.Object) entry.Object->AssetName = name;
    _assets[name] = std::move(entry);
}

void AssetDatabase::BuildTemplate(Entry& entry) {
    if (entry.State != Build::NotYet) return;
    entry.State = Build::InProgress;
    _building.push_back(&entry);
    nlohmann::json json = entry.Json;
    // An unnamed root takes the file's name, which is also how paths inside the template start.
    if (json.is_object() && !json.contains("name")) json["name"] = fs::path(entry.File).stem().string();
    ReflectContext ctx;
    ctx.Assets = this;
    ctx.Errors = &_errors;
    ctx.File = entry.File;
    auto* t = static_cast<Template*>(entry.Object.get());
    t->Root = LoadObject(json, *t->Storage, ctx, "");
    _building.pop_back();
    entry.State = Build::Done;
}

void AssetDatabase::BuildScene(const nlohmann::json& json, const std::string& file, Scene& scene,
                               std::vector<std::string>& errors) {
    if (!json.is_object()) {
        errors.push_back(Located(file, "", "expected { \"objects\": [ ... ] }"));
        return;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == "objects") continue;
        // Appended rather than `"/" + token`: GCC 12 at -O3 warns that the prepend it inlines may overlap.
        errors.push_back(
            Located(file, std::string("/").append(reflect_detail::PointerToken(it.key())), "unknown field"));
    }
    auto objects = json.find("objects");
    if (objects == json.end()) {
        errors.push_back(Located(file, "", "missing \"objects\""));
        return;
    }
    ReflectContext ctx;
    ctx.Assets = this;
    ctx.Errors = &errors;
    ctx.File = file;
    LoadObjectTree(*objects, scene, ctx, "/objects");
}

bool AssetDatabase::LoadScene(const std::string& name, Scene& scene) {
    const std::string file = "scenes/" + name + ".json";
    std::string error;
    if (!FindScene(name, error)) {
        Log::Error("{}", Located(file, "", error));
        return false;
    }
    // Checked again at load: the folder may have changed since it was listed.
    if (!Inside(_root / file)) {
        Log::Error("{}", Located(file, "", "a link to outside the asset folder"));
        return false;
    }
    std::vector<std::string> errors;
    nlohmann::json json;
    if (ReadJson(_root / file, file, json, errors)) BuildScene(json, file, scene, errors);
    for (const std::string& e : errors) Log::Error("{}", Printable(e));
    return errors.empty();
}

bool AssetDatabase::FindScene(const std::string& name, std::string& error) {
    if (name.empty()) {
        error = "an empty scene name";
        return false;
    }
    if (!SafeSceneName(name)) {
        error = "\"" + name + "\" is not a scene name (scenes are named by their file under scenes/)";
        return false;
    }
    if (!HasScene(name)) {
        error = "missing file (no scene \"" + name + "\")";
        return false;
    }
    return true;
}

bool AssetDatabase::HasScene(const std::string& name) const { return _scenes.count(name) != 0; }

std::vector<std::string> AssetDatabase::SceneNames() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : _scenes) names.push_back(name);
    return names;
}

Asset* AssetDatabase::FindAsset(const std::string& name) const {
    auto it = _assets.find(name);
    return it == _assets.end() || it->second.Broken ? nullptr : it->second.Object.get();
}

Template* AssetDatabase::FindTemplate(const std::string& name) const {
    auto* t = dynamic_cast<Template*>(FindAsset(name));
    return t && t->Root ? t : nullptr;
}

Asset* AssetDatabase::Find(const std::type_info&, const std::string& name, std::string& error) {
    auto it = _assets.find(name);
    if (it == _assets.end()) {
        error = "no asset \"" + name + "\"";
        return nullptr;
    }
    if (it->second.Broken) {
        error = "asset \"" + name + "\" could not be loaded (see " + it->second.File + ")";
        return nullptr;
    }
    return it->second.Object.get();
}

Template* AssetDatabase::FindTemplateTree(const std::string& name, std::string& error) {
    auto it = _assets.find(name);
    if (it == _assets.end()) {
        error = "no template \"" + name + "\"";
        return nullptr;
    }
    Entry& entry = it->second;
    if (entry.What != Kind::Template) {
        error = "asset \"" + name + "\" is not a template";
        return nullptr;
    }
    if (entry.Broken) {
        error = "template \"" + name + "\" could not be loaded (see " + entry.File + ")";
        return nullptr;
    }
    if (entry.State == Build::InProgress) {
        std::string chain;
        auto from = std::find(_building.begin(), _building.end(), &entry);
        for (auto e = from; e != _building.end(); ++e) chain += (*e)->File + " -> ";
        error = "template reference cycle: " + chain + entry.File;
        return nullptr;
    }
    BuildTemplate(entry);
    auto* t = static_cast<Template*>(entry.Object.get());
    if (!t->Root) {
        error = "template \"" + name + "\" could not be built (see " + entry.File + ")";
        return nullptr;
    }
    return t;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("asset database", [] { AssetDatabase::Get().Clear(); });
}  // namespace

}  // namespace engine
