#include "engine/assets/json_reader.h"

#include <algorithm>

#include "engine/core/reflect.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// The parser counts bytes; designers look for lines and columns. `at` is the zero-based offset of
// the character the problem was found at.
std::string LineAndColumn(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

// The library's text repeats its own position and error code; keep only what went wrong.
std::string ParserDetail(std::string detail) {
    if (size_t c = detail.find("column "); c != std::string::npos) {
        if (size_t colon = detail.find(": ", c); colon != std::string::npos) detail = detail.substr(colon + 2);
    } else if (size_t b = detail.find("] "); b != std::string::npos) {
        detail = detail.substr(b + 2);
    }
    if (detail.rfind("syntax error ", 0) == 0) detail = detail.substr(13);
    return detail;
}

// A number written with a thousand digits is still named, but not repeated in full.
std::string Shortened(std::string_view token) {
    constexpr size_t kLongest = 40;
    if (token.size() <= kLongest) return std::string(token);
    return std::string(token.substr(0, kLongest)) + "...";
}

// Builds the tree from the parser's events. Each open container costs one stack entry holding the
// key being read (objects) and nothing else: pointers are put together only for a message, so a
// deep file costs no more than a flat one of the same length.
class TreeBuilder final : public nlohmann::json_sax<Json> {
public:
    TreeBuilder(std::string_view text, std::string_view file, Json& root, std::vector<std::string>& errors)
        : _text(text), _file(file), _root(root), _errors(errors) {}

    bool null() override { return Place(nullptr); }
    bool boolean(bool v) override { return Place(v); }
    bool number_integer(number_integer_t v) override { return Place(v); }
    bool number_unsigned(number_unsigned_t v) override { return Place(v); }
    bool number_float(number_float_t v, const string_t&) override { return Place(v); }
    bool string(string_t& v) override { return Place(std::move(v)); }
    bool binary(binary_t& v) override { return Place(Json::binary(std::move(v))); }

    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& k) override {
        Level& top = _open.back();
        if (top.Node->contains(k)) _errors.push_back(Located(_file, PointerOf(k), "duplicate key \"" + k + "\""));
        top.Key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        // The position counts the characters read, the one the parser stopped at included.
        const size_t stoppedAt = position == 0 ? 0 : position - 1;
        if (e.id == 406) {
            // A number too large for a double: the value is fine as text, so point at where it goes.
            const size_t start = stoppedAt >= token.size() ? stoppedAt + 1 - token.size() : 0;
            _errors.push_back(
                Located(_file, PointerOfNext(),
                        "number out of range at " + LineAndColumn(_text, start) + ": " + Shortened(token)));
        } else {
            _errors.push_back(Located(
                _file, "", "syntax error at " + LineAndColumn(_text, stoppedAt) + ": " + ParserDetail(e.what())));
        }
        return false;
    }

private:
    struct Level {
        Json* Node = nullptr;
        std::string Key;  // objects: the key of the value being read
    };

    // Puts a finished value where the innermost open container expects it; answers where it went.
    Json* Put(Json&& value) {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Level& top = _open.back();
        if (top.Node->is_array()) {
            // Pointers to open containers stay valid: an open array is always the last element.
            top.Node->push_back(std::move(value));
            return &top.Node->back();
        }
        Json& slot = (*top.Node)[top.Key];
        slot = std::move(value);  // a repeated key keeps the later value
        return &slot;
    }
    bool Place(Json&& value) {
        Put(std::move(value));
        return true;
    }
    bool Open(Json&& container) {
        if (_open.size() >= static_cast<size_t>(kMaxJsonDepth)) {
            _errors.push_back(Located(_file, PointerOfNext(), "nesting deeper than " + std::to_string(kMaxJsonDepth)));
            return false;
        }
        _open.push_back({Put(std::move(container)), {}});
        return true;
    }
    bool Close() {
        _open.pop_back();
        return true;
    }

    // The pointer of the container open at depth `levels` (0: the document): at each outer level
    // the child on the way down, which is the key being read or an array's last element.
    std::string PointerTo(size_t levels) const {
        std::string pointer;
        for (size_t i = 0; i < levels; ++i) {
            const Level& l = _open[i];
            pointer += '/';
            if (l.Node->is_array())
                pointer += std::to_string(l.Node->size() - 1);
            else
                pointer += reflect_detail::PointerToken(l.Key);
        }
        return pointer;
    }
    // The pointer of the value about to be read in the innermost container.
    std::string PointerOfNext() const {
        if (_open.empty()) return "";
        const Level& top = _open.back();
        const std::string token =
            top.Node->is_array() ? std::to_string(top.Node->size()) : reflect_detail::PointerToken(top.Key);
        return PointerTo(_open.size() - 1) + "/" + token;
    }
    // The pointer of `key` in the innermost (object) container.
    std::string PointerOf(const std::string& key) const {
        return PointerTo(_open.size() - 1) + "/" + reflect_detail::PointerToken(key);
    }

    std::string_view _text;
    std::string_view _file;
    Json& _root;
    std::vector<std::string>& _errors;
    std::vector<Level> _open;
};

}  // namespace

std::string Located(std::string_view file, std::string_view pointer, std::string_view message) {
    std::string line;
    line.reserve(file.size() + pointer.size() + message.size() + 5);
    line.append(file).append(": ").append(pointer.empty() ? "/" : pointer).append(": ").append(message);
    return line;
}

bool ParseJson(std::string_view text, std::string_view file, Json& out, std::vector<std::string>& errors) {
    out = nullptr;
    TreeBuilder builder(text, file, out, errors);
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return true;
    // Half a tree is worth nothing to the caller; drop it here rather than leave it to look valid.
    out = nullptr;
    return false;
}

}  // namespace engine
