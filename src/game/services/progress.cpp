/*
 * Turns typed properties into integer reads and writes on the default key-value store, and two
 * owned-item lists into text under one key each. The scalars pass through four small helpers and
 * hold no state here. The lists do: they sit in memory in two shared objects, Restore fills them
 * from the store, and Add writes the whole list back. So a Restore has to come before an Add, and
 * again after the process-state reset has emptied the lists.
 */
#include "game/services/progress.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>

#include "engine/audio/audio_module.h"
#include "engine/core/process_state.h"
#include "engine/store/key_value_store.h"

namespace game {
namespace {

engine::KeyValueStore& Store() { return engine::KeyValueStore::Default(); }

int Get(const char* key, int fallback) { return Store().GetInt(key, fallback); }
void Set(const char* key, int value) { Store().SetInt(key, value); }
// The fallback is passed in the same 1-or-0 form as a stored value, so one comparison serves both.
// A stored 2 reads false even where the fallback is true.
bool GetBool(const char* key, bool fallback) { return Store().GetInt(key, fallback ? 1 : 0) == 1; }
void SetBool(const char* key, bool value) { Store().SetInt(key, value ? 1 : 0); }

// Accepts what the stored text has always accepted: surrounding white space and a leading sign.
bool ParsePiece(std::string_view piece, std::int32_t& out) {
    // std::isspace is undefined for negative values, so a char above 127 must become unsigned
    // first.
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!piece.empty() && isSpace(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && isSpace(piece.back())) piece.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus, so the plus is removed here. A second sign
    // is refused, or "+-5" would read as -5.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && (piece.front() == '-' || piece.front() == '+')) return false;
    }
    if (piece.empty()) return false;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Both tests are needed: "2147483648" sets ec, while "12x" parses as 12 and only stops short
    // of the end. On failure `out` keeps its old value.
    if (ec != std::errc{} || end != piece.data() + piece.size()) return false;
    out = value;
    return true;
}

}  // namespace

int SaturatingAdd(int a, int b) {
    // Widened before adding, because signed int overflow is undefined. 2147483647 + 1 is
    // 2147483648 here and is then clamped to 2147483647.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// ---- CollectionState ----

std::string CollectionState::Format(const std::vector<std::int32_t>& list) {
    std::string text;
    for (std::int32_t v : list) {
        text += std::to_string(v);
        text += ';';
    }
    return text;
}

void CollectionState::Parse(const std::string& text, std::vector<std::int32_t>& out) {
    out.clear();
    std::string_view rest(text);
    while (!rest.empty()) {
        // Without a further ';' cut is npos and substr takes all that remains, so a last piece
        // needs no terminator: "0;3" gives 0 and 3. Empty pieces fail to parse and are skipped, so
        // "0;;x;5;" gives 0 and 5.
        const std::size_t cut = rest.find(';');
        const std::string_view piece = rest.substr(0, cut);
        std::int32_t value = 0;
        if (ParsePiece(piece, value)) out.push_back(value);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
}

void CollectionState::Save() const { Store().SetString(_key, Format(ReceivedSkins)); }

void CollectionState::Restore() { Parse(Store().GetString(_key, "0"), ReceivedSkins); }

void CollectionState::Add(int index) {
    // Only the list in memory is searched, and Save replaces the whole stored text. Adding 5 to a
    // list not yet restored would store "5;" and lose the earlier entries.
    if (std::find(ReceivedSkins.begin(), ReceivedSkins.end(), index) != ReceivedSkins.end()) return;
    ReceivedSkins.push_back(index);
    Save();
}

// ---- Progress ----

int Progress::RateOfFire() { return Get("RateOfFire", 0); }
void Progress::SetRateOfFire(int v) { Set("RateOfFire", v); }
int Progress::DamageLevel() { return Get("DamageLevel", 0); }
void Progress::SetDamageLevel(int v) { Set("DamageLevel", v); }
bool Progress::MusicOn() { return GetBool("MusicOn", true); }
void Progress::SetMusicOn(bool v) {
    SetBool("MusicOn", v);
    // Applied together with the write; reading MusicOn leaves the volume as it is.
    engine::AudioListener::SetVolume(v ? 1.0f : 0.0f);
}
bool Progress::InvertControl() { return GetBool("InvertControl", false); }
void Progress::SetInvertControl(bool v) { SetBool("InvertControl", v); }
int Progress::CurrentImage() { return Get("CurrentImageProgress", 0); }
void Progress::SetCurrentImage(int v) { Set("CurrentImageProgress", v); }
int Progress::CurrentSkyboxIndex() { return Get("CurrentSkin", 0); }
void Progress::SetCurrentSkyboxIndex(int v) { Set("CurrentSkin", v); }
int Progress::ImageProgress() { return Get("ImageProgress", 0); }
void Progress::SetImageProgress(int v) { Set("ImageProgress", v); }
int Progress::NextChestLevel() { return Get("NextChestLevel", INT_MAX); }
void Progress::SetNextChestLevel(int v) { Set("NextChestLevel", v); }
// A stored index below the first level (a hand edit, an older build) is the first level: every
// reader (level loading, analytics' "Level{0}", the tuning screen) counts from 0.
int Progress::CurrentLevel() { return std::max(0, Get("CurrentLevel", 0)); }
void Progress::SetCurrentLevel(int v) { Set("CurrentLevel", v); }
int Progress::Money() { return Get("Money", 0); }
void Progress::SetMoney(int v) { Set("Money", v); }
int Progress::CurrentPlayer() { return Get("Player", 0); }
void Progress::SetCurrentPlayer(int v) { Set("Player", v); }

void Progress::AddMoney(int amount) { SetMoney(SaturatingAdd(Money(), amount)); }
// Counts from the clamped reading, so a stored -5 advances to 1, not to -4.
void Progress::AdvanceLevel() { SetCurrentLevel(SaturatingAdd(CurrentLevel(), 1)); }

CollectionState& Progress::Skyboxes() {
    static CollectionState skyboxes("ReceivedSkins");
    return skyboxes;
}

CollectionState& Progress::Players() {
    static CollectionState players("Players");
    return players;
}

namespace {
// The owned lists are read from the store at every level start; a fresh process has read nothing.
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("progress lists", [] {
    // Empties memory only. The stored text stays, and the next Restore brings the items back.
    Progress::Skyboxes().ReceivedSkins.clear();
    Progress::Players().ReceivedSkins.clear();
});
}  // namespace

const std::vector<Progress::KeyInfo>& Progress::Keys() {
    // The defaults repeat the fallbacks in the getters above by hand; change both together, or the
    // table disagrees with what a getter returns for an unset key.
    static const std::vector<KeyInfo> keys{
        {"RateOfFire", "RateOfFire", 0},
        {"DamageLevel", "DamageLevel", 0},
        {"MusicOn", "MusicOn", 1},
        {"InvertControl", "InvertControl", 0},
        {"CurrentImage", "CurrentImageProgress", 0},
        {"CurrentSkyboxIndex", "CurrentSkin", 0},
        {"ImageProgress", "ImageProgress", 0},
        {"NextChestLevel", "NextChestLevel", INT_MAX},
        {"CurrentLevel", "CurrentLevel", 0},
        {"Money", "Money", 0},
        {"CurrentPlayer", "Player", 0},
    };
    return keys;
}

}  // namespace game
