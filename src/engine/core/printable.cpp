#include "engine/core/printable.h"

#include <fmt/format.h>

namespace engine {

namespace {

// Bytes of the UTF-8 sequence starting at `at`, or 1 for a byte that starts none.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 1;
    if (n == 1 || at + n > text.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return n;
}

// The library's debug form knows which characters are printable; it quotes and escapes.
std::string Escaped(std::string_view text) { return fmt::format("{:?}", text); }

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceLength(text, at);
        const std::string_view character = text.substr(at, n);
        at += n;
        if (character == "\"" || character == "\\") {
            out += character;
            continue;
        }
        const std::string escaped = Escaped(character);
        out.append(escaped, 1, escaped.size() - 2);  // without the quotes
    }
    return out;
}

std::string Quoted(std::string_view text, std::size_t longest) {
    if (text.size() <= longest) return Escaped(text);
    std::size_t cut = longest;
    // Never half a character: back off to the start of the sequence the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}... ({} bytes)", Escaped(text.substr(0, cut)), text.size());
}

}  // namespace engine
