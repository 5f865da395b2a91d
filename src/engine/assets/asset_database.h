#pragma once
// The asset database: every designer file of the asset set, loaded once and shared.
//
// The set is read through a FileSource (engine/core/files.h): a folder on desktop, the application
// package on a phone. Its files are those its index.json lists (engine/assets/asset_index.h); a set
// without an index is listed instead, which only a folder allows (so a designer can try a new file
// before writing the index again). Every *.json of the set but the index is one asset, named by its path under the root
// without ".json"
// ("configuration", "templates/Coin", "pictures/cat"). Links are taken only to files inside the
// root (whatever the link's own place), never to folders, so nothing outside the set loads:
//   scenes/**      scene files { "objects": [ ... ] }, built on demand by LoadScene (and once by
//                  LoadAll into a throw-away scene, so a check of the assets finds scene errors too);
//                  a scene is named without the folder: scenes/Boot.json is "Boot";
//   templates/**   one object tree each (the object format of object_tree.h), held as a Template;
//   anything else  { "type": "<registered asset type>", ...fields }.
//
// LoadAll creates every asset first, then builds the template trees (a template that instances
// another builds that one first), then reads every asset's fields, so references between files
// resolve whatever the file order. Every problem is collected as "file: /json/pointer: message"
// (see json_reader.h for what a parse refuses); one is enough for LoadAll to answer false, and the
// game refuses to start on that. So does an empty folder, and one with a folder that cannot be
// listed (named alone: the files missing from it would only show as false errors elsewhere).
// While the set loads, and until the next LoadAll or Clear, it is the source Files:: reads from, so
// fonts and sounds an asset names come from the same set.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/object_tree.h"
#include "engine/core/reflect.h"

namespace engine {

class AssetDatabase final : public AssetResolver {
public:
    static AssetDatabase& Get();

    // How LoadAll treats scene files: Build builds each once into a scene thrown away, so that the
    // check of an asset set finds their problems too (--check-assets, tests); OnLoad only lists
    // them, and each is checked when it loads (a run's start-up, which then reads no scene it does
    // not show).
    enum class Scenes { Build, OnLoad };
    // Forgets what was loaded and loads everything under `root` (the build's source for it, see
    // OpenFileSource). False on any problem (see Errors).
    bool LoadAll(const std::string& root, Scenes scenes = Scenes::Build);
    // The same from any source (a test's package stand-in, say).
    bool LoadAll(std::shared_ptr<const FileSource> source, Scenes scenes = Scenes::Build);
    const std::vector<std::string>& Errors() const { return _errors; }
    // Whether the files came from the set's index.json (false: the folder was listed).
    bool UsedIndex() const { return _usedIndex; }
    // Every difference between index.json and the set's files (asset_index.h), for --check-assets;
    // empty for a set without an index (one listed, in development) and while nothing is loaded.
    std::vector<std::string> CheckIndex() const;

    // The asset of that name and type, or nullptr (also for a name of another type).
    template <class T>
    T* Find(const std::string& name) const {
        return dynamic_cast<T*>(FindAsset(name));
    }
    Asset* FindAsset(const std::string& name) const;
    // A template with a built tree, or nullptr.
    Template* FindTemplate(const std::string& name) const;

    // Fills `scene` from scenes/NAME.json, a scene LoadAll found; logs every problem and returns
    // false on any. Suits
    // Runtime::SetSceneLoader. Activation is the caller's (the runtime activates after loading).
    bool LoadScene(const std::string& name, Scene& scene);
    bool HasScene(const std::string& name) const;
    // Scene names found by LoadAll, sorted.
    std::vector<std::string> SceneNames() const;

    // Makes LoadScene the runtime's scene loader.
    void InstallAsSceneLoader();

    // Drops every asset. Whatever points at an asset (components, copies of templates) must be gone
    // first: clear between tests or before loading a whole new set, never under a running scene.
    void Clear();

    // AssetResolver, used while loading files.
    Asset* Find(const std::type_info& type, const std::string& name, std::string& error) override;
    Template* FindTemplateTree(const std::string& name, std::string& error) override;
    // A scene found by LoadAll; names that are empty or would leave scenes/ are refused as such.
    bool FindScene(const std::string& name, std::string& error) override;

private:
    enum class Kind { Data, Template };
    enum class Build { NotYet, InProgress, Done };
    struct Entry {
        Kind What = Kind::Data;
        std::string File;  // path under the root, as errors name it
        nlohmann::json Json;
        std::unique_ptr<Asset> Object;
        Build State = Build::NotYet;
        bool Broken = false;  // the file could not be read or its type is unknown
    };

    // LoadAll's passes over the set at `root`, problems into _errors.
    void LoadSet(bool buildScenes);
    // Every file of the set into `files`, from the index or a listing; false when there is none.
    bool ListFiles(std::vector<std::string>& files);
    bool ReadJson(const std::string& file, nlohmann::json& out, std::vector<std::string>& errors) const;
    void AddFile(const std::string& file);
    void BuildTemplate(Entry& entry);
    // Builds a scene file's objects into `scene`, errors into `errors`.
    void BuildScene(const nlohmann::json& json, const std::string& file, Scene& scene,
                    std::vector<std::string>& errors);

    std::shared_ptr<const FileSource> _source;
    bool _usedIndex = false;
    std::map<std::string, Entry> _assets;
    std::map<std::string, std::string> _scenes;  // scene name -> file under the root
    std::vector<std::string> _errors;
    std::vector<Entry*> _building;  // templates being built, outermost first: the chain a cycle is named by
};

// Registers the asset types this module defines ("Picture"). LoadAll calls it too; calling it again
// does no harm.
void RegisterAssetTypes();

}  // namespace engine
