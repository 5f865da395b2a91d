/*
 * Keeps driver-made program binaries in a map by source key and carries them between runs in one
 * file. Open comes first: it sets the path and driver name, then fills the map only if Parse
 * accepts the entire file. Find, Put and Forget work on the map in memory, and a flag records
 * whether it differs from the file. Save reads that flag, writes the fields in the order Parse
 * expects and swaps the new file in by renaming.
 */
#include "engine/render/program_cache.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/hash.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr char kMagic[8] = {'S', 'P', 'I', 'N', 'S', 'H', 'P', 'C'};
// Parse rejects any other number, so a change to the layout or to the hash behind the checksums
// needs a new one here.
constexpr uint32_t kVersion = 1;
// Far above any program a driver makes (a few kilobytes to a few hundred): a length beyond it is
// damage, not a program.
constexpr uint32_t kMaxBinary = 16u << 20;
// Put enforces this limit and kMaxBinary too, so Save does not write entries that Parse would
// refuse for count or length.
constexpr uint32_t kMaxPrograms = 1024;
constexpr uint32_t kMaxDriverName = 4096;

uint64_t Checksum(const std::vector<uint8_t>& bytes) {
    return HashText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Reads little-endian numbers and byte runs from the file's bytes; once a read runs past the end,
// every later one fails too.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& data) : _data(data) {}
    template <class T>
    bool Number(T& value) {
        // Subtracting cannot wrap because _at never passes the size, whereas _at + n could
        // overflow with a huge n.
        if (_data.size() - _at < sizeof(T)) return false;
        value = 0;
        // Built by shifts, so the host's byte order does not matter: the bytes 01 02 00 00 give
        // 513.
        for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(_data[_at + i]) << (8 * i));
        _at += sizeof(T);
        return true;
    }
    bool Bytes(size_t n, std::vector<uint8_t>& out) {
        if (_data.size() - _at < n) return false;
        out.assign(_data.begin() + static_cast<std::ptrdiff_t>(_at),
                   _data.begin() + static_cast<std::ptrdiff_t>(_at + n));
        _at += n;
        return true;
    }
    bool AtEnd() const { return _at == _data.size(); }

private:
    // A reference, not a copy: the vector must outlive the reader and keep its contents meanwhile.
    const std::vector<uint8_t>& _data;
    size_t _at = 0;
};

template <class T>
void PutNumber(std::vector<uint8_t>& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The entries of a whole file for `driver`; false when it is anything else.
bool Parse(const std::vector<uint8_t>& data, const std::string& driver,
           std::unordered_map<uint64_t, ProgramCache::Entry>& entries, const char*& why) {
    // Entries are added as they are read, so after a false return the map may be partly filled and
    // the caller must drop it. On failure why points to a string literal, which needs no freeing.
    Reader r(data);
    std::vector<uint8_t> magic, name;
    uint32_t version = 0, nameLength = 0, count = 0;
    if (!r.Bytes(sizeof kMagic, magic) || !std::equal(magic.begin(), magic.end(), kMagic)) {
        why = "not a shader cache";
        return false;
    }
    if (!r.Number(version) || version != kVersion) {
        why = "another version of the file";
        return false;
    }
    // The limit is tested before the bytes are read, so a damaged length is refused without a
    // large copy.
    if (!r.Number(nameLength) || nameLength > kMaxDriverName || !r.Bytes(nameLength, name)) {
        why = "damaged";
        return false;
    }
    if (std::string(name.begin(), name.end()) != driver) {
        why = "made by another driver";
        return false;
    }
    if (!r.Number(count) || count > kMaxPrograms) {
        why = "damaged";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t key = 0, checksum = 0;
        uint32_t length = 0;
        ProgramCache::Entry e;
        // The reads follow the order in which Save writes the fields. The checksum comes last
        // because it needs the bytes, and it catches damage that leaves the lengths intact.
        if (!r.Number(key) || !r.Number(e.Format) || !r.Number(length) || length > kMaxBinary || !r.Number(checksum) ||
            !r.Bytes(length, e.Bytes) || Checksum(e.Bytes) != checksum) {
            why = "damaged";
            return false;
        }
        // Should a key occur twice, the later entry wins.
        entries[key] = std::move(e);
    }
    // Bytes left over mean the count and the contents disagree, so the file is refused even though
    // each entry passed.
    if (!r.AtEnd()) {
        why = "damaged";
        return false;
    }
    return true;
}

// The file's bytes; false when there is no regular file to read.
bool ReadWhole(const std::filesystem::path& file, std::vector<uint8_t>& data) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const auto size = std::filesystem::file_size(file, ec);
    // The product is 2^34, 16 GiB, which would overflow 32 bits without the cast.
    if (ec || size > kMaxPrograms * static_cast<uint64_t>(kMaxBinary)) return false;
    std::ifstream in(file, std::ios::binary);
    data.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file that cannot be opened or has shrunk since it was measured gives a short count and
    // fails here. An empty one passes, and Parse then refuses it for its missing magic.
    return in.gcount() == static_cast<std::streamsize>(data.size());
}

}  // namespace

