#pragma once
// What the built-in player sees straight ahead of every lane: the distance to the nearest thing that
// would end the run there (anything solid but a coin or a gate, and an enemy's detector, which senses
// the character well before its body is reached).
//
// Rays run forward along the track from a little behind the character's depth, at the heights of
// the obstacle scan's rows, one per lane and height. Most of a track stands still, so each ray is
// cast further than the look-ahead needs and what it met is kept; as the character runs on, the
// kept hits still answer, and a ray is cast again only when:
//   - the character has run past what it kept (the end of its reach, or its last kept hit), or
//     stands at another height above the axis;
//   - a collider the ray can meet came, went, moved or changed size where the ray runs (the physics
//     change journal says where); a collider that moved by less than Jitter keeps what the ray
//     found, as a resting cube's float noise changes nothing a finger can act on;
//   - more changed than the journal keeps, or Reset was called (a new run).
// The casts of one frame are those lanes' alone, so a quiet stretch of track costs a few rays a frame
// instead of a thousand.
//
// Allocates nothing: every record and every ray's hits live in fixed arrays owned by the object.
#include <array>
#include <cstdint>
#include <span>

#include "engine/physics/physics.h"

namespace game {

class AutoplayLaneRays {
public:
    static constexpr int Lanes = 180;  // 2 degrees apart, lane 0 at -180
    static constexpr float LaneStep = 2.0f;
    // Heights above the feet of the obstacle scan's lowest, middle and highest row.
    static constexpr std::array<float, 3> Heights{0.1f, 0.5f, 0.9f};
    static constexpr int RaysPerLane = static_cast<int>(Heights.size());
    static constexpr float Distance = 24;  // units looked ahead; three seconds at the shipped speed
    static constexpr float Behind = 1;     // rays start this far behind the character's depth
    // How much further than the look-ahead a ray reaches, so that it holds while the character runs
    // on: between Reach / 2 and Reach, spread over the rays so that they do not all run out at once.
    static constexpr float Reach = 12;
    static constexpr int KeptHits = 8;  // hits kept per ray, nearest first
    static constexpr int MaxHits = 24;  // hits one cast reports
    // A collider that moved or changed size by at most this (units) keeps what the rays found.
    static constexpr float Jitter = 1e-4f;
    // A change of the character's distance from the axis up to this keeps what the rays found.
    static constexpr float RadiusSlack = 0.02f;

    static float LaneAngle(int lane) { return -180.0f + LaneStep * static_cast<float>(lane); }

    // Where the rays start and what they look for this frame.
    struct Eye {
        float Radius = 0;             // the character's distance from the axis
        float Z = 0;                  // its depth
        std::uint32_t BlockMask = 0;  // layers of what blocks (Configuration.CollisionMask)
        std::uint32_t SenseMask = 0;  // layers whose triggers can meet the character
    };

    // Forgets every ray (a new run, or a level built anew).
    void Reset();
    // The free distance straight ahead of each lane (0..Distance; a little below 0 for something
    // the character already overlaps), the nearest of its rays.
    void Look(const Eye& eye, std::span<float, Lanes> free);

    // Rays cast since the object was made, for the tests.
    std::int64_t Casts() const { return _casts; }

private:
    struct Record {
        bool Valid = false;
        float Radius = 0;                    // the character's distance from the axis at the cast
        float Reach = 0;                     // depth up to which every hit is known
        int Count = 0;                       // kept hits
        std::array<float, KeptHits> HitZ{};  // depths of the hits, nearest first
    };

    // Drops the records that changes since the last look may have made wrong.
    void ForgetChanged(const Eye& eye);
    void Forget(const engine::Physics::Change& change, const Eye& eye);
    void Cast(const Eye& eye, int lane, int height, Record& record);
    // The free distance the record answers for the eye; false when it cannot answer.
    static bool Answer(const Record& record, const Eye& eye, float& free);

    std::array<std::array<Record, RaysPerLane>, Lanes> _records{};
    std::array<engine::RaycastHit, MaxHits> _hits{};
    bool _looked = false;     // whether _seen holds a look's journal count
    std::uint64_t _seen = 0;  // the change journal's count at the last look
    std::int64_t _casts = 0;
};

}  // namespace game
