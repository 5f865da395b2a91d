#pragma once
// Stored progress: everything the game remembers between launches, over the key-value store.
//
// Every property read goes to the store and every write goes to it at once; there is no cache of the
// scalar values. The keys and their text forms are what installed games already hold, so they never
// change: three keys differ from their property names ("CurrentImageProgress", "CurrentSkin",
// "Player") and the skybox list is kept under "ReceivedSkins".
//
// A boolean is stored as an integer and reads true only for a stored 1. CurrentLevel reads a stored
// value below 0 as 0.
#include <cstdint>
#include <string>
#include <vector>

namespace game {

// a + b, held at the ends of the 32-bit range instead of overflowing.
int SaturatingAdd(int a, int b);

// Owned item indices under one stored key, as text: each index in decimal followed by ";"
// (0, 3, 5 is "0;3;5;"; an empty list is "").
class CollectionState {
public:
    // Binds to `key`; does not read the store.
    explicit CollectionState(std::string key) : _key(std::move(key)) {}

    // In the order added or restored; may hold duplicates and out-of-range values after a restore.
    std::vector<std::int32_t> ReceivedSkins;

    void Save() const;
    // Replaces the list with the stored one. A key never written restores to [0] (the first item is
    // owned from the start); pieces that are not integers are skipped.
    void Restore();
    // Records ownership and saves; an index already owned changes nothing and writes nothing.
    void Add(int index);

    const std::string& Key() const { return _key; }

    // The stored text of a list, and the list a stored text restores to.
    static std::string Format(const std::vector<std::int32_t>& list);
    static void Parse(const std::string& text, std::vector<std::int32_t>& out);

private:
    std::string _key;
};

class Progress {
public:
    Progress() = delete;

    static int RateOfFire();
    static void SetRateOfFire(int value);
    static int DamageLevel();
    static void SetDamageLevel(int value);
    static bool MusicOn();
    // Also sets the global audio volume: 1 when on, 0 when off.
    static void SetMusicOn(bool value);
    static bool InvertControl();
    static void SetInvertControl(bool value);
    static int CurrentImage();
    static void SetCurrentImage(int value);
    static int CurrentSkyboxIndex();
    static void SetCurrentSkyboxIndex(int value);
    static int ImageProgress();
    static void SetImageProgress(int value);
    static int NextChestLevel();
    static void SetNextChestLevel(int value);
    static int CurrentLevel();
    static void SetCurrentLevel(int value);
    static int Money();
    static void SetMoney(int value);
    static int CurrentPlayer();
    static void SetCurrentPlayer(int value);

    // Money + amount, held at the ends of the 32-bit range: a balance near the top stays at
    // 2147483647 instead of wrapping to a negative number.
    static void AddMoney(int amount);
    // CurrentLevel + 1, held at the largest level number for the same reason.
    static void AdvanceLevel();

    // Owned colour schemes ("ReceivedSkins") and owned characters ("Players"); made on first use and
    // kept for the whole run.
    static CollectionState& Skyboxes();
    static CollectionState& Players();

    // The stored key of each scalar property, in declaration order (what a dump lists).
    struct KeyInfo {
        const char* Property;
        const char* Key;
        int Default;
    };
    static const std::vector<KeyInfo>& Keys();
};

}  // namespace game
