#pragma once
// Linked shader programs kept from one start to the next as the driver's own binaries: the first
// start compiles every program, later ones hand the driver what it made then (a few tenths of a
// millisecond for what took several, the driver's compiler never started before the first frame).
// One file in the player's data folder. It is only a cache: a file another driver (or another
// version of it) wrote, a damaged one, or entries for shader sources that have changed since are
// not used, and the file is written again when something was added.
//
//     ProgramCache cache;
//     cache.Open(dataDir / "shader_cache.bin", driverName);
//     if (const auto* e = cache.Find(key)) ...glProgramBinary(e->Format, e->Bytes)...
//     else ...compile, link, glGetProgramBinary... cache.Put(key, format, bytes);
//     cache.Save();  // when the device goes; writes only when something changed
//
// The file: "SPINSHPC", a u32 format version, the driver's name (u32 length, bytes), a u32 count,
// then for each program its u64 key, u32 binary format, u32 length, u64 checksum of the bytes and
// the bytes; numbers little-endian. No GL here: the device does the GL side.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class ProgramCache {
public:
    struct Entry {
        uint32_t Format = 0;
        std::vector<uint8_t> Bytes;
    };

    // Reads the file (none yet, or an empty path: an empty cache; an empty path also never saves).
    // A file that is not whole, or for another driver, leaves the cache empty, with a log line.
    void Open(std::filesystem::path file, std::string driver);
    // The key of a program's sources (both stages, whole, as compiled).
    static uint64_t KeyOf(std::string_view vertexSource, std::string_view fragmentSource);

    const Entry* Find(uint64_t key) const;
    void Put(uint64_t key, uint32_t format, std::vector<uint8_t> bytes);
    // The driver refused what was kept for this key: compiled again, it is put again.
    void Forget(uint64_t key);
    size_t Size() const { return _entries.size(); }

    // Writes the file when something was put or forgotten since it was read, whole or not at all
    // (a new file renamed over the old one). False, with a log line, when it cannot be written.
    bool Save();

private:
    std::filesystem::path _file;
    std::string _driver;
    std::unordered_map<uint64_t, Entry> _entries;
    bool _changed = false;
};

}  // namespace engine
