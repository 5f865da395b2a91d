/*
 * Stores shader values by property id, resolves them through a chain of base materials down to
 * built-in defaults, and loads and saves them by name. Ids come from one table shared by the whole
 * process, where a name's id is its position. Setters go through Slot, which moves the set's
 * version on, and the state hash is worked out again only after that version has moved. A variant
 * is a material owned by the one it was made from: it starts with a single texture of its own and
 * reads the rest from its base. The gradient classes at the end build their pictures lazily, so a
 * material can show a generated image.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/core/hash.h"

namespace engine {

namespace {
// Names is indexed by id and Ids is the way back, so both must grow together and nothing may be
// removed or reordered.
struct IdTable {
    std::vector<std::string> Names;
    std::unordered_map<std::string, int> Ids;
    // Ids count up from 0, so "_BaseMap" gets 0 and "_BaseColor" 1. A new constant needs its name
    // at the matching place in this list, or every id after it names the wrong property.
    IdTable() {
        // In the order of the Props constants.
        for (const char* n : {"_BaseMap", "_BaseColor", "_EmissionColor", "_RimColor", "_RimPower", "_Smoothness",
                              "_HorizonColor", "_WaveSpeed", "_WaveHeight", "_Tiling", "_Additive"})
            Add(n);
    }
    // Does not look for an existing entry; PropertyId does that first. The id is taken before the
    // name is appended, which makes it the name's index.
    int Add(std::string_view name) {
        int id = static_cast<int>(Names.size());
        Names.emplace_back(name);
        Ids.emplace(Names.back(), id);
        return id;
    }
};
// Built on the first call, so other static objects may ask for ids during start-up whatever the
// order of initialisation.
IdTable& Table() {
    static IdTable t;
    return t;
}

enum class Designer { Color, Float, Texture };
// Ties a property to the kind of value read and written for it in Material::Reflect.
struct DesignerProperty {
    int Id;
    Designer Kind;
};
// What a material file may set; anything else in the file is reported as an unknown key.
constexpr DesignerProperty kDesignerProperties[] = {
    {Props::BaseMap, Designer::Texture},     {Props::BaseColor, Designer::Color},
    {Props::EmissionColor, Designer::Color}, {Props::RimColor, Designer::Color},
    {Props::RimPower, Designer::Float},      {Props::Smoothness, Designer::Float},
    {Props::HorizonColor, Designer::Color},  {Props::WaveSpeed, Designer::Float},
    {Props::WaveHeight, Designer::Float},    {Props::Tiling, Designer::Float},
    {Props::Additive, Designer::Float},
};
// Compared exactly, case included, when a material loads. The error text in Material::Reflect
// repeats these names, so change both together.
constexpr const char* kShaders[] = {"lit", "unlit", "transparent", "particle", "water", "sky"};
}  // namespace

// A name not seen before is registered rather than refused, so a misspelt one gets an id of its
// own that nothing else sets.
int PropertyId(std::string_view name) {
    auto& t = Table();
    auto it = t.Ids.find(std::string(name));
    if (it != t.Ids.end()) return it->second;
    return t.Add(name);
}

// An id outside the table gives an empty name.
const std::string& PropertyName(int id) {
    static const std::string none;
    auto& t = Table();
    return id >= 0 && static_cast<size_t>(id) < t.Names.size() ? t.Names[static_cast<size_t>(id)] : none;
}

// ---- PropertySet ----

MaterialProperty& PropertySet::Slot(int id, PropertyKind kind) {
    // Moves on with every set, even when the value turns out the same, so the cached hash is
    // dropped before the caller writes through the returned reference.
    ++_version;
    for (auto& p : _props)
        if (p.Id == id) {
            // An id has one slot, whatever its kind: setting a float where a colour was replaces
            // the colour.
            p.Kind = kind;
            return p;
        }
    // The reference holds only until the list next grows or shrinks; the setters fill it at once
    // and do not keep it.
    MaterialProperty& p = _props.emplace_back();
    p.Id = id;
    p.Kind = kind;
    return p;
}

void PropertySet::SetColor(int id, const glm::vec4& c) {
    auto& p = Slot(id, PropertyKind::Color);
    p.Value = c;
    // Clearing the pointer and the ownership lets go of a picture this slot held before it became
    // a colour.
    p.Texture = nullptr;
    p.Owned.reset();
}

void PropertySet::SetFloat(int id, float v) {
    auto& p = Slot(id, PropertyKind::Float);
    p.Value = glm::vec4(v, 0, 0, 0);
    p.Texture = nullptr;
    p.Owned.reset();
}

// The set does not own this picture, so the caller must keep it alive for as long as the property
// points at it.
void PropertySet::SetTexture(int id, const Image* image) {
    auto& p = Slot(id, PropertyKind::Texture);
    p.Texture = image;
    p.Owned.reset();
}

// Shares ownership, so the picture lives at least as long as this property holds it.
void PropertySet::SetTexture(int id, std::shared_ptr<const Image> image) {
    auto& p = Slot(id, PropertyKind::Texture);
    // Read before the move below, which leaves `image` empty.
    p.Texture = image.get();
    p.Owned = std::move(image);
}

// Null means not set here, which Material's getters take as the signal to ask the base. The
// pointer is good until the set next changes.
const MaterialProperty* PropertySet::Find(int id) const {
    for (const auto& p : _props)
        if (p.Id == id) return &p;
    return nullptr;
}

void PropertySet::Remove(int id) {
    auto it = std::find_if(_props.begin(), _props.end(), [&](const MaterialProperty& p) { return p.Id == id; });
    // Removing what is not there leaves the version alone, so the cached hash stays valid.
    if (it == _props.end()) return;
    _props.erase(it);
    ++_version;
}

void PropertySet::Clear() {
    if (_props.empty()) return;
    _props.clear();
    ++_version;
}

namespace {
// Copies the bit pattern, so the hash tells apart any two floats that differ in a bit, 0 and -0
// included.
uint64_t FloatBits(float f) {
    uint32_t u;
    static_assert(sizeof(u) == sizeof(f));
    std::memcpy(&u, &f, sizeof(u));
    return u;
}
}  // namespace

uint64_t PropertySet::StateHash() const {
    if (_hashVersion == _version) return _hash;
    uint64_t h = 0;
    for (const auto& p : _props) {
        // Sets that differ only in these two colours hash alike, so code that groups by this hash
        // must still handle both colours for each item.
        if (p.Id == Props::BaseColor || p.Id == Props::EmissionColor) continue;
        uint64_t e = MixBits(static_cast<uint64_t>(p.Id) * 0x100000001b3ULL + static_cast<uint64_t>(p.Kind));
        if (p.Kind == PropertyKind::Texture) {
            // The Uid, not the address, so a new picture placed where an old one was freed hashes
            // differently. Editing pixels leaves the Uid, and so this hash, unchanged.
            e = MixBits(e ^ (p.Texture ? p.Texture->Uid() : 0));
        } else {
            for (int i = 0; i < 4; ++i)
                e = MixBits(e ^ (FloatBits(p.Value[i]) + static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ULL));
        }
        // A sum is the same in any order, and Slot keeps one entry per id, so equal entries cannot
        // pile up.
        h += e;  // order of setting does not matter
    }
    _hash = h;
    _hashVersion = _version;
    return h;
}

// ---- Material ----

Material::Material(const Material& other) : Asset(other), PropertySet(other), Shader(other.Shader) {
    // Bases are walked from the nearest outwards and a property already present is skipped, so the
    // nearest value wins, as it does in the getters. The original's variants stay with the
    // original.
    AssetName = other.AssetName + " (copy)";
    // A copy of a variant takes what the variant shows from its bases now, and is its own from then.
    for (const Material* base = other._base; base; base = base->_base)
        for (const MaterialProperty& p : base->_props)
            if (!Find(p.Id)) _props.push_back(p);
    // The cached hash came along with the values; the copy's own edits must not find it valid.
    _hashVersion = 0;
}

// Any other id, the emission colour among them, falls back to transparent black.
glm::vec4 Material::DefaultColor(int id) {
    if (id == Props::BaseColor) return {1, 1, 1, 1};
    if (id == Props::RimColor) return {1, 1, 1, 0.35f};
    if (id == Props::HorizonColor) return {1, 1, 1, 1};
    return {0, 0, 0, 0};
}

float Material::DefaultFloat(int id) {
    if (id == Props::RimPower) return 3.0f;
    if (id == Props::Smoothness) return 0.3f;
    if (id == Props::WaveSpeed) return 1.0f;
    if (id == Props::WaveHeight) return 0.08f;
    if (id == Props::Tiling) return 1.0f;
    if (id == Props::Additive) return 1.0f;
    return 0.0f;
}

Material& Material::WithTexture(int id, const Image* image) {
    // A variant's own value is its one texture: another picture for it is a sibling, not a variant
    // of the variant, so asking again and again never makes a chain.
    if (_base) {
        // If M made A for picture a, asking A for picture b goes to M, which finds or makes b's
        // variant beside A. A variant that holds no texture for this id carries on below and gets
        // variants of its own.
        const MaterialProperty* own = Find(id);
        if (own && own->Kind == PropertyKind::Texture)
            return own->Texture == image ? *this : _base->WithTexture(id, image);
    }
    for (const auto& v : _variants)
        if (const MaterialProperty* p = v->Find(id); p && p->Kind == PropertyKind::Texture && p->Texture == image)
            return *v;
    // Each variant is allocated separately, so references handed out earlier stay good when the
    // list grows. The base owns the variant and the variant points back without owning, so a
    // variant must not outlive its base.
    auto& v = *_variants.emplace_back(std::make_unique<Material>(Shader));
    v.AssetName = AssetName + " (picture)";
    v._base = this;
    v.SetTexture(id, image);
    return v;
}

std::span<Material* const> Material::WithTextures(int id, std::span<const Image* const> images) {
    // Lists match by id and by the same image pointers in the same order, so a repeated request
    // returns the stored variants without building anything.
    for (const VariantList& list : _variantLists)
        if (list.Id == id && std::equal(list.Images.begin(), list.Images.end(), images.begin(), images.end()))
            return list.Variants;
    VariantList& list = _variantLists.emplace_back(VariantList{id, {images.begin(), images.end()}, {}});
    // A null image keeps its place as a null entry, so results line up with `images` index by
    // index.
    for (const Image* image : images) list.Variants.push_back(image ? &WithTexture(id, image) : nullptr);
    return list.Variants;
}

uint64_t Material::StateHash() const {
    const uint64_t own = PropertySet::StateHash();
    // The base's hash is asked for each time, so an edit to the base changes the hash of its
    // variants too. The shader name is not part of it.
    return _base ? MixBits(own ^ (_base->StateHash() + 0x94d049bb133111ebULL)) : own;
}

// A value this material sets itself, else (a variant that does not set it) its base's, else the
// shader's default.
glm::vec4 Material::GetColor(int id) const {
    const MaterialProperty* p = Find(id);
    if (p && p->Kind == PropertyKind::Color) return p->Value;
    // The base is asked only when nothing is set here. A value of another kind under this id hides
    // the base's and gives the default.
    return _base && !p ? _base->GetColor(id) : DefaultColor(id);
}

float Material::GetFloat(int id) const {
    const MaterialProperty* p = Find(id);
    if (p && p->Kind == PropertyKind::Float) return p->Value.x;
    return _base && !p ? _base->GetFloat(id) : DefaultFloat(id);
}

const Image* Material::GetTexture(int id) const {
    const MaterialProperty* p = Find(id);
    if (p && p->Kind == PropertyKind::Texture) return p->Texture;
    return _base && !p ? _base->GetTexture(id) : nullptr;
}

void Material::Reflect(Reflector& r) {
    // Saving writes only what this material sets itself; values read from a base or a default are
    // left out.
    if (!r.IsLoading()) {
        r("Shader", Shader);
        for (const auto& d : kDesignerProperties) {
            const MaterialProperty* p = Find(d.Id);
            if (!p) continue;
            const char* name = PropertyName(d.Id).c_str();
            if (d.Kind == Designer::Color) {
                glm::vec4 v = p->Value;
                r(name, v);
            } else if (d.Kind == Designer::Float) {
                float v = p->Value.x;
                r(name, v);
            } else {
                // Textures save by the name of the asset they were loaded from, while they still show it.
                std::string v;
                // The picture is compared as well as the id, so a texture replaced since loading
                // does not save under its old name. With no match the name is empty, which loading
                // treats as not set.
                for (const auto& t : _textureAssets)
                    if (t.Id == d.Id && t.Picture == p->Texture) v = t.Name;
                r(name, v);
            }
        }
        return;
    }
    // Read into a copy, so an unknown name is reported and the current shader stays.
    std::string shader = Shader;
    r("Shader", shader);
    if (std::find_if(std::begin(kShaders), std::end(kShaders), [&](const char* s) { return shader == s; }) ==
        std::end(kShaders)) {
        r.Error(r.Pointer() + "/Shader",
                "unknown shader \"" + shader + "\" (lit, unlit, transparent, particle, water, sky)");
    } else {
        Shader = shader;
    }
    for (const auto& d : kDesignerProperties) {
        const char* name = PropertyName(d.Id).c_str();
        // A sentinel tells "set in the file" from "left out" without access to the file's keys.
        if (d.Kind == Designer::Color) {
            glm::vec4 v(-1e30f);
            r(name, v);
            // Only the first component is tested, so the sentinel stands for the colour as a
            // whole.
            if (v.x != -1e30f) SetColor(d.Id, v);
        } else if (d.Kind == Designer::Float) {
            float v = -1e30f;
            r(name, v);
            if (v != -1e30f) SetFloat(d.Id, v);
        } else {
            std::string asset;
            r(name, asset);
            if (asset.empty()) continue;
            const std::string pointer = r.Pointer() + "/" + name;
            AssetResolver* assets = r.Context().Assets;
            if (!assets) {
                r.Error(pointer, "asset references are not allowed here");
                continue;
            }
            std::string error;
            Asset* a = assets->Find(typeid(ImageSource), asset, error);
            // The cast gives null both for an asset that was not found and for one that is no
            // picture; `a` tells the two apart in the message.
            auto* source = dynamic_cast<ImageSource*>(a);
            if (!source) {
                r.Error(pointer, a ? "asset \"" + asset + "\" is not a picture"
                                   : (error.empty() ? "no picture \"" + asset + "\"" : error));
                continue;
            }
            SetTexture(d.Id, source->GetImage());
            // Remembers which asset the picture came from, since the property itself holds only a
            // pointer and saving needs the name.
            _textureAssets.push_back({d.Id, asset, source->GetImage()});
        }
    }
}

// ---- SkyGradient, RadialGradient ----

namespace {
// The picture is built on first use and again whenever the values it was built from change (the
// tuning screen and tests edit them); the version moves on so the GPU copy follows.
template <typename Built, typename Build>
const Image* BuiltImage(Image& image, std::optional<Built>& built, const Built& now, Build build) {
    // An empty `built` differs from any value, so the first call always builds.
    if (built != now) {
        // Assigning the new picture replaces Version too, so the old number is kept aside and
        // continued. The Image object itself stays where it is, so pointers returned earlier now
        // show the new picture.
        const uint32_t version = image.Version;
        image = build();
        image.Version = version + 1;
        built = now;
    }
    return &image;
}
}  // namespace

const Image* SkyGradient::GetImage() const {
    return BuiltImage(_image, _built, Built{Top, Middle, Bottom, Height},
                      [&] { return MakeVerticalGradient(Top, Bottom, std::max(Height, 2), &Middle); });
}

void SkyGradient::Reflect(Reflector& r) {
    r("Top", Top);
    r("Middle", Middle);
    r("Bottom", Bottom);
    r("Height", Height);
}

const Image* RadialGradient::GetImage() const {
    // Size is clamped here because loading reports one out of range but leaves it in place;
    // MakeRadialGradient limits Fade itself.
    return BuiltImage(_image, _built, Built{Inner, Outer, Fade, Size},
                      [&] { return MakeRadialGradient(Inner, Outer, Fade, std::clamp(Size, MinSize, MaxSize)); });
}

void RadialGradient::Reflect(Reflector& r) {
    r("Inner", Inner);
    r("Outer", Outer);
    r("Fade", Fade);
    r("Size", Size);
    if (!r.IsLoading()) return;
    // Written as a negated range so that NaN, which fails both comparisons, is reported too.
    if (!(Fade > 0 && Fade <= 1)) r.Error(r.Pointer() + "/Fade", "must be in (0, 1]");
    if (Size < MinSize || Size > MaxSize)
        r.Error(r.Pointer() + "/Size",
                "must be " + std::to_string(MinSize) + " to " + std::to_string(MaxSize) + " pixels");
}

}  // namespace engine