uint64_t ProgramCache::KeyOf(std::string_view vertexSource, std::string_view fragmentSource) {
    // Mixing the fragment hash first makes the stages' order count; a plain XOR would give swapped
    // sources the same key and identical ones zero.
    return MixBits(HashText(vertexSource) ^ MixBits(HashText(fragmentSource)));
}

void ProgramCache::Open(std::filesystem::path file, std::string driver) {
    _file = std::move(file);
    _driver = std::move(driver);
    _entries.clear();
    _changed = false;
    if (_file.empty()) return;
    std::vector<uint8_t> data;
    if (!ReadWhole(_file, data)) return;  // the first start (or nothing readable there)
    const char* why = "";
    std::unordered_map<uint64_t, Entry> entries;
    if (!Parse(data, _driver, entries, why)) {
        // Compiled again and written anew: nothing of the player's is in it.
        Log::Info("shader cache {}: {}; the shaders are compiled again", _file.string(), why);
        // Marks the cache as changed so that Save replaces the rejected file even if nothing is
        // put.
        _changed = true;
        return;
    }
    // Parse worked on a local map, so a file that fails halfway leaves no entries behind.
    _entries = std::move(entries);
}

// The pointer survives later insertions, but not Open or Forget of its key; a Put under the same
// key overwrites what it points to.
const ProgramCache::Entry* ProgramCache::Find(uint64_t key) const {
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

void ProgramCache::Put(uint64_t key, uint32_t format, std::vector<uint8_t> bytes) {
    // Refusals are silent, as the caller merely compiles again next time. A full cache still
    // accepts a replacement for a key it already holds.
    if (bytes.empty() || bytes.size() > kMaxBinary || (!_entries.count(key) && _entries.size() >= kMaxPrograms)) return;
    _entries[key] = Entry{format, std::move(bytes)};
    _changed = true;
}

// The erase stands first because the other order would skip it whenever _changed was already true.
void ProgramCache::Forget(uint64_t key) { _changed = _entries.erase(key) > 0 || _changed; }

bool ProgramCache::Save() {
    if (_file.empty() || !_changed) return true;
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    PutNumber(out, kVersion);
    PutNumber(out, static_cast<uint32_t>(_driver.size()));
    out.insert(out.end(), _driver.begin(), _driver.end());
    PutNumber(out, static_cast<uint32_t>(_entries.size()));
    for (const auto& [key, e] : _entries) {
        PutNumber(out, key);
        PutNumber(out, e.Format);
        PutNumber(out, static_cast<uint32_t>(e.Bytes.size()));
        PutNumber(out, Checksum(e.Bytes));
        out.insert(out.end(), e.Bytes.begin(), e.Bytes.end());
    }
    std::filesystem::path temporary = _file;
    // A sibling of the final file, so the rename stays within one directory.
    temporary += ".new";
    std::error_code ec;
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // Closing flushes the buffer, so a full disk shows up in the test below, before the rename
        // replaces the old file.
        f.close();
        if (!f) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) std::filesystem::rename(temporary, _file, ec);
    // On failure _changed stays true, so a later Save tries again.
    if (ec) {
        Log::Warning("shader cache {}: cannot be written ({}); the shaders are compiled again next time",
                     _file.string(), ec.message());
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    _changed = false;
    return true;
}

}  // namespace engine
