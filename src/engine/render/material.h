#pragma once
// Materials: a shader name and named properties (colours, numbers, textures). A Material is a shared
// designer asset; changing it changes every renderer that draws with it. MeshRenderer::Material()
// makes the renderer's own copy, and a MaterialPropertyBlock overrides values per renderer without
// any copy (so renderers that differ only in "_BaseColor" still draw instanced together).
//
// Property names are turned into small integer ids once (PropertyId("_BaseMap")); hot code keeps the
// id, as the game's systems do.
//
// Shaders: "lit" (directional light, hemisphere ambient, soft rim, fog), "unlit", "transparent"
// (unlit, alpha blended), "particle" (additive-ish soft sprites), "water" (animated waves, alpha) and
// "sky" (unlit, no fog: a vertical gradient backdrop; it reads "_BaseMap" at the vertices, so draw
// it on the "backdrop" mesh, whose rows follow the gradient).
//
// Designer file (type "Material"):
//   { "Shader": "lit", "_BaseColor": "#ffcc33", "_BaseMap": "CubeFaceCat", "_RimPower": 2.5 }
// "_BaseMap" names any asset that implements ImageSource (a picture, a sky or radial gradient).
#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/render/image.h"

namespace engine {

int PropertyId(std::string_view name);
const std::string& PropertyName(int id);

namespace Props {
// Ids of the properties the built-in shaders read; fixed, so they are usable in static initialisers.
inline constexpr int BaseMap = 0;        // texture, white when unset
inline constexpr int BaseColor = 1;      // colour, multiplies the texture (per instance)
inline constexpr int EmissionColor = 2;  // colour added after lighting (per instance)
inline constexpr int RimColor = 3;       // colour of the soft rim; alpha is its strength
inline constexpr int RimPower = 4;       // float, higher is a thinner rim
inline constexpr int Smoothness = 5;     // float 0..1, a soft highlight
inline constexpr int HorizonColor = 6;   // sky: bottom colour, mixed with _BaseColor at the top
inline constexpr int WaveSpeed = 7;      // water
inline constexpr int WaveHeight = 8;     // water
inline constexpr int Tiling = 9;         // float, UV scale of _BaseMap
inline constexpr int Additive = 10;      // particle: 1 adds light (sparkles), 0 blends over (smoke, debris)
inline constexpr int BuiltInCount = 11;
}  // namespace Props

enum class PropertyKind : uint8_t { Color, Float, Texture };

struct MaterialProperty {
    int Id = -1;
    PropertyKind Kind = PropertyKind::Float;
    glm::vec4 Value{0};  // colour, or x for a float
    const Image* Texture = nullptr;
    std::shared_ptr<const Image> Owned;  // keeps a generated texture alive
};

// Values shared by the property setters of Material and MaterialPropertyBlock.
class PropertySet {
public:
    void SetColor(int id, const glm::vec4& c);
    void SetFloat(int id, float v);
    // The image must outlive its use; pass the shared form for a texture made at run time.
    void SetTexture(int id, const Image* image);
    void SetTexture(int id, std::shared_ptr<const Image> image);
    void SetColor(std::string_view name, const glm::vec4& c) { SetColor(PropertyId(name), c); }
    void SetFloat(std::string_view name, float v) { SetFloat(PropertyId(name), v); }
    void SetTexture(std::string_view name, const Image* image) { SetTexture(PropertyId(name), image); }

    bool Has(int id) const { return Find(id) != nullptr; }
    const MaterialProperty* Find(int id) const;
    void Remove(int id);
    void Clear();
    bool Empty() const { return _props.empty(); }
    const std::vector<MaterialProperty>& All() const { return _props; }
    // Bumped on every change; caches of derived state compare it.
    uint32_t Version() const { return _version; }
    // Hash of every value except the per-instance ones ("_BaseColor", "_EmissionColor"): sets with
    // equal hashes draw identically apart from those, so their renderers can share a draw.
    uint64_t StateHash() const;

protected:
    MaterialProperty& Slot(int id, PropertyKind kind);
    std::vector<MaterialProperty> _props;  // few entries; a linear search beats a map
    uint32_t _version = 1;
    mutable uint64_t _hash = 0;
    mutable uint32_t _hashVersion = 0;
};

class MaterialPropertyBlock : public PropertySet {};

class Material final : public Asset, public PropertySet {
public:
    Material() = default;
    explicit Material(std::string shader) : Shader(std::move(shader)) {}
    // A copy starts equal and then lives its own life; its name says whose copy it is.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    std::string Shader = "lit";

