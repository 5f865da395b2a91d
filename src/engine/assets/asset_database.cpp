/*
 * Loads a set of JSON files into assets and scenes that are looked up by name. LoadAll clears the
 * old set, installs the file source and runs LoadSet, which creates the asset objects first, then
 * builds templates, fills the other assets and, on request, builds each scene once as a check.
 * Problems are collected as messages, so one bad file does not hide the errors in others. The
 * source is kept afterwards because LoadScene reads the scene's file again each time.
 */
#include "engine/assets/asset_database.h"

#include <SDL.h>

#include <algorithm>

#include "engine/assets/asset_index.h"
#include "engine/assets/json_reader.h"
#include "engine/core/log.h"
#include "engine/core/printable.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

// Scene names come from game data and the command line: keep them inside the scenes folder.
bool SafeSceneName(const std::string& name) { return IsSetPath(name); }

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
    _usedIndex = false;
    // The shared current source is withdrawn only if it is this database's own; one installed by
    // someone else stays. The comparison needs _source, so the reset comes after it.
    if (_source && Files::Current() == _source.get()) Files::Use(nullptr);
    _source.reset();
}

void AssetDatabase::InstallAsSceneLoader() {
    // The loader holds a bare pointer to this database, so the database must outlive its use.
    Runtime::Get().SetSceneLoader([this](const std::string& name, Scene& scene) { return LoadScene(name, scene); });
}

// Messages go to the caller's list: _errors during a load, a local list in LoadScene. Having no
// source is reported like an unreadable file.
bool AssetDatabase::ReadJson(const std::string& file, nlohmann::json& out, std::vector<std::string>& errors) const {
    std::string text, error;
    SDL_RWops* stream = _source ? _source->Open(file) : nullptr;
    if (!stream || !Files::ReadAll(stream, text)) {
        errors.push_back(Located(file, "", "cannot read the file"));
        return false;
    }
    return ParseJson(text, file, out, errors);
}

bool AssetDatabase::ListFiles(std::vector<std::string>& files) {
    // An index that opens is the sole authority: the folder is not listed, so a file absent from
    // the index is not loaded. If the index is unreadable or malformed, loading fails rather than
    // falling back to a listing.
    if (SDL_RWops* index = _source->Open(kAssetIndexFile)) {
        std::string text;
        std::vector<AssetIndexEntry> entries;
        if (!Files::ReadAll(index, text)) {
            _errors.push_back(Located(kAssetIndexFile, "", "cannot read the file"));
            return false;
        }
        if (!ParseAssetIndex(text, entries, _errors)) return false;
        for (AssetIndexEntry& e : entries) files.push_back(std::move(e.Path));
        _usedIndex = true;
        return true;
    }
    std::vector<FileProblem> problems;
    const Listing listing = _source->List(files, problems);
    // Problems are recorded even when the listing is complete, and any one of them makes LoadAll
    // return false.
    for (const FileProblem& p : problems) _errors.push_back(Located(p.File, "", p.Message));
    if (listing == Listing::Unsupported) {
        _errors.push_back(Located(_source->Name(), "", "no index.json, and this asset set cannot be listed"));
        return false;
    }
    return listing == Listing::Complete;
}

bool AssetDatabase::LoadAll(const std::string& root, Scenes scenes) { return LoadAll(OpenFileSource(root), scenes); }

// A false result means at least one message was recorded, not that nothing was loaded: assets that
// did load can still be found.
bool AssetDatabase::LoadAll(std::shared_ptr<const FileSource> source, Scenes scenes) {
    // The source parameter holds its own share, so loading again from the current source survives
    // this.
    Clear();
    // The module's own types must be known before any file names them.
    RegisterAssetTypes();
    _source = std::move(source);
    Files::Use(_source);
    LoadSet(scenes == Scenes::Build);
    // Messages quote file names and the designers' text (keys, names, values); each must stay one
    // visible line on a terminal.
    for (std::string& e : _errors) e = Printable(e);
    return _errors.empty();
}

