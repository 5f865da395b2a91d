// The golden replay: the real game, a fixed seed and the scripted finger that steers Level1 to the
// finish line, played headless twice from a fresh install. The end state is reduced to one hash, so
// any change of behaviour anywhere on that route (movement, steering, collisions, gates, screens,
// stored progress) shows here at once, even where no other test looks.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game_run.h"

namespace {

// The pinned hash of the end state below. When a change of behaviour is intended, run this test,
// check that the new end state it prints is what the change should give, and paste the new hash
// here in the same commit as the change.
constexpr const char* kPinnedHash = "de0203ea9240e28b";

constexpr int kFrames = 1900;  // long enough to cross the finish line and climb the first stairs

// The parts of the dump that are the game's state: the run's data, the character, the screens, the
// progress as the game sees it and as it is stored, and how much is alive (a cube shot, a coin
// taken or an effect left behind changes those counts). Left out: real time, the frame count and
// time step given on the command line, this driver's screen size, paths, and the bookkeeping of the
// platform service doubles.
constexpr const char* kSections[] = {"/GameData",
                                     "/Player",
                                     "/Screens",
                                     "/Progress",
                                     "/store",
                                     "/counters/scene",
                                     "/counters/liveBehaviours",
                                     "/Services/World/Entities"};

// Floats are kept to a thousandth: coarse enough that another compiler's rounding of the last bits
// does not move the hash, fine enough that a step of behaviour (a shifted position, a turn) does.
constexpr int kDecimals = 3;

// A float as a decimal rounded to kDecimals places, without trailing zeros: 3.0 reads "3", so a
// field written once as a float and once as an integer does not count as a change, and a value
// that rounds to zero from below reads "0", not "-0".
std::string Rounded(double x) {
    unsigned long long units = 1;
    for (int i = 0; i < kDecimals; ++i) units *= 10;
    const long long t = std::llround(x * static_cast<double>(units));
    const unsigned long long a = t < 0 ? 0ull - static_cast<unsigned long long>(t) : static_cast<unsigned long long>(t);
    std::string s = t < 0 ? "-" : "";
    s += std::to_string(a / units);
    if (const unsigned long long frac = a % units) {
        char digits[32];
        std::snprintf(digits, sizeof digits, ".%0*llu", kDecimals, frac);
        s += digits;
        while (s.back() == '0') s.pop_back();
    }
    return s;
}

// A text form of the value in which equal states read the same: keys sorted (the parser's map
// already sorts them), floats rounded (see Rounded), integers exact.
void Canonical(const nlohmann::json& j, std::string& out) {
    switch (j.type()) {
        case nlohmann::json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                out += nlohmann::json(it.key()).dump();
                out += ':';
                Canonical(it.value(), out);
            }
            out += '}';
            break;
        }
        case nlohmann::json::value_t::array: {
            out += '[';
            for (size_t i = 0; i < j.size(); ++i) {
                if (i) out += ',';
                Canonical(j[i], out);
            }
            out += ']';
            break;
        }
        case nlohmann::json::value_t::number_integer:
            out += std::to_string(j.get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            out += std::to_string(j.get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float:
            out += Rounded(j.get<double>());
            break;
        default:
            out += j.dump();  // strings, booleans, null
    }
}

std::string Fnv1a64(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

struct EndState {
    std::string Canonical;  // empty when the run failed
    std::string Hash;
};

class GoldenReplay : public e2e::GameRun {
protected:
    // One run from a fresh install (its own empty data folder), reduced to the end state.
    EndState Replay(const std::string& name) {
        const std::string script = (e2e::kScripts / "steer_to_finish.txt").string();
        const nlohmann::json j = Play(e2e::Launch(kFrames, {"--seed", "1", "--script", script}), Dir / name);
        EndState state;
        if (!j.is_object()) return state;
        for (const char* section : kSections) {
            const nlohmann::json::json_pointer pointer(section);
            if (!j.contains(pointer)) ADD_FAILURE() << "the dump has no " << section;
            state.Canonical += section;
            state.Canonical += '=';
            Canonical(j.contains(pointer) ? j.at(pointer) : nlohmann::json(), state.Canonical);
            state.Canonical += '\n';
        }
        state.Hash = Fnv1a64(state.Canonical);
        return state;
    }
};

TEST_F(GoldenReplay, TheFinishLineRouteEndsInThePinnedState) {
    const EndState first = Replay("first");
    const EndState second = Replay("second");
    ASSERT_FALSE(first.Canonical.empty());
    ASSERT_FALSE(second.Canonical.empty());
    // Two runs of the same input disagreeing means the state depends on something besides the seed
    // and the script (an uninitialised value, the order of a hash map, the clock); a pinned hash
    // would then be luck.
    EXPECT_EQ(first.Canonical, second.Canonical) << "two runs of the same seed and script ended differently";
    EXPECT_EQ(first.Hash, kPinnedHash) << "the end state changed; if that is intended, pin " << first.Hash
                                       << " as kPinnedHash in " << __FILE__ << ". The new end state:\n"
                                       << first.Canonical;
}

}  // namespace
