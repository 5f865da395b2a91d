#include "engine/assets/asset_database.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string Located(const std::string& file, const std::string& pointer, const std::string& message) {
    return file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message;
}

// The parser counts bytes; designers look for lines and columns.
std::string SyntaxError(const std::string& text, const nlohmann::json::parse_error& e) {
    size_t at = e.byte == 0 ? 0 : e.byte - 1;
    at = std::min(at, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    const size_t column = at - lineStart + 1;
    // The library's text repeats its own position; keep only what went wrong.
    std::string detail = e.what();
    if (size_t c = detail.find("column "); c != std::string::npos) {
        if (size_t colon = detail.find(": ", c); colon != std::string::npos) detail = detail.substr(colon + 2);
    } else if (size_t b = detail.find("] "); b != std::string::npos) {
        detail = detail.substr(b + 2);
    }
    if (detail.rfind("syntax error ", 0) == 0) detail = detail.substr(13);
    return "syntax error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + detail;
}

// The parser keeps the last of two equal keys in one object without a word, so a designer who pastes
// a field twice would see the first value ignored. This follows the parse and names each repeat.
class DuplicateKeys {
public:
    DuplicateKeys(const std::string& file, std::vector<std::string>& errors) : _file(file), _errors(errors) {}

    bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                _open.push_back({event == Event::object_start, ChildPointer(), {}, {}, 0});
                break;
            case Event::object_end:
            case Event::array_end:
                if (!_open.empty()) _open.pop_back();
                break;
            case Event::key:
                if (!_open.empty()) {
                    Container& object = _open.back();
                    object.Key = parsed.get<std::string>();
                    if (!object.Keys.insert(object.Key).second)
                        _errors.push_back(Located(_file,
                                                  object.Pointer + "/" + reflect_detail::PointerToken(object.Key),
                                                  "duplicate key \"" + object.Key + "\""));
                }
                break;
            case Event::value:
                ChildPointer();  // a plain value takes its place in an array too
                break;
        }
        return true;
    }

private:
    struct Container {
        bool IsObject = false;
        std::string Pointer;
        std::set<std::string> Keys;  // objects: the keys seen so far
        std::string Key;             // objects: the key of the value being read
        size_t Next = 0;             // arrays: the index of the next element
    };

    // The pointer of the value starting now, inside the innermost open container.
    std::string ChildPointer() {
        if (_open.empty()) return "";
        Container& parent = _open.back();
        if (parent.IsObject) return parent.Pointer + "/" + reflect_detail::PointerToken(parent.Key);
        return parent.Pointer + "/" + std::to_string(parent.Next++);
    }

    const std::string& _file;
    std::vector<std::string>& _errors;
    std::vector<Container> _open;
};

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
    const std::string text = buffer.str();
    try {
        // A repeated key is reported but does not stop the load, so the file's other problems are
        // listed in the same pass.
        out = nlohmann::json::parse(text, DuplicateKeys(file, errors));
    } catch (const nlohmann::json::parse_error& e) {
        errors.push_back(Located(file, "", SyntaxError(text, e)));
        return false;
    }
    return true;
}

bool AssetDatabase::LoadAll(const fs::path& root) {
    Clear();
    // The module's own types must be known before any file names them.
    RegisterAssetTypes();
    _root = root;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        _errors.push_back(Located(root.string(), "", "no such asset folder"));
        return false;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError) && it->path().extension() == ".json") files.push_back(it->path());
    }
    if (ec) _errors.push_back(Located(root.string(), "", "cannot list the folder: " + ec.message()));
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
        nlohmann::json json;
        if (!ReadJson(root / file, file, json, _errors)) continue;
        Scene scratch(name);
        scratch.SuspendActivation();
        BuildScene(json, file, scratch, _errors);
    }
    // The parsed data files are only needed while loading.
    for (auto& [name, entry] : _assets) entry.Json = nullptr;
    return _errors.empty();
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
    if (!SafeSceneName(name)) {
        Log::Error("{}", Located(file, "", "not a scene name"));
        return false;
    }
    std::error_code ec;
    if (_root.empty() || !fs::is_regular_file(_root / file, ec)) {
        Log::Error("{}", Located(file, "", "missing file (no scene \"" + name + "\")"));
        return false;
    }
    std::vector<std::string> errors;
    nlohmann::json json;
    if (ReadJson(_root / file, file, json, errors)) BuildScene(json, file, scene, errors);
    for (const std::string& e : errors) Log::Error("{}", e);
    return errors.empty();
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