    // The material drawn as this one but with `image` as its texture `id` (a cube showing one of its
    // pictures). Made on the first request and owned by this material, so it lives as long as the
    // renderers that draw this one: thousands of renderers that differ only in a picture share a few
    // materials, and switching a picture is switching a pointer. It takes every other value from
    // this material, also values changed later (a level's colour scheme); the shader is this one's
    // when the variant is made. A variant asked for another picture of the same texture answers with
    // its base's. A copy of a variant stands alone, with the values it shows then.
    Material& WithTexture(int id, const Image* image);
    // The variants for each of `images` in turn (nullptr where an image is nullptr), kept by this
    // material like the variants themselves: everything that draws this material with one list of
    // pictures (the cubes of one kind) shares one such list.
    std::span<Material* const> WithTextures(int id, std::span<const Image* const> images);
    // What a variant takes its other values from; nullptr for a material of its own.
    const Material* Base() const { return _base; }

    // Lookups fall back to the base of a variant, then to the shader's defaults (white colour,
    // white texture, ...).
    glm::vec4 GetColor(int id) const;
    float GetFloat(int id) const;
    const Image* GetTexture(int id) const;  // nullptr: none set
    glm::vec4 GetColor(std::string_view name) const { return GetColor(PropertyId(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(PropertyId(name)); }
    const Image* GetTexture(std::string_view name) const { return GetTexture(PropertyId(name)); }

    // With a variant's, the base's values too.
    uint64_t StateHash() const;

    void Reflect(Reflector& r) override;

    // Default values the shaders assume for properties no one set.
    static glm::vec4 DefaultColor(int id);
    static float DefaultFloat(int id);

private:
    struct TextureAsset {
        int Id;
        std::string Name;
        const Image* Picture;
    };
    std::vector<TextureAsset> _textureAssets;
    struct VariantList {
        int Id;
        std::vector<const Image*> Images;
        std::vector<Material*> Variants;
    };
    Material* _base = nullptr;
    std::vector<std::unique_ptr<Material>> _variants;  // few: one per picture asked for
    std::vector<VariantList> _variantLists;            // fewer: one per list of pictures asked for
};

// Designer asset "SkyGradient": a vertical gradient texture, usable as "_BaseMap" and as a sprite:
// skies and backdrops, and fades on screens (a colour easing into its own transparent self).
//   { "type": "SkyGradient", "Top": "#3d9bff", "Middle": "#9fd8ff", "Bottom": "#e8f7ff", "Height": 128 }
class SkyGradient final : public Asset, public ImageSource {
public:
    glm::vec4 Top{0.42f, 0.72f, 1.0f, 1.0f};
    glm::vec4 Middle{0.70f, 0.87f, 1.0f, 1.0f};
    glm::vec4 Bottom{1.0f, 0.93f, 0.86f, 1.0f};
    int Height = 128;
    const Image* GetImage() const override;
    void Reflect(Reflector& r) override;

private:
    struct Built {
        glm::vec4 Top, Middle, Bottom;
        int Height;
        bool operator==(const Built&) const = default;
    };
    mutable Image _image;
    mutable std::optional<Built> _built;
};

// Designer asset "RadialGradient": a soft round spot, usable as "_BaseMap" and as a sprite: blob
// shadows, glows and pools of light that fade out before the edge of the quad they are drawn on.
//   { "type": "RadialGradient", "Inner": "#00000050", "Outer": "#00000000", "Fade": 0.8, "Size": 64 }
// Fade is the outer share of the radius over which Inner eases into Outer (1: from the centre).
class RadialGradient final : public Asset, public ImageSource {
public:
    glm::vec4 Inner{1, 1, 1, 1};
    glm::vec4 Outer{1, 1, 1, 0};
    float Fade = 1;
    int Size = 64;
    const Image* GetImage() const override;
    void Reflect(Reflector& r) override;

    static constexpr int MinSize = 4, MaxSize = 512;

private:
    struct Built {
        glm::vec4 Inner, Outer;
        float Fade;
        int Size;
        bool operator==(const Built&) const = default;
    };
    mutable Image _image;
    mutable std::optional<Built> _built;
};

}  // namespace engine
