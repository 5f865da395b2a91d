#pragma once
// A text label in the world (the award zones' "x1.5"): the same layout as screen labels, built into
// a dynamic mesh in the object's XY plane facing -Z (towards a camera behind it), drawn by a
// MeshRenderer on the same object with a transparent material whose "_BaseMap" is the font atlas.
// The mesh is rebuilt only when the text or its look changes. Inline sprites are not drawn in the
// world (the mesh has one texture); colour tags are.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/render/mesh.h"
#include "engine/ui/rich_text.h"

namespace engine {

class MeshRenderer;
class Material;

class TextMesh : public Behaviour {
public:
    SPINSHOT_COMPONENT(TextMesh)
    std::string Content;
    engine::Font* FontAsset = nullptr;  // nullptr: DejaVu Sans Bold
    float Size = 1;                     // world units per em
    glm::vec4 Color{1};
    HAlign Horizontal = HAlign::Center;
    VAlign Vertical = VAlign::Middle;
    bool RichText = true;
    float OutlineWidth = 0.06f;  // in ems; 0: none
    glm::vec4 OutlineColor{0, 0, 0, 1};
    static constexpr int PixelsPerEm = 64;

    ~TextMesh() override;
    void Reflect(Reflector& r) override;
    void Awake() override;
    void Update() override { Rebuild(); }
    void SetText(std::string_view text) {
        Content.assign(text.data(), text.size());
        Rebuild();
    }
    // Builds the mesh now if anything changed (Update does this each frame).
    void Rebuild();
    const Mesh* GetMesh() const { return _mesh.get(); }

private:
    std::shared_ptr<Mesh> _mesh;
    Ref<MeshRenderer> _renderer;
    TextLayout _layout;
    std::string _builtContent;
    float _builtSize = -1, _builtOutline = -1;
    glm::vec4 _builtColor{-1}, _builtOutlineColor{-1};
    HAlign _builtH = HAlign::Left;
    VAlign _builtV = VAlign::Top;
    const Font* _builtFont = nullptr;
    bool _builtRich = true;
    int _builtAtlasHeight = 0;
};

}  // namespace engine
