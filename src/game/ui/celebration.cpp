/*
 * Builds a fixed pool of hidden picture copies once, then reuses it for each burst. Awake makes
 * the copies, OnEnable gives each a random launch and shows it, Update moves them until their time
 * is up, and OnDisable hides them early. Awake must therefore run before the first OnEnable, or
 * there is nothing to throw. The Flying flag of a piece decides whether Update touches it.
 */
#include "game/ui/celebration.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/object_tree.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace game {

void ConfettiBurst::Reflect(engine::Reflector& r) {
    r("Piece", Piece);
    r("Count", Count);
    r("Colors", Colors);
    r("Origin", Origin);
    r("Spread", Spread);
    r("MinSpeed", MinSpeed);
    r("MaxSpeed", MaxSpeed);
    r("Gravity", Gravity);
    r("Drag", Drag);
    r("Seconds", Seconds);
}

void ConfettiBurst::Awake() {
    engine::RectLayout* piece = Piece.Get();
    // A filled pool means an earlier Awake did the work; going on would add a second set of
    // copies.
    if (!piece || !_bits.empty()) return;
    piece->GetSceneObject().SetActive(false);
    // Its own stream: repeatable under a fixed seed, different every run otherwise (xorshift needs
    // a state other than 0).
    _dice = engine::Random::StreamSeed(0xc0f3) | 1u;
    // A negative Count gives no pieces, and a large one is held at 256 scene objects.
    const int count = std::clamp(Count, 0, 256);
    _bits.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::SceneObject& copy = engine::Instantiate(piece->GetSceneObject(), &GetTransform());
        copy.SetActive(false);
        Bit bit;
        bit.Layout = copy.GetComponent<engine::RectLayout>();
        // Colours repeat in order: with three of them, piece 4 takes colour 1.
        if (!Colors.empty())
            if (auto* image = copy.GetComponent<engine::UiImage>())
                image->Color = Colors[static_cast<size_t>(i) % Colors.size()];
        _bits.push_back(bit);
    }
}

float ConfettiBurst::Roll() {
    // xorshift32: plenty for paper.
    _dice ^= _dice << 13;
    _dice ^= _dice >> 17;
    _dice ^= _dice << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but stays below 1. Dividing all
    // 32 bits could round up to 1.
    return static_cast<float>(_dice >> 8) / static_cast<float>(1u << 24);
}

void ConfettiBurst::OnEnable() {
    _age = 0;
    // This size stands when the layer has no Graphic or its node's Frame is still 0. The default
    // Origin then lands at 540, 672.
    glm::vec2 size{1080, 1920};
    if (const engine::Graphic* layer = GetSceneObject().GetComponent<engine::Graphic>())
        if (layer->Node().Frame != 0) size = layer->Node().Max - layer->Node().Min;
    const glm::vec2 origin = Origin * size;
    const float spread = glm::radians(std::clamp(Spread, 0.0f, 360.0f));
    for (Bit& bit : _bits) {
        // Straight up is -y on the screen; the fan opens either side of it.
        const float angle = -glm::half_pi<float>() + (Roll() - 0.5f) * spread;
        // The fan is centred on -90 degrees: a Spread of 150 gives angles from -165 to -15.
        const float speed = MinSpeed + (MaxSpeed - MinSpeed) * Roll();
        bit.Position = origin;
        bit.Velocity = glm::vec2(std::cos(angle), std::sin(angle)) * speed;
        bit.Size = {30 + 24 * Roll(), 16 + 14 * Roll()};
        bit.Phase = glm::two_pi<float>() * Roll();
        bit.Flutter = 6 + 10 * Roll();
        bit.Flying = true;
        if (engine::RectLayout* layout = bit.Layout.Get()) {
            layout->Offset = bit.Position;
            layout->Size = bit.Size;
            layout->GetSceneObject().SetActive(true);
        }
    }
}

void ConfettiBurst::Update() {
    const float dt = engine::Time::UnscaledDelta();
    _age += dt;
    const bool over = _age >= Seconds;
    // At 60 frames a second a Drag of 1.2 keeps 0.98 of the speed per frame. The floor matters on
    // a long frame: past about 0.83 s the factor would turn negative and throw the pieces
    // backwards.
    const float keep = std::max(0.0f, 1 - Drag * dt);
    for (Bit& bit : _bits) {
        if (!bit.Flying) continue;
        engine::RectLayout* layout = bit.Layout.Get();
        // The frame that reaches Seconds lands all remaining pieces at once. A piece whose layout
        // is gone is retired too, so Flying() stops counting it.
        if (over || !layout) {
            bit.Flying = false;
            if (layout) layout->GetSceneObject().SetActive(false);
            continue;
        }
        bit.Velocity.y += Gravity * dt;
        bit.Velocity *= keep;
        bit.Position += bit.Velocity * dt;
        bit.Phase += bit.Flutter * dt;
        layout->Offset = bit.Position;
        // A paper turning over: its width swings through zero and back.
        layout->Size = {bit.Size.x * std::abs(std::cos(bit.Phase)), bit.Size.y};
    }
}

void ConfettiBurst::OnDisable() {
    for (Bit& bit : _bits) {
        bit.Flying = false;
        if (engine::RectLayout* layout = bit.Layout.Get()) layout->GetSceneObject().SetActive(false);
    }
}

int ConfettiBurst::Flying() const {
    return static_cast<int>(std::count_if(_bits.begin(), _bits.end(), [](const Bit& b) { return b.Flying; }));
}

}  // namespace game
