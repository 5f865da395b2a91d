/*
 * Drives the small animations that answer a run and the slowed moment after a hit. The timed
 * pieces keep an age or a remaining time, advance it in Update by the unscaled delta and turn it
 * into scale, alpha or position through the shared curves at the top. CoinFlight feeds
 * CountingLabel: a launched coin carries a money total, which the counter starts counting to when
 * the coin lands. HitMoment is the one piece that touches global state, the engine's time scale,
 * and gives it back both when the panel is revealed and when it is disabled.
 */
#include "game/ui/run_feedback.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <utility>

#include "engine/core/object_tree.h"
#include "engine/core/time.h"
#include "engine/render/components.h"
#include "game/ui/screens.h"

namespace game {
namespace {

// 0 -> 1 -> 0 over u in 0..1, overshooting a little on the way out: a pop that settles.
float BumpShape(float u) {
    // Zero at both ends, so a finished bump leaves the label at exactly its normal size. The
    // second factor leans the peak towards the start: at u = 0.5 the shape is 0.825, and with a
    // Bump of 0.22 the label stands at about 1.18.
    if (u <= 0 || u >= 1) return 0;
    return std::sin(u * glm::pi<float>()) * (1 - 0.35f * u);
}

// Grows from nothing past full size and settles on it (u 0..1).
float PopScale(float u) {
    // The sine term carries the scale past 1 and is gone again at u = 1: u = 0.5 gives 0.75 + 0.25
    // = 1, u = 0.75 gives about 1.11, then it falls back to 1. Negative u is not clamped; the
    // callers pass ages that start at 0.
    if (u >= 1) return 1;
    const float grow = 1 - (1 - u) * (1 - u);
    return grow + 0.25f * std::sin(u * glm::pi<float>());
}

float SmoothStep(float u) {
    // Flat at both ends, so motion starts and stops gently: 0.25 gives about 0.16, and 0.5 gives
    // 0.5.
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

void SetScale(engine::Transform& t, float s) { t.SetLocalScale({s, s, 1}); }

}  // namespace

// ---- CountingLabel ----

void CountingLabel::Reflect(engine::Reflector& r) {
    r("Label", Label);
    r("CountTime", CountTime);
    r("Bump", Bump);
    r("BumpTime", BumpTime);
}

void CountingLabel::Set(long long value) {
    // All three numbers move together, so Update finds no gap to count. The scale is put back here
    // because Update leaves it alone once _bumpLeft is 0.
    _count = static_cast<double>(value);
    _shown = _target = value;
    _bumpLeft = 0;
    SetScale(GetTransform(), 1);
    Write();
}

void CountingLabel::CountTo(long long value) {
    _target = value;
    // Fast enough to arrive within CountTime from where it is now: a big jump counts briskly, a
    // single coin ticks over in a frame or two.
    _rate = std::max(std::abs(static_cast<double>(value) - _count) / std::max(CountTime, 1e-3f), 20.0);
    _bumpLeft = BumpTime;
    // A hidden label cannot be seen counting, so it takes the value at once; Set also cancels the
    // bump started on the line above.
    if (!GetSceneObject().ActiveInHierarchy() || CountTime <= 0) Set(value);
}

void CountingLabel::Update() {
    const float dt = engine::Time::UnscaledDelta();
    if (_shown != _target) {
        const double gap = static_cast<double>(_target) - _count;
        const double step = _rate * dt;
        // A gap no larger than one step ends exactly on the target instead of swinging past it;
        // copysign lets the same code count down.
        _count = std::abs(gap) <= step ? static_cast<double>(_target) : _count + std::copysign(step, gap);
        const long long shown = std::abs(gap) <= step ? _target : static_cast<long long>(std::trunc(_count));
        // The text is rewritten only when the whole number changes, not on each frame of the
        // count.
        if (shown != _shown) {
            _shown = shown;
            Write();
        }
    }
    if (_bumpLeft > 0) {
        _bumpLeft = std::max(0.0f, _bumpLeft - dt);
        // As _bumpLeft runs down to 0, u reaches 1, where BumpShape is 0, so the last frame of a
        // bump sets the scale to exactly 1.
        const float u = BumpTime > 0 ? 1 - _bumpLeft / BumpTime : 1;
        SetScale(GetTransform(), 1 + Bump * BumpShape(u));
    }
}

void CountingLabel::OnDisable() {
    // Hidden mid-count, it shows where it was going.
    if (_shown != _target || _bumpLeft > 0) Set(_target);
}

void CountingLabel::Write() {
    if (engine::Text* label = Label.Get()) SetCounter(*label, _shown);
}

// ---- CoinFlight ----

void CoinFlight::Reflect(engine::Reflector& r) {
    r("Coin", Coin);
    r("Target", Target);
    r("Counter", Counter);
    r("Count", Count);
    r("FlightTime", FlightTime);
    r("Arc", Arc);
    r("StartScale", StartScale);
    r("EndScale", EndScale);
}

void CoinFlight::Awake() {
    engine::RectLayout* coin = Coin.Get();
    // Copies are made once even if this runs again. Without a Coin the list stays empty, and
    // Launch then passes the money straight to the counter.
    if (!coin || !_flights.empty()) return;
    coin->GetSceneObject().SetActive(false);
    const int count = std::clamp(Count, 1, 64);
    _flights.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::SceneObject& copy = engine::Instantiate(coin->GetSceneObject(), &GetTransform());
        copy.SetActive(false);
        _flights.push_back(Flight{copy.GetComponent<engine::RectLayout>()});
    }
}

void CoinFlight::Launch(glm::vec2 canvasPoint, long long money) {
    // With no coin to fly or the layer hidden, the money still reaches the counter, just without
    // the flight.
    if (_flights.empty() || !GetSceneObject().ActiveInHierarchy()) {
        if (CountingLabel* counter = Counter.Get()) counter->CountTo(money);
        return;
    }
    // A free coin, or else the one longest in the air, which lands at once to make room.
    Flight* slot = &_flights.front();
    for (Flight& f : _flights) {
        if (!f.Flying) {
            slot = &f;
            break;
        }
        // Matters only when no coin is free: the loop then ends on the greatest Age. With a free
        // coin it stops at the first one found.
        if (f.Age > slot->Age) slot = &f;
    }
    // Landing first hands the old coin's money to the counter before the slot is overwritten
    // below.
    if (slot->Flying) Land(*slot);
    // Canvas units to the layer's layout space, where the coins are placed.
    glm::vec2 from = canvasPoint;
    if (const engine::Graphic* layer = GetSceneObject().GetComponent<engine::Graphic>()) {
        const engine::UiNode& n = layer->Node();
        // Undoes the layer's placement, canvas = (local + Min) * Scale + Translate. With Translate
        // 100, Scale 2 and Min -50, canvas 300 becomes 200 / 2 + 50 = 150. A zero Scale would
        // divide by zero, so the canvas point is then used as it is.
        if (n.Frame != 0 && n.Scale.x != 0 && n.Scale.y != 0) from = (canvasPoint - n.Translate) / n.Scale - n.Min;
    }
    slot->From = from;
    slot->Age = 0;
    slot->Money = money;
    slot->Flying = true;
    if (engine::RectLayout* layout = slot->Layout.Get()) {
        layout->Offset = from;
        SetScale(layout->GetTransform(), StartScale);
        layout->GetSceneObject().SetActive(true);
    }
}

void CoinFlight::LaunchFromWorld(const glm::vec3& world, long long money) {
    const engine::Camera* camera = engine::Camera::Main();
    const engine::Canvas* canvas = GetSceneObject().GetComponentInParent<engine::Canvas>();
    // The starting point when the world point cannot be projected: the middle of the canvas, or a
    // fixed point without one.
    glm::vec2 point = canvas ? canvas->Size() * 0.5f : glm::vec2(540, 960);
    if (camera && canvas) {
        const glm::vec3 v = camera->WorldToViewportPoint(world);
        // The 3D view fills the screen, and so does the canvas; a point behind the eye starts mid-screen.
        if (v.z > 0 && std::isfinite(v.x) && std::isfinite(v.y))
            point = glm::vec2(std::clamp(v.x, 0.0f, 1.0f), 1 - std::clamp(v.y, 0.0f, 1.0f)) * canvas->Size();
    }
    Launch(point, money);
}

int CoinFlight::InFlight() const {
    return static_cast<int>(std::count_if(_flights.begin(), _flights.end(), [](const Flight& f) { return f.Flying; }));
}

void CoinFlight::Update() {
    if (_flights.empty()) return;
    const float dt = engine::Time::UnscaledDelta();
    // Where the coins land, in the layer's layout space: the middle of the target's rect.
    glm::vec2 to{0};
    const engine::Graphic* layer = GetSceneObject().GetComponent<engine::Graphic>();
    const engine::Graphic* target = Target.Get();
    if (layer && target && layer->Node().Scale.x != 0 && layer->Node().Scale.y != 0) {
        const engine::UiNode& t = target->Node();
        const engine::UiNode& n = layer->Node();
        // Worked out anew each frame, so coins already in the air follow a target that moves. The
        // next line is the same conversion as in Launch.
        const glm::vec2 canvasMid = (t.CanvasMin() + t.CanvasMax()) * 0.5f;
        to = (canvasMid - n.Translate) / n.Scale - n.Min;
    }
    for (Flight& f : _flights) {
        if (!f.Flying) continue;
        f.Age += dt;
        // A FlightTime of 0 gives u = 1, so the coin lands on its first Update.
        const float u = FlightTime > 0 ? f.Age / FlightTime : 1;
        if (u >= 1) {
            Land(f);
            continue;
        }
        engine::RectLayout* layout = f.Layout.Get();
        if (!layout) continue;
        // A short hop up from the pick-up, then a swoop into the counter.
        const float k = SmoothStep(u);
        // Layout y grows downwards, so subtracting lifts the coin. At u = 0.5 it is halfway along
        // the line and a full Arc above it; at u = 1 the sine is 0 and it meets the target.
        layout->Offset = f.From + (to - f.From) * k - glm::vec2(0, Arc * std::sin(u * glm::pi<float>()));
        SetScale(layout->GetTransform(), StartScale + (EndScale - StartScale) * k);
    }
}

void CoinFlight::Land(Flight& flight) {
    flight.Flying = false;
    if (engine::RectLayout* layout = flight.Layout.Get()) layout->GetSceneObject().SetActive(false);
    // LandAll goes by slot, not by launch order, so a later total can land first. Taking the
    // larger keeps the counter from running back: with a target of 13, a coin carrying 12 leaves
    // it at 13.
    if (CountingLabel* counter = Counter.Get()) counter->CountTo(std::max(counter->Target(), flight.Money));
}

void CoinFlight::LandAll() {
    for (Flight& f : _flights)
        if (f.Flying) Land(f);
}

// ---- PopBanner ----

void PopBanner::Reflect(engine::Reflector& r) {
    r("Label", Label);
    r("Prefix", Prefix);
    r("PopTime", PopTime);
    r("HoldTime", HoldTime);
    r("FadeTime", FadeTime);
}

void PopBanner::Show(long long value) {
    engine::Text* label = Label.Get();
    if (!label) return;
    // Formatted on the stack: a gate passed mid-run allocates nothing.
    char text[48];
    const auto end = fmt::format_to_n(text, sizeof text, "{}{}", Prefix, value);
    // format_to_n reports the full length even when the text did not fit, so the length is capped
    // at the buffer; a longer text is cut off.
    label->SetText(std::string_view(text, std::min(end.size, sizeof text)));
    // The label's own alpha is read only while the banner is hidden. Showing again in the middle
    // of a fade, at 0.4 say, would otherwise save 0.4 as the full value.
    if (!GetSceneObject().ActiveSelf()) _alpha = label->Color.a;
    label->Color.a = _alpha;
    _age = 0;
    // Scaled to nothing before it is activated, so it never appears at its old size first.
    SetScale(GetTransform(), PopScale(0));
    GetSceneObject().SetActive(true);
}

void PopBanner::Update() {
    _age += engine::Time::UnscaledDelta();
    engine::Text* label = Label.Get();
    SetScale(GetTransform(), PopTime > 0 ? PopScale(_age / PopTime) : 1);
    // Below 0 while popping and holding. With 0.25, 0.7 and 0.35 seconds, an age of 1.125 gives
    // 0.175, half of the fade and so half the alpha; at 1.3 the banner hides.
    const float fading = _age - PopTime - HoldTime;
    if (label) label->Color.a = _alpha * (fading <= 0 ? 1 : std::max(0.0f, 1 - fading / std::max(FadeTime, 1e-3f)));
    if (fading >= FadeTime) {
        // Put back before hiding, because the next Show reads the label's alpha as its full value.
        if (label) label->Color.a = _alpha;
        GetSceneObject().SetActive(false);
    }
}

// ---- Notice ----

void Notice::Reflect(engine::Reflector& r) {
    r("PopTime", PopTime);
    r("HoldTime", HoldTime);
    r("FadeTime", FadeTime);
    if (!r.IsLoading()) return;
    for (const auto& [name, seconds] :
         {std::pair<const char*, float>{"PopTime", PopTime}, {"HoldTime", HoldTime}, {"FadeTime", FadeTime}})
        if (!(seconds >= 0)) r.Error(r.Pointer() + "/" + name, "must be 0 or more seconds");
}

void Notice::SetAlpha(float alpha) {
    if (engine::UiGroup* group = GetSceneObject().GetComponent<engine::UiGroup>()) group->Alpha = alpha;
}

void Notice::Show() {
    _age = 0;
    // The last fade left the group at or near 0. Full is always 1 here, so unlike PopBanner
    // nothing has to be remembered between showings.
    SetAlpha(1);
    SetScale(GetTransform(), PopScale(0));
    GetSceneObject().SetActive(true);
}

void Notice::Update() {
    // Real time: the word reads the same whatever the game clock does.
    _age += engine::Time::UnscaledDelta();
    SetScale(GetTransform(), PopTime > 0 ? PopScale(_age / PopTime) : 1);
    // The phases follow each other as in PopBanner. The floor under FadeTime on the next line
    // avoids dividing by zero; with a FadeTime of 0 the notice hides as soon as the hold ends.
    const float fading = _age - PopTime - HoldTime;
    SetAlpha(fading <= 0 ? 1 : std::max(0.0f, 1 - fading / std::max(FadeTime, 1e-3f)));
    if (fading >= FadeTime) GetSceneObject().SetActive(false);
}

// ---- ProgressBar ----

void ProgressBar::Reflect(engine::Reflector& r) {
    r("Fill", Fill);
    r("MinShare", MinShare);
}

void ProgressBar::SetShare(float share) {
    // Clamping would let NaN through, for example a share of 0 / 0, so a value that is not finite
    // counts as 0.
    _share = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    // MinShare widens just the picture: at a share of 0.02 the fill reaches 0.06 while Share()
    // still returns 0.02.
    if (engine::RectLayout* fill = Fill.Get()) fill->AnchorMax.x = std::max(_share, std::clamp(MinShare, 0.0f, 1.0f));
}

// ---- HitMoment ----

void HitMoment::Reflect(engine::Reflector& r) {
    r("Flash", Flash);
    r("Reveal", Reveal);
    r("Pop", Pop);
    r("HitSound", HitSound);
    r("Source", Source);
    r("Seconds", Seconds);
    r("FlashSeconds", FlashSeconds);
    r("SlowScale", SlowScale);
    r("ShakeAmplitude", ShakeAmplitude);
    r("ShakeSeconds", ShakeSeconds);
    r("PopTime", PopTime);
}

void HitMoment::OnEnable() {
    _start = 0;
    _revealed = false;
    _popAge = -1;
    for (const auto& object : Reveal)
        if (object) object->SetActive(false);
    if (engine::UiImage* flash = Flash.Get()) {
        // Read only while the flash is hidden, when its alpha is the full one; Update and
        // OnDisable put that value back as they hide it.
        if (!flash->GetSceneObject().ActiveSelf()) _flashAlpha = flash->Color.a;
        flash->Color.a = _flashAlpha;
        flash->GetSceneObject().SetActive(FlashSeconds > 0);
    }
    if (engine::Camera* camera = engine::Camera::Main()) camera->Shake(ShakeAmplitude, ShakeSeconds);
    if (engine::AudioSource* source = Source.Get(); source && HitSound && engine::AudioListener::GetVolume() > 0)
        source->PlayOneShot(HitSound);
    // With no moment to wait for, the panel shows at once and the clock is never slowed.
    if (Seconds <= 0) {
        RevealPanel();
        return;
    }
    _clockBefore = engine::Time::Scale;
    // Scales the current clock instead of replacing it: at 0.5 with a SlowScale of 0.3 the game
    // runs at 0.15, and RestoreClock later returns it to 0.5.
    engine::Time::Scale = std::clamp(SlowScale, 0.0f, 1.0f) * _clockBefore;
    _slowed = true;
}

void HitMoment::Update() {
    const float dt = engine::Time::UnscaledDelta();
    // Holds the real seconds since OnEnable; the flash and the reveal are both timed by it.
    _start += dt;
    if (engine::UiImage* flash = Flash.Get(); flash && flash->GetSceneObject().ActiveSelf()) {
        const float left = FlashSeconds > 0 ? 1 - static_cast<float>(_start) / FlashSeconds : 0;
        flash->Color.a = _flashAlpha * std::max(0.0f, left);
        if (left <= 0) {
            flash->Color.a = _flashAlpha;
            flash->GetSceneObject().SetActive(false);
        }
    }
    if (!_revealed && _start >= Seconds) RevealPanel();
    // Comes after the reveal, so the pop takes its first step in the same frame instead of holding
    // the panel at scale 0 for one more. Once the age reaches PopTime the scale is exactly 1, and
    // -1 ends the pop.
    if (_popAge >= 0) {
        _popAge += dt;
        engine::SceneObject* pop = Pop.Get();
        if (pop) SetScale(pop->GetTransform(), PopTime > 0 ? PopScale(_popAge / PopTime) : 1);
        if (_popAge >= PopTime) _popAge = -1;
    }
}

void HitMoment::RevealPanel() {
    _revealed = true;
    // The clock is back at its old speed before the panel's objects wake.
    RestoreClock();
    for (const auto& object : Reveal)
        if (object) object->SetActive(true);
    if (engine::SceneObject* pop = Pop.Get()) {
        SetScale(pop->GetTransform(), PopScale(0));
        _popAge = 0;
    }
}

void HitMoment::RestoreClock() {
    // RevealPanel and OnDisable both call this. The flag lets only the first call write, so
    // closing the screen later does not overwrite a time scale set since the reveal.
    if (!_slowed) return;
    _slowed = false;
    engine::Time::Scale = _clockBefore;
}

void HitMoment::OnDisable() {
    RestoreClock();
    // Leaving in the middle of a pop would otherwise keep the panel at a partial size.
    if (engine::SceneObject* pop = Pop.Get()) SetScale(pop->GetTransform(), 1);
    if (engine::UiImage* flash = Flash.Get()) {
        flash->Color.a = _flashAlpha;
        flash->GetSceneObject().SetActive(false);
    }
}

}  // namespace game
