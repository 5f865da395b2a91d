#pragma once
// ConfettiBurst: a shower of paper confetti over the win screen. Put it on a layer that fills the
// screen (its Graphic tells where that is); `Piece` is a hidden plain-colour picture under it,
// copied once for every piece. Each showing of the layer throws every piece up from Origin in a
// fan; they tumble down under gravity, fluttering, and are gone after Seconds.
//
// The pieces' dice are the burst's own stream, so a celebration never moves the game's shared
// random sequence (what a seed plays stays the same whether a win was celebrated or not).
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/controls.h"

namespace game {

class ConfettiBurst final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(ConfettiBurst)

    engine::Ref<engine::RectLayout> Piece;  // hidden; copied Count times
    int Count = 60;
    std::vector<glm::vec4> Colors;          // each piece takes one; none: the piece's own colour
    glm::vec2 Origin{0.5f, 0.35f};          // where they burst from, as a share of the layer's rect
    float Spread = 150;                     // degrees of the upward fan
    float MinSpeed = 900, MaxSpeed = 1900;  // layout units a second
    float Gravity = 2600;                   // layout units a second, each second
    float Drag = 1.2f;                      // share of the speed lost each second, so they drift
    float Seconds = 2.8f;                   // real seconds until the last piece is gone

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    // Throws every piece.
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    // Pieces still in the air.
    int Flying() const;

private:
    struct Bit {
        engine::Ref<engine::RectLayout> Layout;
        glm::vec2 Position{0}, Velocity{0};
        glm::vec2 Size{0};
        float Phase = 0, Flutter = 0;
        bool Flying = false;
    };
    float Roll();  // 0..1 from the burst's own generator
    std::vector<Bit> _bits;
    float _age = 0;
    uint32_t _dice = 0x9e3779b9u;
};

}  // namespace game