// Keeps its own error list and changes nothing in the database. No source or no index gives an
// empty list, since there is nothing to compare.
std::vector<std::string> AssetDatabase::CheckIndex() const {
    std::vector<std::string> errors;
    if (!_source) return errors;
    std::string text;
    std::vector<AssetIndexEntry> entries;
    SDL_RWops* index = _source->Open(kAssetIndexFile);
    if (!index) return errors;
    if (!Files::ReadAll(index, text)) {
        errors.push_back(Located(kAssetIndexFile, "", "cannot read the file"));
    } else if (ParseAssetIndex(text, entries, errors)) {
        CheckAssetIndex(*_source, entries, errors);
    }
    for (std::string& e : errors) e = Printable(e);
    return errors;
}

void AssetDatabase::LoadSet(bool buildScenes) {
    std::string problem;
    if (!_source->Exists(problem)) {
        _errors.push_back(Located(_source->Name(), "", problem));
        return;
    }
    std::vector<std::string> all;
    // A set with a folder missing would report every reference into it as broken; name the folder
    // and nothing else.
    if (!ListFiles(all)) return;
    std::vector<std::string> files;
    // The size test demands at least one character before the extension, which AddFile relies on
    // when it cuts five characters off. The index is recognised by its whole path.
    for (std::string& f : all)
        if (f.size() > 5 && f.compare(f.size() - 5, 5, ".json") == 0 && f != kAssetIndexFile) files.push_back(f);
    // Reported only when nothing else went wrong, so a listing problem is not followed by a
    // misleading second message.
    if (files.empty() && _errors.empty()) {
        _errors.push_back(Located(_source->Name(), "", "no asset files (*.json) in the folder"));
        return;
    }
    // Sorted, so the error list reads the same on every machine.
    std::sort(files.begin(), files.end());

    // 1. Every asset object exists before anything refers to it.
    for (const std::string& file : files) AddFile(file);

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
        Reflector r(Reflector::Mode::Load, entry.Json, ctx, "");
        entry.Object->Reflect(r);
        // AddFile has already used "type" to create the object, so it must be let through here or
        // every data asset would report it as unknown.
        r.CheckUnknownKeys({"type"});
        // Assets are filled one after another, so AfterLoad cannot count on the fields of other
        // data assets being loaded yet. Templates have been through their build by now.
        entry.Object->AfterLoad(r);
    }

    // 4. Scenes once each, so a check of the asset set catches their errors before anyone plays.
    for (const auto& [name, file] : _scenes) {
        if (!buildScenes) break;
        nlohmann::json json;
        // ReadJson has already recorded the reason, so the check moves on to the next scene.
        if (!ReadJson(file, json, _errors)) continue;
        Scene scratch(name);
        // Has to precede BuildScene, so that activation is already suspended when the objects are
        // added. The scratch scene is destroyed at the end of each round.
        scratch.SuspendActivation();
        BuildScene(json, file, scratch, _errors);
    }
    // The parsed data files are only needed while loading.
    for (auto& [name, entry] : _assets) entry.Json = nullptr;
}

// Sorts one file into scenes, templates or data assets by its top folder. "scenes/menu.json"
// becomes scene "menu", while "templates/door.json" becomes template "templates/door", with the
// folder kept in its name.
void AssetDatabase::AddFile(const std::string& file) {
    const std::string name = file.substr(0, file.size() - 5);  // without ".json"
    const std::string top = file.substr(0, file.find('/'));
    // The slash test means only a folder counts. A file in the root has no slash, so top is its
    // whole file name. Scenes are only recorded here and not parsed.
    if (top == "scenes" && file.find('/') != std::string::npos) {
        _scenes[name.substr(7)] = file;
        return;
    }
    Entry entry;
    entry.File = file;
    // A broken entry still goes into the map, so a later lookup can say that the file failed to
    // load instead of claiming there is no such asset.
    entry.Broken = !ReadJson(file, entry.Json, _errors);
    if (top == "templates" && file.find('/') != std::string::npos) {
        // The folder alone makes a file a template; it needs no "type" and gets its object even
        // when its JSON could not be read.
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
            // Creation happens inside the condition: a null result means the type name is not
            // registered, and otherwise the object is already stored in the entry.
            entry.Broken = true;
        } else if (!(entry.Object = TypeRegistry::CreateAsset(type->get<std::string>()))) {
            _errors.push_back(Located(file, "/type", "unknown asset type \"" + type->get<std::string>() + "\""));
            entry.Broken = true;
        }
    }
    // Data entries that failed above have no object to name.
    if (entry.Object) entry.Object->AssetName = name;
    _assets[name] = std::move(entry);
}

// Runs at most once per template, either from LoadSet's loop or earlier through FindTemplateTree
// when another template needs this one.
void AssetDatabase::BuildTemplate(Entry& entry) {
    if (entry.State != Build::NotYet) return;
    // Set before LoadObject, which can lead back here through nested templates; meeting an entry
    // in this state again is how FindTemplateTree detects a cycle.
    entry.State = Build::InProgress;
    _building.push_back(&entry);
    // A copy, so the name added below does not alter the stored JSON.
    nlohmann::json json = entry.Json;
    // An unnamed root takes the file's name, which is also how paths inside the template start.
    if (json.is_object() && !json.contains("name")) {
        const size_t slash = entry.File.rfind('/');
        // For "templates/ui/button.json" the part after the last slash is "button.json", and the
        // root is named "button".
        const std::string stem = entry.File.substr(slash == std::string::npos ? 0 : slash + 1);
        json["name"] = stem.substr(0, stem.size() - 5);  // without ".json"
    }
    ReflectContext ctx;
    ctx.Assets = this;
    ctx.Errors = &_errors;
    ctx.File = entry.File;
    auto* t = static_cast<Template*>(entry.Object.get());
    // Root may end up null. The state still becomes Done, so a failed build is not repeated and
    // its errors are not reported twice.
    t->Root = LoadObject(json, *t->Storage, ctx, "");
    _building.pop_back();
    entry.State = Build::Done;
}

// Unknown fields are reported but do not stop the build; a top level that is not an object or
// lacks "objects" does.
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
    // The name is checked before any file is opened, so only scenes recorded by the last load get
    // through.
    if (!FindScene(name, error)) {
        Log::Error("{}", Located(file, "", error));
        return false;
    }
    // The source checks links again at every open: the folder may have changed since it was listed.
    std::vector<std::string> errors;
    nlohmann::json json;
    if (ReadJson(file, json, errors)) BuildScene(json, file, scene, errors);
    for (const std::string& e : errors) Log::Error("{}", Printable(e));
    // Any error makes this false, but the scene keeps the objects that were built before or
    // despite it.
    return errors.empty();
}

// The order of the tests picks the most specific message; error is written only on failure.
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

// Broken and unknown names both give null; use Find where the reason matters. The database holds
// the object, so the pointer should not be kept across Clear.
Asset* AssetDatabase::FindAsset(const std::string& name) const {
    auto it = _assets.find(name);
    return it == _assets.end() || it->second.Broken ? nullptr : it->second.Object.get();
}

// Unlike FindTemplateTree this never starts a build: a template whose tree is not there yet, or
// failed, gives null, as does an asset of another type.
Template* AssetDatabase::FindTemplate(const std::string& name) const {
    auto* t = dynamic_cast<Template*>(FindAsset(name));
    return t && t->Root ? t : nullptr;
}

// The requested type is ignored, so the result may be an asset of a different type and the caller
// has to check. During a load its fields may still be unfilled.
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
        // The chain starts at the repeated entry, leaving out templates that merely led to it. If
        // x uses a, a uses b and b uses a, the message reads "a.json -> b.json -> a.json" with
        // their folders.
        auto from = std::find(_building.begin(), _building.end(), &entry);
        for (auto e = from; e != _building.end(); ++e) chain += (*e)->File + " -> ";
        error = "template reference cycle: " + chain + entry.File;
        return nullptr;
    }
    // Builds on demand during a load. Afterwards the state is already Done and this returns at
    // once, which matters because the stored JSON has been dropped by then.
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
